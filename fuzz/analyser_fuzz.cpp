// libFuzzer entry point: each input is written to a file and run through every reader of the
// analysis core (exercise.h), and its bytes through the JSON string writer of the CLI, whose
// output must be valid UTF-8 whatever the input. Built by `make fuzz` only.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iconv.h>
#include <sstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "cli/json_text.h"
#include "exercise.h"

namespace {

const std::string& InputPath()
{
    static const std::string path = (std::filesystem::temp_directory_path() /
                                     ("mevrada-fuzz-" + std::to_string(::getpid()) + ".mp3"))
                                        .string();
    return path;
}

bool IsValidUtf8(const std::string& text)
{
    static iconv_t cd = iconv_open("UTF-32LE", "UTF-8");
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string in = text;
    std::vector<char> out(text.size() * 4 + 4);
    char* inPtr = in.data();
    char* outPtr = out.data();
    std::size_t inLeft = in.size();
    std::size_t outLeft = out.size();
    return iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1) &&
           inLeft == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::ostringstream json;
    mevrada::cli::WriteJsonString(json, {reinterpret_cast<const char*>(data), size});
    if (!IsValidUtf8(json.str())) {
        std::fprintf(stderr, "WriteJsonString wrote ill-formed UTF-8\n");
        std::abort();
    }

    const std::string& path = InputPath();
    if (FILE* out = std::fopen(path.c_str(), "wb")) {
        const bool written = std::fwrite(data, 1, size, out) == size;
        std::fclose(out);
        if (written)
            mevrada::fuzz::ExerciseFile(path);
    }
    return 0;
}
