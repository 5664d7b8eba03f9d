/*
 * Shows a fixed-size start window whose texts are child labels and whose bands, icon and frame are
 * painted by hand. The constructor starts a one-shot timer that only sets a flag; the window never
 * closes itself. Its owner has to run the event loop, poll CanClose and then close it, as StartUp
 * does.
 */
#include "shell/splash_screen.h"
#include "shell/contact.h"

#include "gui/art.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace mevrada {

namespace {
// The top band's height; the bottom band is half of it, 35. The layout margins derive from it to
// keep the labels clear of both.
constexpr int BandHeight = 70;
}

TSplashScreen::TSplashScreen(int minimumMilliseconds, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("SplashScreen"));
    setFixedSize(402, 246);
    // Qt no longer clears the background, so paintEvent must fill the whole window.
    setAttribute(Qt::WA_OpaquePaintEvent);

    auto* version = new QLabel(tr("Mevrada - Version 2.0"), this);
    version->setObjectName(QStringLiteral("SplashVersion"));
    QFont big = version->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.35);
    version->setFont(big);
    auto* web = new QLabel(WebSiteText(), this);
    web->setObjectName(QStringLiteral("SplashWeb"));
    QPalette blue = web->palette();
    blue.setColor(QPalette::WindowText, Colours::Link);
    web->setPalette(blue);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, BandHeight + 14, 24, BandHeight / 2 + 14);
    layout->addWidget(version, 0, Qt::AlignHCenter);
    layout->addStretch();
    layout->addWidget(web, 0, Qt::AlignHCenter);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // The screen's own origin is added because it need not be 0,0. On a 1920 x 1080 screen at
        // the origin the window lands at 759,417.
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }

    Timer1.setSingleShot(true);
    Timer1.setInterval(minimumMilliseconds);
    connect(&Timer1, &QTimer::timeout, this, [this] { m_timerFired = true; });
    // The minimum time counts from construction, not from show().
    Timer1.start();
}

void TSplashScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const qreal dpr = devicePixelRatioF();
    p.drawPixmap(1, 1, BannerPicture(QSize(width() - 2, BandHeight), dpr));
    const QPixmap bottom = BannerPicture(QSize(width() - 2, BandHeight / 2), dpr);
    // Both bands leave one pixel for the frame: this one starts at 246 - 1 - 35 = 210 and ends on
    // row 244.
    p.drawPixmap(1, height() - 1 - BandHeight / 2, bottom);
    constexpr int IconSide = 52;
    PictureIcon(Picture::VisualEditor)
        .paint(&p, QRect((width() - IconSide) / 2, BandHeight + 54, IconSide, IconSide));
    p.setPen(Qt::black);
    // A one-pixel outline reaches one pixel beyond the rectangle's size, so without the adjustment
    // the right and bottom edges would be cut off.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace mevrada
