#pragma once
// The widgets that take files dropped from the desktop's file manager: a drag of local files is
// accepted over them, and the drop hands the files on once the drag has finished (opening them
// may show a message box).

#include <QObject>

#include <string>
#include <vector>

class QWidget;

namespace mevrada {

class FileDrops : public QObject
{
    Q_OBJECT
public:
    // The filter goes with this object (Qt removes a deleted filter), so a target may outlive it
    // or go first.
    using QObject::QObject;

    void AddTarget(QWidget* target);

signals:
    // Local files dropped on a target, as the file system's bytes, in the order given.
    void Dropped(const std::vector<std::string>& paths);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<QWidget*> m_targets;
};

} // namespace mevrada
