#pragma once
// The settings panel of the MP3 Catalog or the Batch Mode tool: the folder to work on with its
// button, the file-name filter, the sub-folder switch and the button that starts the work.

#include <QString>

#include "gui/widgets.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace mevrada {

class DirectoryPanel : public CollapsiblePanel
{
    Q_OBJECT
public:
    enum class Kind
    {
        Catalog,
        Batch,
    };

    DirectoryPanel(Kind kind, int height, QWidget* parent);

    // The chosen folder, or "" while none is (the box then shows "None").
    QString Folder() const;
    void SetFolder(const QString& folder);
    // The text of the folder box as shown ("None" or the folder).
    QString FolderText() const;
    void SetStartEnabled(bool enabled);
    // The file mask chosen in the filter box ("*.mp3" ...), the sub-folder switch and, for the
    // Catalog, "Capture ID3 v1 Tag".
    QString Mask() const;
    bool SubFolders() const;
    bool CaptureTag() const;

signals:
    void SelectClicked();
    void StartClicked();

private:
    QLineEdit* m_folder;
    QPushButton* m_select;
    QComboBox* m_filter;
    QCheckBox* m_subFolders;
    QCheckBox* m_captureTag = nullptr; // Catalog only
    QPushButton* m_start;
};

} // namespace mevrada
