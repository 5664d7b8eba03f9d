#include "gui/centre_over_main.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace mevrada {

QPoint KeptInside(QPoint pos, QSize size, QRect screen)
{
    // The top-left corner (the title bar) wins where the window is larger than the screen.
    const int x =
        std::max(screen.x(), std::min(pos.x(), screen.x() + screen.width() - size.width()));
    const int y =
        std::max(screen.y(), std::min(pos.y(), screen.y() + screen.height() - size.height()));
    return {x, y};
}

QPoint CentredPosition(QPoint mainPos, QSize mainClient, QSize formClient, QRect screen)
{
    QPoint pos(mainPos.x() + mainClient.width() / 2 - formClient.width() / 2,
               mainPos.y() + mainClient.height() / 2 - formClient.height() / 2);
    const bool pastRight = pos.x() + formClient.width() > screen.x() + screen.width();
    const bool pastBottom = pos.y() + formClient.height() > screen.y() + screen.height();
    if (pastRight || pastBottom) {
        pos = QPoint(screen.x() + screen.width() / 2 - formClient.width() / 2,
                     screen.y() + screen.height() / 2 - formClient.height() / 2);
    }
    return KeptInside(pos, formClient, screen);
}

void CentreOverMain(const QWidget* main, QWidget* form)
{
    if (form == nullptr)
        return;
    const QScreen* screen = main != nullptr ? main->screen() : QGuiApplication::primaryScreen();
    // The area free of panels and docks.
    const QRect screenRect =
        screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // A dialog laid out by its layout gets its size when the layout first runs.
    if (form->layout() != nullptr)
        form->layout()->activate();
    const QSize formClient = form->size();
    if (main == nullptr) {
        form->move(
            KeptInside(QPoint(screenRect.x() + screenRect.width() / 2 - formClient.width() / 2,
                              screenRect.y() + screenRect.height() / 2 - formClient.height() / 2),
                       formClient, screenRect));
        return;
    }
    form->move(CentredPosition(main->pos(), main->size(), formClient, screenRect));
}

} // namespace mevrada
