#pragma once
// What the editor works on: the file open in the Visual Editor with its level profile, and the
// file lists of the Joiner and the WAV tool. One object, owned by the program for its lifetime
// and passed by reference to the windows that show it.

#include <cstdint>

#include "analysis/analysis_file.h"
#include "analysis/gain_scan.h"
#include "analysis/mpeg_data.h"
#include "editor/file_list.h"

namespace mevrada {

// Counts and selections of the editor's markers and sections that the tool view reads. They stay
// zero (no file divided into sections) until the marker and section model drives them.
struct EditorSelection
{
    std::int32_t MarkerCount = 0;     // N
    std::int32_t SelectedMarker = 0;  // M, 0 = none
    std::int32_t SectionCount = 0;    // K
    std::int32_t SelectedSection = 0; // S, 0 = none
};

struct EditorState
{
    // The analyser's file handle, shared by analysis, the gain scan and the job runs.
    AnalysisFile File;
    // The file open in the Visual Editor (FileSize 0 while none is).
    MPEGData OpenFile;
    GainProfileData Profile;
    FileList JoinList{FileList::Kind::Joiner};
    FileList WavList{FileList::Kind::Wav};
    EditorSelection Selection;
};

} // namespace mevrada
