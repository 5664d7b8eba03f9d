#pragma once
#include <QTimer>
#include <QWidget>

namespace mevrada {

// The start-up window: borderless, centred on the screen, 402 x 246. It may close only after its
// timer has fired once.
class TSplashScreen : public QWidget
{
    Q_OBJECT
public:
    // minimumMilliseconds: how long the window stays up at least (5000 for the program).
    explicit TSplashScreen(int minimumMilliseconds, QWidget* parent = nullptr);

    bool CanClose() const { return m_timerFired; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer Timer1;
    bool m_timerFired = false;
};

} // namespace mevrada
