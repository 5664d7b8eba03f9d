// libFuzzer entry point of the writers: each input is written to a file and cut by `split` or
// `export` of mevrada-cli in the way its last bytes choose (cut_exercise.h), and every file the
// run leaves is checked. Built by `make fuzz` only.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "cut_exercise.h"

namespace {

const std::filesystem::path& WorkFolder()
{
    static const std::filesystem::path folder = [] {
        auto path = std::filesystem::temp_directory_path() /
                    ("mevrada-cut-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path / "out");
        return path;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input = (WorkFolder() / "in.mp3").string();
    if (FILE* out = std::fopen(input.c_str(), "wb")) {
        const bool written = std::fwrite(data, 1, size, out) == size;
        std::fclose(out);
        if (written) {
            const auto [way, choice] = mevrada::fuzz::CutChoiceOf(data, size);
            mevrada::fuzz::ExerciseCut(input, (WorkFolder() / "out").string(), way, choice);
        }
    }
    return 0;
}
