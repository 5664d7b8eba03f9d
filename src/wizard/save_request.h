#pragma once
// What a save of the save wizard is for: the tool, its sources and the output location chosen.

#include "analysis/analysis_file.h"
#include "analysis/mpeg_data.h"
#include "editor/marker_sources/marker_rules.h"
#include "wizard/job_building.h"
#include "wizard/list_jobs.h" // WavPlacement
#include "wizard/save_pages.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mevrada {

struct SaveRequest
{
    SaveTool Tool = SaveTool::Split;
    // Split and export: the editor's shared file handle, the open file and its markers.
    AnalysisFile* File = nullptr;
    const MPEGData* OpenFile = nullptr;
    std::vector<std::int32_t> Markers;
    // Split: titles and performers of sections from a cue sheet or label file, or none.
    const std::vector<SourceMarker>* MarkerTexts = nullptr;
    int Section = 0; // export: the selected section (1-based)
    // Export onto the open file itself, which the user has agreed to trim to the section.
    bool TrimInPlace = false;
    // Split: the output folder. Export, join and catalogue: the output file. WAV: the folder
    // when Placement is OneDirectory.
    std::string OutputDir;
    std::string OutputFile;
    std::vector<MPEGData> JoinFiles;
    std::vector<std::string> WavFiles;
    WavPlacement Placement = WavPlacement::OneDirectory;
    // Catalogue and Batch Mode: the folder searched, its file mask and the sub-folder switch.
    std::string ScanFolder;
    std::string ScanMask = "*.mp3";
    bool ScanSubFolders = false;
    bool CatalogTags = false; // the catalogue's six ID3 v1 columns
};

// The pages of the request's tool in order (PageSequence): the volume pages when the open file,
// or the first file joined, is Layer III.
std::vector<WizardPage> PageSequenceFor(const SaveRequest& request);

// An export that trims the open file in place: what of the file will be gone, in words
// (TrimLossText of the section); "" when the section is not one of the file's.
std::string TrimLoss(const SaveRequest& request);

} // namespace mevrada
