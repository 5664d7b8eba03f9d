#pragma once
// Runs a file through the writers of mevrada-cli as a user would: `split` and `export`, plain and
// exact, at frame numbers, at times and (exact) at seconds, and checks every file the run leaves:
// no temporary file stays, each output reads back as valid MPEG audio, decodes in libmpg123
// without a sync loss, and its VBR header counts exactly the frames it holds. A run that reports
// success lists exactly the outputs on disk. Aborts with a message when a rule is broken, so that
// the fuzzer and the tests that replay its findings both catch it.

#include <cstdint>
#include <string>

namespace mevrada::fuzz {

// The ways of cutting: bit 0 export (else split), bit 1 exact, bit 2 positions in seconds (exact)
// or as HH:MM:SS:XX times (plain), else frame numbers.
inline constexpr int CutWays = 8;

// Cuts the file at `path` in way `way` (0..CutWays - 1) into the empty folder `outputs`, at
// positions chosen by `choice`, and checks what the run leaves there (the folder is emptied
// afterwards). Returns the exit status of the command.
int ExerciseCut(const std::string& path, const std::string& outputs, int way, std::uint32_t choice);

// The way and the choice the fuzzer takes from an input's last bytes, so that a saved input alone
// repeats its run.
struct CutChoice
{
    int Way = 0;
    std::uint32_t Choice = 0;
};
CutChoice CutChoiceOf(const std::uint8_t* data, std::size_t size);

} // namespace mevrada::fuzz
