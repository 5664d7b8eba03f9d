#pragma once
// Windows-1252, the 8-bit encoding every ID3 v1 reader assumes for tag texts: the one table of
// the program, and the conversions to and from UTF-8.

#include <optional>
#include <string>
#include <string_view>

namespace mevrada {

// The character of a Windows-1252 byte. The five codes Windows-1252 leaves unassigned (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) keep their Latin-1 meaning, control characters, so that every byte
// has a character and every character read back gives the same byte.
char32_t Windows1252Character(unsigned char byte);

// The Windows-1252 byte of a character, or nullopt when the encoding has none for it.
std::optional<unsigned char> Windows1252Byte(char32_t character);

// Windows-1252 bytes as UTF-8.
std::string Windows1252ToUtf8(std::string_view bytes);

// UTF-8 text as Windows-1252 bytes. Returns nullopt when `text` holds a character Windows-1252
// has no byte for (`bad` then receives it) or is not valid UTF-8 (`bad` is then empty).
std::optional<std::string> Utf8ToWindows1252(std::string_view text, std::string& bad);

} // namespace mevrada
