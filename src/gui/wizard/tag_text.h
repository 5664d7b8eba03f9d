#pragma once
// ID3 v1 texts are Windows-1252 bytes; the wizard's fields show and read them as Unicode.

#include <QString>

#include <array>
#include <string>

class QLineEdit;

namespace mevrada {

// Raw tag bytes as text.
QString TagTextFromBytes(const std::string& bytes);
// Text as tag bytes: each character as its Windows-1252 byte, "?" for one it cannot hold.
std::string TagBytesFromText(const QString& text);

// The tag pages' five edits: title, artist, album, year, comment. The ID3 v2 tag takes their
// texts whole; the ID3 v1 tag holds 30 bytes of each (the year 4) and the writer cuts the rest.
using TagEdits = std::array<QLineEdit*, 5>;
// What a page says when texts it writes (`written[i]` for edit i) are longer than their ID3 v1
// fields hold: which, and what each tag gets; "" when none is.
QString TagV1OverflowNote(const TagEdits& edits, const std::array<bool, 5>& written);

} // namespace mevrada
