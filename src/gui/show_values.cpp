/*
 * Copies model values into combo boxes and line edits with the control's signals blocked, touching
 * the contents only where they differ from what is shown.
 */
#include "gui/show_values.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

namespace mevrada {

void ShowItems(QComboBox* box, const std::vector<std::string>& items, int index)
{
    const QSignalBlocker block(box);
    bool same = box->count() == static_cast<int>(items.size());
    for (int i = 0; same && i < box->count(); ++i)
        same = box->itemText(i).toStdString() == items[static_cast<std::size_t>(i)];
    if (!same) {
        box->clear();
        for (const std::string& item : items)
            box->addItem(QString::fromStdString(item));
    }
    // Set last, because filling an emptied box selects its first item by itself; -1 leaves nothing
    // selected.
    box->setCurrentIndex(index);
}

void ShowText(QLineEdit* field, const QString& text)
{
    // Compares displayText(), which for a masked field includes the mask's blanks and separators.
    if (field->displayText() == text && !text.isEmpty())
        return;
    const QSignalBlocker block(field);
    field->setText(text);
}

void ShowText(QLineEdit* field, const std::string& text)
{
    ShowText(field, QString::fromStdString(text));
}

} // namespace mevrada
