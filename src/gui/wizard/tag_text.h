#pragma once
// ID3 v1 texts are Windows-1252 bytes; the wizard's fields show and read them as Unicode.

#include <QString>

#include <string>

namespace mevrada {

// Raw tag bytes as text.
QString TagTextFromBytes(const std::string& bytes);
// Text as tag bytes: each character as its Windows-1252 byte, "?" for one it cannot hold.
std::string TagBytesFromText(const QString& text);

} // namespace mevrada
