#pragma once
// The sources of markers that split and sections take besides typed positions: the pauses of
// the file (--at-silences and its options).

#include <string>
#include <vector>

#include "analysis/gain_scan.h"
#include "analysis/level/pauses.h"
#include "analysis/mpeg_data.h"
#include "cli/command.h"
#include "editor/marker_sources/marker_rules.h"

namespace mevrada::cli {

// --at-silences, --threshold, --min-length, --offset.
std::vector<OptionSpec> MarkerSourceOptionSpecs();
// Their help lines.
extern const char* const MarkerSourceHelp;
// The pause options alone (for silences).
std::vector<OptionSpec> PauseOptionSpecs();
extern const char* const PauseOptionsHelp;

// Whether the command line names a source of markers.
bool HasMarkerSource(const Arguments& args);

// The pause options from the command line. Returns an error text, or "" when they are good.
std::string ReadPauseOptions(const Arguments& args, PauseOptions& options);

// Checks the marker source options before the file is opened: "" when good, else what is
// wrong (pause options given without --at-silences, a bad value).
std::string CheckMarkerSourceOptions(const Arguments& args);

// The markers the source on the command line gives for the open file, after the marker rules
// (ApplyMarkerRules), with notes on what the rules left out. Returns ExitOk, or ExitFailed /
// ExitUsage with the reason written to output.Err as "mevrada-cli COMMAND: ...".
int ReadSourceMarkers(const Arguments& args, const MPEGData& data, const GainProfileData& profile,
                      std::string_view command, Output& output, std::vector<SourceMarker>& markers,
                      std::vector<std::string>& notes);

} // namespace mevrada::cli
