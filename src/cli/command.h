#pragma once
// One command of mevrada-cli: its name, its help text, the options it takes and what it does.
// Each command lives in a file of its own and is listed once in commands.cpp.

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mevrada::cli {

// Exit statuses of every command.
inline constexpr int ExitOk = 0;
inline constexpr int ExitFailed = 1;    // a file could not be read or written
inline constexpr int ExitUsage = 2;     // the command line was wrong
inline constexpr int ExitCancelled = 3; // Ctrl-C ended the run

// An option a command accepts: "--json", or "-o DIR" / "--output DIR" with a value.
struct OptionSpec
{
    std::string_view Name;  // "--json"
    std::string_view Alias; // "-o", or ""
    bool TakesValue = false;
};

// The command line after the command name, sorted into options and operands.
struct Arguments
{
    std::map<std::string, std::vector<std::string>, std::less<>> Values; // by option name
    std::vector<std::string> Operands;

    bool Has(std::string_view option) const { return Values.find(option) != Values.end(); }
    // The last value given for option, or fallback.
    std::string Value(std::string_view option, std::string_view fallback = {}) const;
};

// Where a command writes: results to Out, messages and progress to Err.
struct Output
{
    std::ostream& Out;
    std::ostream& Err;
    bool ErrIsTerminal = false; // progress lines are shown only on a terminal
};

class Command
{
public:
    virtual ~Command() = default;

    virtual std::string_view Name() const = 0;
    // One line for the list of commands: "info [--json] FILE...   stream information ...".
    virtual std::string_view Synopsis() const = 0;
    // The text of 'mevrada-cli NAME --help'.
    virtual std::string_view Help() const = 0;
    // The options besides --help.
    virtual std::vector<OptionSpec> Options() const = 0;
    // Runs with the parsed arguments; returns the exit status. Usage errors that parsing cannot
    // see (a wrong number of files) are reported through UsageError.
    virtual int Run(const Arguments& args, Output& output) = 0;
};

// Writes "mevrada-cli NAME: WHAT" and the hint to --help to err; returns ExitUsage.
int UsageError(std::ostream& err, std::string_view command, std::string_view what);

// The commands, in the order of the help text.
std::vector<std::unique_ptr<Command>> AllCommands();

std::unique_ptr<Command> MakeInfoCommand();
std::unique_ptr<Command> MakeScanCommand();
std::unique_ptr<Command> MakeSectionsCommand();
std::unique_ptr<Command> MakeSilencesCommand();
std::unique_ptr<Command> MakeSplitCommand();
std::unique_ptr<Command> MakeExportCommand();
std::unique_ptr<Command> MakeJoinCommand();
std::unique_ptr<Command> MakeToWavCommand();
std::unique_ptr<Command> MakeCatalogCommand();
std::unique_ptr<Command> MakeBatchCommand();
std::unique_ptr<Command> MakeLoudnessCommand();
std::unique_ptr<Command> MakeGainCommand();

} // namespace mevrada::cli
