/*
 * Reads and writes single UTF-8 characters and repairs whole texts. One decoder decides what is
 * well formed: the length query and the repair both go through DecodeUtf8. Malformed input is
 * reported as a Length of 0, never by an exception, so a loop over a text must step past the bad
 * byte itself or it would not end.
 */
#include "base/utf8.h"

namespace mevrada {

Utf8Character DecodeUtf8(std::string_view text)
{
    if (text.empty())
        return {};
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return {lead, 1};
    // The ranges of the second byte: E0 needs A0..BF (no overlong three-byte forms), ED needs
    // 80..9F (no surrogates D800..DFFF), F0 needs 90..BF (no overlong four-byte forms), F4 needs
    // 80..8F (nothing above U+10FFFF); C0, C1 and F5..FF never begin a sequence.
    std::size_t length = 0;
    char32_t codePoint = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return {};
    }
    // The size test has to come first: for a sequence cut short, byte(1) could lie past the end of
    // the text.
    if (text.size() < length || byte(1) < low || byte(1) > high)
        return {};
    for (std::size_t k = 1; k < length; ++k) {
        if (byte(k) < 0x80 || byte(k) > 0xBF)
            return {};
        // Each continuation byte adds six bits. E2 82 AC: the lead gives 0x02, then 0x82, then
        // 0x20AC, the euro sign.
        codePoint = (codePoint << 6) | (byte(k) & 0x3F);
    }
    return {codePoint, length};
}

void AppendUtf8(std::string& text, char32_t codePoint)
{
    if (codePoint < 0x80) {
        text += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        text += static_cast<char>(0xC0 | (codePoint >> 6));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        text += static_cast<char>(0xE0 | (codePoint >> 12));
        text += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (codePoint >> 18));
        text += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

std::size_t Utf8SequenceLength(std::string_view text)
{
    return DecodeUtf8(text).Length;
}

std::string ValidUtf8(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        const std::size_t length = Utf8SequenceLength(bytes);
        if (length == 0) {
            // Only one byte is dropped, so decoding restarts at the next one and a good character
            // after a bad byte survives. A text ending in E2 82 yields two U+FFFD, which makes it
            // longer than its input.
            text += "\xEF\xBF\xBD";
            bytes.remove_prefix(1);
        } else {
            text.append(bytes.substr(0, length));
            bytes.remove_prefix(length);
        }
    }
    return text;
}

} // namespace mevrada
