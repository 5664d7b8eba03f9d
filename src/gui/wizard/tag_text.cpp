#include "gui/wizard/tag_text.h"

#include "analysis/id3.h"

#include <array>

namespace mevrada {

QString TagTextFromBytes(const std::string& bytes)
{
    return QString::fromStdString(Windows1252ToUtf8(bytes));
}

std::string TagBytesFromText(const QString& text)
{
    // Bytes 0x80..0x9F are the only ones whose character is not the byte's Latin-1 code point;
    // the core's table gives them.
    static const std::array<char16_t, 32> upper = [] {
        std::array<char16_t, 32> table{};
        for (int b = 0; b < 32; ++b) {
            const std::string one(1, static_cast<char>(0x80 + b));
            table[static_cast<std::size_t>(b)] =
                QString::fromStdString(Windows1252ToUtf8(one)).at(0).unicode();
        }
        return table;
    }();
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) {
            bytes += static_cast<char>(code);
            continue;
        }
        char byte = '?';
        for (std::size_t b = 0; b < upper.size(); ++b)
            if (upper[b] == code)
                byte = static_cast<char>(0x80 + b);
        bytes += byte;
    }
    return bytes;
}

} // namespace mevrada
