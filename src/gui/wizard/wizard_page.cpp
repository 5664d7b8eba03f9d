/*
 * Holds what the wizard's option pages have in common and builds the controls they are made of. A
 * page has its header texts from construction on and the address of the current request from
 * Activate until Close. The widget functions create named controls under the given parent, the
 * simpler ones serving as steps of the others. NewFadeRows joins three of them into two rows whose
 * boxes switch their length fields on and off.
 */
#include "gui/wizard/wizard_page.h"

#include "analysis/id3.h"
#include "gui/widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace mevrada {

// The header struct is copied but the strings it points to are not: they must outlive the page, as
// literals do.
TWizardPage::TWizardPage(const char* objectName, const PageHeader& header) : m_header(header)
{
    setObjectName(QString::fromLatin1(objectName));
}

// Only the address is kept. An override has to call this one, or Request() does not return the new
// request.
void TWizardPage::Activate(const SaveRequest& request)
{
    m_request = &request;
}

// A page that does not override this leaves the options as they are.
void TWizardPage::Fill(SaveOptions&) const {}

QLabel* NewLabel(QWidget* parent, const char* name, const QString& text)
{
    return Named(new QLabel(text, parent), name);
}

QCheckBox* NewCheck(QWidget* parent, const char* name, const QString& text, bool ticked,
                    bool captionLeft)
{
    auto* box = Named(new QCheckBox(text, parent), name);
    box->setChecked(ticked);
    if (captionLeft)
        box->setLayoutDirection(Qt::RightToLeft);
    return box;
}

QLineEdit* NewEdit(QWidget* parent, const char* name, const QString& text, const QString& hint,
                   int maxLength)
{
    auto* edit = Named(new QLineEdit(text, parent), name);
    edit->setToolTip(hint);
    edit->setPlaceholderText(hint);
    // The text is already set, so one longer than the limit is cut to it here.
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    return edit;
}

QLineEdit* NewSecondsEdit(QWidget* parent, const char* name, const QString& hint)
{
    // Three digits allow 0 to 999. The pattern below also accepts an empty field, so code reading
    // the length must expect no digits.
    QLineEdit* edit = NewEdit(parent, name, QStringLiteral("5"), hint, 3);
    // The validator refuses every other key and pasted text that is not digits alike.
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), edit));
    edit->setEnabled(false);
    edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 16);
    return edit;
}

QLineEdit* NewTimeEdit(QWidget* parent, const char* name, const QString& hint)
{
    auto* edit = Named(new QLineEdit(parent), name);
    // Unfilled digits read back as 0.
    edit->setInputMask(QStringLiteral("99:99:99:99;0"));
    // The mask brings the colons, so eight digits are enough. It checks for digits, not ranges: 99
    // is accepted in each pair.
    edit->setText(QStringLiteral("00000000"));
    edit->setToolTip(hint);
    edit->setEnabled(false);
    return edit;
}

QComboBox* NewList(QWidget* parent, const char* name, const QString& hint)
{
    auto* box = Named(new QComboBox(parent), name);
    box->setToolTip(hint);
    return box;
}

QComboBox* NewGenreBox(QWidget* parent, const char* name)
{
    QComboBox* box = NewList(parent, name, QStringLiteral("Genre"));
    box->addItem(QString());
    for (int g = 0; g < GenreCount; ++g)
        box->addItem(QString::fromUtf8(GenreName(g).data(), static_cast<int>(GenreName(g).size())));
    box->setCurrentIndex(0);
    return box;
}

QVBoxLayout* PageLayout(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 8, 16, 4);
    layout->setSpacing(4);
    return layout;
}

QHBoxLayout* IndentedRow(QVBoxLayout* page)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(16, 0, 0, 0);
    // The page layout takes ownership of the row, whose indent of 16 comes on top of the 16 margin
    // set by PageLayout.
    page->addLayout(row);
    return row;
}

void SetEnabled(std::initializer_list<QWidget*> widgets, bool on)
{
    for (QWidget* widget : widgets)
        widget->setEnabled(on);
}

QGridLayout* NewFadeRows(QWidget* page, const std::array<const char*, 3>& inNames,
                         const std::array<const char*, 3>& outNames, FadeRow& in, FadeRow& out)
{
    auto* fades = new QGridLayout;
    fades->setContentsMargins(16, 0, 0, 0);
    fades->setHorizontalSpacing(8);
    const std::array<const char*, 2> captions{"Fade In MP3", "Fade Out MP3"};
    const std::array<const char*, 2> hints{"Fade In Length", "Fade Out Length"};
    const std::array<const std::array<const char*, 3>*, 2> names{&inNames, &outNames};
    const std::array<FadeRow*, 2> rows{&in, &out};
    for (int i = 0; i < 2; ++i) {
        FadeRow& row = *rows[i];
        const auto& name = *names[i];
        row.Check = NewCheck(page, name[0], QString::fromLatin1(captions[i]), false, true);
        row.Length = NewSecondsEdit(page, name[1], QString::fromLatin1(hints[i]));
        row.Secs = NewLabel(page, name[2], QStringLiteral("Secs"));
        // The toggled signal fires only on a change, so the state that goes with the unticked box
        // is set by hand.
        row.Secs->setEnabled(false);
        fades->addWidget(row.Check, i, 0, Qt::AlignLeft);
        fades->addWidget(row.Length, i, 1);
        fades->addWidget(row.Secs, i, 2);
        // The lambda copies the three pointers, so it does not depend on the caller's FadeRow
        // staying alive; all three must be assigned before this line.
        QObject::connect(row.Check, &QCheckBox::toggled, row.Length, [row](bool on) {
            row.Length->setEnabled(on);
            row.Secs->setEnabled(on);
        });
    }
    fades->setColumnStretch(3, 1);
    return fades;
}

} // namespace mevrada
