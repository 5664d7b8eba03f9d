#include "gui/wizard/tag_text.h"

#include "base/windows1252.h"

namespace mevrada {

QString TagTextFromBytes(const std::string& bytes)
{
    return QString::fromStdString(Windows1252ToUtf8(bytes));
}

std::string TagBytesFromText(const QString& text)
{
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar c : text)
        bytes += static_cast<char>(Windows1252Byte(c.unicode()).value_or('?'));
    return bytes;
}

} // namespace mevrada
