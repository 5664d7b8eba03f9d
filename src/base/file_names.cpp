/*
 * Shortens UTF-8 names for display and says in words why a path cannot be used as an input file.
 * The shortening counts code points, not bytes, so a cut cannot fall inside a well-formed
 * character. The path tests all end in the WhyNotAUsableFile that takes systemError; the others
 * call it and drop what they do not need, so the yes/no answer and the reason agree.
 */
#include "base/file_names.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace mevrada {
namespace {

// Byte offsets at which the UTF-8 code points of text begin. A continuation byte (10xxxxxx)
// never starts one, so malformed text still splits without reading past the end.
std::vector<std::size_t> CodePointStarts(std::string_view text)
{
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    }
    return starts;
}

} // namespace

std::string ShortenName(std::string_view name, NameForm form)
{
    constexpr std::size_t Head = 6;
    const std::size_t limit = form == NameForm::Short ? 32 : 50;
    const std::size_t tail = limit - Head - 3;

    const auto starts = CodePointStarts(name);
    // Past this return, starts holds more than limit entries, so both indexes below exist. A
    // 40-character name in the short form keeps characters 0 to 5 and 17 to 39 (40 - 23 = 17).
    if (starts.size() <= limit)
        return std::string(name);
    std::string result(name.substr(0, starts[Head]));
    result += "...";
    result += name.substr(starts[starts.size() - tail]);
    return result;
}

std::string FileNamePart(std::string_view path)
{
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool FileExistsAndNotEmpty(const std::string& path)
{
    return WhyNotAUsableFile(path).empty();
}

std::string WhyNotAUsableFile(const std::string& path)
{
    int systemError = 0;
    return WhyNotAUsableFile(path, systemError);
}

std::string WhyNotAUsableFile(const std::string& path, int& systemError)
{
    systemError = 0;
    if (path.empty())
        return "no file name";
    std::error_code error;
    const std::filesystem::path file(path);
    // Follows links, so a link is judged by its target.
    const auto status = std::filesystem::status(file, error);
    if (error) {
        systemError = error.value();
        return error.message();
    }
    // Tested before the regular-file check, which would also refuse a folder but in vaguer words.
    if (std::filesystem::is_directory(status))
        return "is a folder";
    if (!std::filesystem::is_regular_file(status))
        return "is not a regular file";
    const auto size = std::filesystem::file_size(file, error);
    if (error) {
        systemError = error.value();
        return error.message();
    }
    return size >= 1 ? std::string() : std::string("the file is empty");
}

} // namespace mevrada
