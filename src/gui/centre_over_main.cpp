#include "gui/centre_over_main.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>

namespace mevrada {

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
    return pos;
}

void CentreOverMain(const QWidget* main, QWidget* form)
{
    if (form == nullptr)
        return;
    const QScreen* screen = main != nullptr ? main->screen() : QGuiApplication::primaryScreen();
    const QRect screenRect = screen != nullptr ? screen->geometry() : QRect(0, 0, 1024, 768);
    // A dialog laid out by its layout gets its size when the layout first runs.
    if (form->layout() != nullptr)
        form->layout()->activate();
    const QSize formClient = form->size();
    if (main == nullptr) {
        form->move(screenRect.x() + screenRect.width() / 2 - formClient.width() / 2,
                   screenRect.y() + screenRect.height() / 2 - formClient.height() / 2);
        return;
    }
    form->move(CentredPosition(main->pos(), main->size(), formClient, screenRect));
}

} // namespace mevrada
