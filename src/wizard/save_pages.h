#pragma once
// The pages of the save wizard: which tool writes what, and the order in which its option pages
// are shown before the final page.

#include <vector>

namespace mevrada {

// What the wizard was opened for: the Visual Editor's two save commands and the four other tools.
enum class SaveTool
{
    Split,   // every chosen section of the open file into its own file
    Export,  // the selected section into one file
    Join,    // the Joiner's list into one file
    Wav,     // every file of the WAV list decoded
    Catalog, // a CSV description of the MP3 files of a folder tree
    Batch,   // every MP3 of a folder tree rewritten in place
};

enum class WizardPage
{
    SplitFile,    // sections to create and file names
    SplitTag,     // ID3 tags of section and batch output
    SplitNorm,    // volume and fades of section and batch output
    JoinTag,      // ID3 v1 tag of the joined file
    JoinNorm,     // volume and fades of the join
    BatchSection, // section limits of Batch Mode
    Final,        // start and progress
};

// The title of the wizard's window for `tool`: "Save Split MP3's..." and so on.
const char* WindowTitle(SaveTool tool);

// The pages of `tool` in order. The volume pages only change Layer III frames, so the
// editor and the Joiner show them only when `layer3` (the open file, the first Joiner file);
// Batch Mode always shows its volume page, since its files are found only when the run starts.
std::vector<WizardPage> PageSequence(SaveTool tool, bool layer3);

} // namespace mevrada
