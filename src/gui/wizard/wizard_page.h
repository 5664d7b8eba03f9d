#pragma once
// One option page of the save wizard: a panel holding its controls, set up afresh for each
// opening, filling its part of the core's options; and the small widget kinds the pages share.

#include "wizard/save_options.h"
#include "wizard/save_request.h"

#include <QWidget>

#include <array>
#include <initializer_list>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace mevrada {

// The header band's texts while a page is shown, and its help topic ("::/Save2.html").
struct PageHeader
{
    const char* Title;
    const char* Subtitle;
    const char* HelpTopic;
};

class TWizardPage : public QWidget
{
    Q_OBJECT
public:
    TWizardPage(const char* objectName, const PageHeader& header);

    const PageHeader& Header() const { return m_header; }

    // On every opening of the wizard, before the first page is shown: every option that
    // changes what is written back to its default (nothing of an earlier run is carried over),
    // and the page set up for `request`, which stays valid until Close.
    virtual void Activate(const SaveRequest& request);
    // The wizard has closed: the request is gone.
    void Close() { m_request = nullptr; }
    // The page has become the visible one.
    virtual void Entered() {}
    // The page's part of the options (read when Start is pressed).
    virtual void Fill(SaveOptions& options) const;

protected:
    // The request of the opening, or nullptr while the wizard is closed.
    const SaveRequest* Request() const { return m_request; }

private:
    PageHeader m_header;
    const SaveRequest* m_request = nullptr;
};

// The pages' widgets, each given its object name.
QLabel* NewLabel(QWidget* parent, const char* name, const QString& text);
// `captionLeft`: the caption before the box, as a field label.
QCheckBox* NewCheck(QWidget* parent, const char* name, const QString& text, bool ticked,
                    bool captionLeft = false);
// `hint` is the tool tip and the greyed text of an empty edit; maxLength 0: no limit.
QLineEdit* NewEdit(QWidget* parent, const char* name, const QString& text, const QString& hint,
                   int maxLength = 0);
// A fade length: whole seconds, at most three digits, "5" and disabled.
QLineEdit* NewSecondsEdit(QWidget* parent, const char* name, const QString& hint);
// "HH:MM:SS:XX": four pairs of digits, disabled.
QLineEdit* NewTimeEdit(QWidget* parent, const char* name, const QString& hint);
QComboBox* NewList(QWidget* parent, const char* name, const QString& hint);
// The empty entry, then the genres in genre order: entry i >= 1 is genre i - 1.
QComboBox* NewGenreBox(QWidget* parent, const char* name);
QVBoxLayout* PageLayout(QWidget* page);
// A row of widgets indented under a heading label.
QHBoxLayout* IndentedRow(QVBoxLayout* page);
void SetEnabled(std::initializer_list<QWidget*> widgets, bool on);
// One fade: its box ("Fade In MP3", the caption before the box), its length in seconds and the
// "Secs" label after it; the box enables the other two.
struct FadeRow
{
    QCheckBox* Check;
    QLineEdit* Length;
    QLabel* Secs;
};
// The fade-in and fade-out rows under each other, by their object names (box, length, label).
QGridLayout* NewFadeRows(QWidget* page, const std::array<const char*, 3>& inNames,
                         const std::array<const char*, 3>& outNames, FadeRow& in, FadeRow& out);

} // namespace mevrada
