#pragma once
// What the command line says about volume options for a stream whose gain cannot be changed.

#include <string>

#include "analysis/mpeg_data.h"
#include "cli/command.h"

namespace mevrada::cli {

// The note for volume options given for a stream whose gain cannot be changed (only Layer III
// frames carry global_gain fields), or "" when there is nothing to say.
std::string VolumeOptionsNote(const Arguments& args, const MPEGData& data);

} // namespace mevrada::cli
