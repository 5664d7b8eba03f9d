#pragma once
// The loudness gain change of mevrada-cli gain and batch --normalise loudness: the files
// measured, the steps planned per file or per album, each file changed in place.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command.h"

namespace mevrada::cli {

struct LoudnessGainRequest
{
    std::vector<std::string> Files;
    // Per file: the album it belongs to (its files get the album's steps), numbered from 0;
    // empty, or -1 for a file, for a track of its own.
    std::vector<int> Album;
    // A name for each album in the report (its folder); "" gives "Album".
    std::vector<std::string> AlbumNames;
    double Target = -18;
    double MaxPeak = -1;
    int Workers = 1;
    bool DryRun = false;
    bool Json = false;
    bool Quiet = false;
    std::string Command = "gain";
};

// Measures, plans and changes; writes the report (text or JSON) and returns the exit status.
int RunLoudnessGain(const LoudnessGainRequest& request, Output& output);

// The decibels `option` gives (`fallback` without it), or nullopt when its value is not a
// decimal number from low to high.
std::optional<double> ReadDecibels(const Arguments& args, std::string_view option, double low,
                                   double high, double fallback);

// "+3 steps (+4.5 dB)".
std::string StepsText(int steps);

} // namespace mevrada::cli
