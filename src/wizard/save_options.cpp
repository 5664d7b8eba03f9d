/*
 * Converts typed fade lengths to seconds and previews split file names.
 */
#include "wizard/save_options.h"

#include <charconv>

namespace mevrada {

int FadeSecondsFromText(const std::string& text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Parsing must reach the end of the text, so "5s" gives 0, not 5; overflow also gives 0.
    if (error != std::errc() || end != text.data() + text.size() || value < 0)
        return 0;
    return value;
}

std::string ExampleFileName(const SplitFileOptions& options)
{
    return options.PreText + (options.Zeros ? "01" : "1") + options.PostText;
}

} // namespace mevrada
