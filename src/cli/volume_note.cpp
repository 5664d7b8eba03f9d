/*
 * Builds a one-line note naming the volume options that have no effect on a stream without global
 * gain, or an empty string when the stream has it or no such option was given.
 */
#include "cli/volume_note.h"

#include <string_view>

#include "analysis/mpeg_tables.h"
#include "base/file_names.h"

namespace mevrada::cli {

std::string VolumeOptionsNote(const Arguments& args, const MPEGData& data)
{
    if (HasGlobalGain(data.VersionCode, data.LayerCode))
        return {};
    // Names follow the order of this list, not of the command line: "--fade-in, --fade".
    std::string given;
    // --normalise loudness gets the job building's own note.
    for (const char* option : {"--normalise", "--fade-in", "--fade-out", "--fade"})
        if (args.Has(option) &&
            (std::string_view(option) != "--normalise" || args.Value(option) != "loudness"))
            given += (given.empty() ? "" : ", ") + std::string(option);
    if (given.empty())
        return {};
    // The masks keep both table indexes within 0..3.
    return given + " ignored: " + FileNamePart(data.FileName) + " is " +
           std::string(VersionNames[data.VersionCode & 3]) + " " +
           std::string(LayerNames[data.LayerCode & 3]) +
           ", and only Layer III frames carry a gain that can be changed";
}

} // namespace mevrada::cli
