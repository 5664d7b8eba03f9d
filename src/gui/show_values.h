#pragma once
// Showing a model's values in its controls without sending change events back to the model.

#include <QString>

#include <string>
#include <vector>

class QComboBox;
class QLineEdit;

namespace mevrada {

// Shows `items` in `box` with `index` selected, without change events; the items are replaced
// only when they differ (a drag over a thousand markers must not rebuild the list per move).
void ShowItems(QComboBox* box, const std::vector<std::string>& items, int index);

// Sets a field's text without a change event, and only when it differs, so that the cursor of
// the field being typed in stays where it is. An empty text is always set: a masked field shows
// its blank mask then.
void ShowText(QLineEdit* field, const std::string& text);
void ShowText(QLineEdit* field, const QString& text);

} // namespace mevrada
