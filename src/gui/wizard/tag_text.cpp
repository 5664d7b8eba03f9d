/*
 * Converts tag texts between Windows-1252 bytes and Qt strings, and uses the byte form to tell
 * which texts the ID3 v1 tag will cut.
 */
#include "gui/wizard/tag_text.h"

#include "base/windows1252.h"

#include <QLineEdit>
#include <QStringList>

namespace mevrada {

QString TagTextFromBytes(const std::string& bytes)
{
    return QString::fromStdString(Windows1252ToUtf8(bytes));
}

std::string TagBytesFromText(const QString& text)
{
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    // Goes by UTF-16 unit, so a character stored as a surrogate pair, such as an emoji, gives two
    // bytes.
    for (const QChar c : text)
        bytes += static_cast<char>(Windows1252Byte(c.unicode()).value_or('?'));
    return bytes;
}

QString TagV1OverflowNote(const TagEdits& edits, const std::array<bool, 5>& written)
{
    static const char* const names[] = {"title", "artist", "album", "year", "comment"};
    QStringList longer;
    for (std::size_t i = 0; i < edits.size(); ++i) {
        // Index 3 is the year. A text that fills its field exactly still fits: 30 bytes of title
        // pass, 31 are reported.
        const std::size_t width = i == 3 ? 4 : 30;
        if (written[i] && TagBytesFromText(edits[i]->text()).size() > width)
            longer << QString::fromLatin1(names[i]);
    }
    if (longer.isEmpty())
        return {};
    // Title, artist and comment give "title, artist and comment"; a single name stands alone.
    const QString which = longer.size() == 1
                              ? longer.front()
                              : longer.mid(0, longer.size() - 1).join(QStringLiteral(", ")) +
                                    QStringLiteral(" and ") + longer.back();
    return QStringLiteral("The ID3 v1 tag holds 30 characters a field (the year 4): it gets the "
                          "beginning of the %1, the ID3 v2 tag the whole %2.")
        .arg(which, longer.size() == 1 ? QStringLiteral("text") : QStringLiteral("texts"));
}

} // namespace mevrada
