/*
 * Watches registered widgets through an event filter and turns a drop of local files into the
 * Dropped signal. A drag is accepted while it carries at least one local file; the drop reads the
 * paths at once, while the event's data still exists, and emits them later from the event loop.
 */
#include "shell/file_drops.h"

#include "gui/guard.h"
#include "shell/local_paths.h"

#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

#include <algorithm>

namespace mevrada {

void FileDrops::AddTarget(QWidget* target)
{
    target->setAcceptDrops(true);
    target->installEventFilter(this);
    m_targets.push_back(target);
}

bool FileDrops::eventFilter(QObject* watched, QEvent* event)
{
    if (std::find(m_targets.begin(), m_targets.end(), watched) == m_targets.end())
        return false;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both events.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (!DroppedLocalFiles(drag->mimeData()).empty())
            drag->acceptProposedAction();
        else
            drag->ignore();
        // The event stops here, so the widget's own drag handling cannot refuse it.
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const std::vector<std::string> files = DroppedLocalFiles(drop->mimeData());
        drop->acceptProposedAction();
        // Opening may show a message box; it waits until the drag has finished.
        QMetaObject::invokeMethod(
            this, [this, files] { Guarded([&] { emit Dropped(files); }); }, Qt::QueuedConnection);
        return true;
    }
    default:
        return false;
    }
}

} // namespace mevrada
