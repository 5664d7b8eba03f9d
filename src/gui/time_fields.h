#pragma once
// The numeric and time fields of the editor's panels: only digits, Backspace and Enter reach
// them (navigation keys pass as well), and Enter or a click into the field applies what was
// typed.

#include <QLineEdit>

#include <functional>

namespace mevrada {

// A masked time field "HH:MM:SS:XX": unfilled digits show and read back as 0. Its displayText()
// holds the zeros, text() drops them.
QLineEdit* NewTimeField(QWidget* parent, const char* name, const QString& hint);

// Installs the key filter on `field`, and calls `apply` on Enter and on a click into it.
void FilterAndApply(QLineEdit* field, std::function<void()> apply);

} // namespace mevrada
