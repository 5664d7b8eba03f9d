#pragma once
// What the editor works on: the file open in the Visual Editor with its level profile, and the
// file lists of the Joiner and the WAV tool. One object, owned by the program for its lifetime
// and passed by reference to the windows that show it.

#include "analysis/analysis_file.h"
#include "analysis/gain_scan.h"
#include "analysis/mpeg_data.h"
#include "editor/edit_history.h"
#include "editor/editor_model.h"
#include "editor/file_list.h"
#include "editor/marker_sources/marker_rules.h"

#include <vector>

namespace mevrada {

struct EditorState
{
    // The analyser's file handle, shared by analysis, the gain scan and the job runs.
    AnalysisFile File;
    // The file open in the Visual Editor (FileSize 0 while none is).
    MPEGData OpenFile;
    GainProfileData Profile;
    FileList JoinList{FileList::Kind::Joiner};
    FileList WavList{FileList::Kind::Wav};
    // The markers and sections of the open file, their selection and the editor's texts.
    EditorModel Editor;
    // Titles and performers of sections from the last cue sheet or label file, by the frame of
    // the marker that opens each (empty when the markers came from elsewhere).
    std::vector<SourceMarker> MarkerTexts;
    // Undo and redo of every change to Editor's markers (cleared when another file opens).
    EditHistory History;
};

} // namespace mevrada
