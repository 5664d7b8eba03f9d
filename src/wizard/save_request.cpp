/*
 * Derives from a save request what the wizard shows: the pages to offer and the text on what
 * trimming in place would remove. Both functions only read the request and cope with one that has
 * no open file.
 */
#include "wizard/save_request.h"

#include "analysis/mpeg_tables.h"
#include "editor/sections.h"

namespace mevrada {

namespace {

// Layer III of MPEG 1, 2 or 2.5: a file whose volume the pages can change.
bool HasGlobalGainFile(const MPEGData* data)
{
    return data != nullptr && HasGlobalGain(data->VersionCode, data->LayerCode);
}

} // namespace

std::vector<WizardPage> PageSequenceFor(const SaveRequest& request)
{
    // The emptiness test has to come before the first element is read. An empty join list, or no
    // open file for the other tools, counts as not Layer III.
    const bool layer3 = request.Tool == SaveTool::Join
                            ? !request.JoinFiles.empty() && HasGlobalGainFile(&request.JoinFiles[0])
                            : HasGlobalGainFile(request.OpenFile);
    return PageSequence(request.Tool, layer3);
}

std::string TrimLoss(const SaveRequest& request)
{
    if (request.OpenFile == nullptr)
        return {};
    const MPEGData& open = *request.OpenFile;
    const auto range = SectionOf(request.Markers, open.FrameCount, request.Section);
    return range ? TrimLossText(open, range->Start, range->End) : std::string();
}

} // namespace mevrada
