/*
 * Turns the process arguments into the run of one command. Main looks up the command by the first
 * argument, ParseArguments sorts the rest against that command's option list, and Run receives the
 * sorted arguments with the two streams. The command objects are made anew for each call of Main
 * and die with it; the same list supplies the main help text. Help and version requests return
 * before Run is called, and a parse error ends in the usage status.
 */
#include "cli/commands.h"

#include <algorithm>
#include <ostream>

#include "cli/command.h"

namespace mevrada::cli {

std::string Arguments::Value(std::string_view option, std::string_view fallback) const
{
    // When an option is repeated the last one wins: "-o a -o b" gives "b". A flag, or "--mask=",
    // has one empty string stored, so the result is "" and not the fallback.
    const auto found = Values.find(option);
    if (found == Values.end() || found->second.empty())
        return std::string(fallback);
    return found->second.back();
}

int UsageError(std::ostream& err, std::string_view command, std::string_view what)
{
    err << "mevrada-cli " << command << ": " << what << "\nTry 'mevrada-cli " << command
        << " --help'.\n";
    return ExitUsage;
}

std::vector<std::unique_ptr<Command>> AllCommands()
{
    std::vector<std::unique_ptr<Command>> commands;
    commands.push_back(MakeInfoCommand());
    commands.push_back(MakeScanCommand());
    commands.push_back(MakeSectionsCommand());
    commands.push_back(MakeSilencesCommand());
    commands.push_back(MakeSplitCommand());
    commands.push_back(MakeExportCommand());
    commands.push_back(MakeJoinCommand());
    commands.push_back(MakeToWavCommand());
    commands.push_back(MakeCatalogCommand());
    commands.push_back(MakeBatchCommand());
    commands.push_back(MakeLoudnessCommand());
    commands.push_back(MakeGainCommand());
    return commands;
}

namespace {

void WriteMainHelp(std::ostream& out, const std::vector<std::unique_ptr<Command>>& commands)
{
    out << "Usage: mevrada-cli COMMAND [OPTIONS] FILE...\n\n"
           "Reads and edits MPEG audio files (MP3, MP2) the way the Mevrada editor does.\n\n"
           "Commands:\n";
    for (const auto& command : commands)
        out << "  " << command->Synopsis() << '\n';
    out << "\nRun 'mevrada-cli COMMAND --help' for the options of a command.\n"
           "'mevrada-cli --version' shows the version.\n"
           "Exit status: 0 on success, 1 when a file could not be read or written, 2 on a usage\n"
           "error, 3 when the run was cancelled with Ctrl-C (or SIGTERM, SIGHUP).\n";
}

// Sorts args[1..] into the command's options and its operands. "--" ends the options; "-" is an
// operand. A value may follow its option as the next argument or after '=' ("--mask=*.mp3").
// Returns an error text, or "" when the line is good.
std::string ParseArguments(const std::vector<std::string>& args,
                           const std::vector<OptionSpec>& specs, Arguments& parsed, bool& help)
{
    bool operandsOnly = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // The size test lets "" and "-" through as operands, and it must come first because arg[0]
        // is read after it.
        if (operandsOnly || arg.size() < 2 || arg[0] != '-') {
            parsed.Operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            operandsOnly = true;
            continue;
        }
        // Caught before the option lookup, so no command can give -h a meaning of its own. Parsing
        // goes on afterwards.
        if (arg == "--help" || arg == "-h") {
            help = true;
            continue;
        }
        // Splits at the first '=': "--mask=*.mp3" gives the name "--mask", and a value may itself
        // contain '='. Without one, substr takes the whole argument as the name.
        const auto equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const auto spec = std::find_if(specs.begin(), specs.end(), [&](const OptionSpec& s) {
            return s.Name == name || (!s.Alias.empty() && s.Alias == name);
        });
        if (spec == specs.end())
            return "unknown option " + name;
        // Filed under the long name, so -o and --output add to one list in the order typed.
        auto& values = parsed.Values[std::string(spec->Name)];
        if (!spec->TakesValue) {
            if (equals != std::string::npos)
                return "option " + name + " takes no value";
            values.emplace_back();
        } else if (equals != std::string::npos) {
            values.push_back(arg.substr(equals + 1));
        } else if (i + 1 < args.size()) {
            // The next argument is taken whatever it looks like: "-o --help" makes "--help" the
            // value. Advancing i keeps it from being parsed again.
            values.push_back(args[++i]);
        } else {
            return "option " + name + " needs a value";
        }
    }
    return {};
}

} // namespace

int Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
         bool errIsTerminal)
{
    const auto commands = AllCommands();
    if (args.empty()) {
        WriteMainHelp(err, commands);
        return ExitUsage;
    }
    const std::string& name = args.front();
    if (name == "--help" || name == "-h" || name == "help") {
        WriteMainHelp(out, commands);
        return ExitOk;
    }
    if (name == "--version") {
        out << "mevrada-cli " << MEVRADA_VERSION << '\n';
        return ExitOk;
    }
    const auto command = std::find_if(commands.begin(), commands.end(),
                                      [&](const auto& c) { return c->Name() == name; });
    if (command == commands.end()) {
        err << "mevrada-cli: unknown command '" << name << "'\n\n";
        WriteMainHelp(err, commands);
        return ExitUsage;
    }
    Arguments parsed;
    bool help = false;
    const std::string error = ParseArguments(args, (*command)->Options(), parsed, help);
    // Help wins over an error found after it, so "split --help --bogus" prints the help. In "split
    // --bogus --help" parsing stops at the unknown option, help stays false and the error is
    // reported.
    if (help) {
        out << (*command)->Help();
        return ExitOk;
    }
    if (!error.empty())
        return UsageError(err, name, error);
    // Holds references to the caller's streams, so a command must not keep it beyond Run.
    Output output{out, err, errIsTerminal};
    return (*command)->Run(parsed, output);
}

} // namespace mevrada::cli
