#include "cli/volume_note.h"

#include "analysis/mpeg_tables.h"
#include "base/file_names.h"

namespace mevrada::cli {

std::string VolumeOptionsNote(const Arguments& args, const MPEGData& data)
{
    if (HasGlobalGain(data.VersionCode, data.LayerCode))
        return {};
    std::string given;
    for (const char* option : {"--normalise", "--fade-in", "--fade-out", "--fade"})
        if (args.Has(option))
            given += (given.empty() ? "" : ", ") + std::string(option);
    if (given.empty())
        return {};
    return given + " ignored: " + FileNamePart(data.FileName) + " is " +
           std::string(VersionNames[data.VersionCode & 3]) + " " +
           std::string(LayerNames[data.LayerCode & 3]) +
           ", and only Layer III frames carry a gain that can be changed";
}

} // namespace mevrada::cli
