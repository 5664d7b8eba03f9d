#pragma once
// The sources of markers that split and sections take besides typed positions: the pauses of
// the file (--at-silences and its options), a cue sheet (--cue), a label file (--labels).

#include <map>
#include <string>
#include <vector>

#include "analysis/analysis_file.h"
#include "analysis/gain_scan.h"
#include "analysis/level/pauses.h"
#include "analysis/mpeg_data.h"
#include "cli/command.h"
#include "editor/marker_sources/source_markers.h"
#include "jobs/job_list.h"

namespace mevrada::cli {

// --at-silences, --threshold, --min-length, --offset, --cue, --cue-encoding, --labels.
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

// The markers the source on the command line gives for the open file (`exact`: cue and label
// times to the sample, else to the nearest frame). Returns ExitOk, or ExitFailed / ExitUsage
// with the reason written to output.Err as "mevrada-cli COMMAND: ...".
int ReadSourceMarkers(const Arguments& args, AnalysisFile& file, const MPEGData& data, bool exact,
                      std::string_view command, Output& output, SourceMarkers& result);

// The titles of --titles "A,B,C" or --titles-file F (one a line, UTF-8; a byte order mark and
// CRLF line ends are not part of them) into `titles`, and the option that gave them into
// `option`. Returns an error text (both given, a file that cannot be read, text that is not
// UTF-8), or "": also when neither is given, with no titles.
std::string ReadTitleList(const Arguments& args, std::vector<std::string>& titles,
                          std::string& option);

} // namespace mevrada::cli
