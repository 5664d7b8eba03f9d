/*
 * Maps each save tool to its window title and to its list of wizard pages. Neither function keeps
 * state, so the same arguments give the same answer.
 */
#include "wizard/save_pages.h"

namespace mevrada {

const char* WindowTitle(SaveTool tool)
{
    switch (tool) {
    case SaveTool::Split:
        return "Save Split MP3's...";
    case SaveTool::Export:
        return "Export Selection as MP3...";
    case SaveTool::Join:
        return "Save Joined MP3...";
    case SaveTool::Wav:
        return "Convert MP3 -> WAV...";
    case SaveTool::Catalog:
        return "Create MP3 Catalog...";
    case SaveTool::Batch:
        // Batch leaves the switch for the return below it, which also gives the function a result
        // for a value outside the enum.
        break;
    }
    return "Batch Mode...";
}

std::vector<WizardPage> PageSequence(SaveTool tool, bool layer3)
{
    using enum WizardPage;
    std::vector<WizardPage> pages;
    switch (tool) {
    case SaveTool::Split:
        pages = {SplitFile, SplitTag};
        if (layer3)
            pages.push_back(SplitNorm);
        break;
    case SaveTool::Export:
        pages = {SplitTag};
        if (layer3)
            pages.push_back(SplitNorm);
        break;
    case SaveTool::Join:
        pages = {JoinTag};
        if (layer3)
            pages.push_back(JoinNorm);
        break;
    case SaveTool::Wav:
    case SaveTool::Catalog:
        break;
    case SaveTool::Batch:
        // The volume page is listed without looking at layer3.
        pages = {SplitTag, SplitNorm, BatchSection};
        break;
    }
    // Added after the switch, so every sequence ends with this page; for WAV and catalogue it is
    // the only one.
    pages.push_back(Final);
    return pages;
}

} // namespace mevrada
