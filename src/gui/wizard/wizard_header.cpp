/*
 * Builds a white band with a bold title, an indented subtitle and a picture painted in code, and
 * switches the two texts as the wizard moves along. ShowRun and ShowEnd pick one of the fixed
 * headers below and pass it to Show, which writes both labels. The picture is painted once, in the
 * constructor, at a size taken from the title's bold font. FitTexts changes no text: it measures a
 * list of headers in the labels' own fonts and sets minimum widths.
 */
#include "gui/wizard/wizard_header.h"

#include "gui/wizard/run_end.h"
#include "gui/wizard/wizard_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace mevrada {

namespace {

// The header band while a run goes on and once it has ended: title and subtitle.
constexpr PageHeader RunningHeader{"Processing the MP3 Job",
                                   "Pause holds the run; Cancel stops it.", "::/Intro.html"};
constexpr PageHeader PausedHeader{"Paused", "Resume goes on; Cancel stops the run.",
                                  "::/Intro.html"};
constexpr PageHeader FinishedHeader{"Finished", "The job is done: what was written is below.",
                                    "::/Intro.html"};
constexpr PageHeader CancelledHeader{
    "Cancelled", "The run was stopped; no unfinished file is kept.", "::/Intro.html"};
constexpr PageHeader FailedHeader{"Failed", "The run stopped at a file it could not write.",
                                  "::/Intro.html"};
constexpr PageHeader NothingWrittenHeader{
    "Nothing Written", "The overwrite question was answered Cancel.", "::/Intro.html"};

// The header band's picture: a disc with a wave across it, painted for the screen's scale.
QPixmap WizardPicture(int side, qreal ratio)
{
    // The size is in device pixels: a side of 48 at a ratio of 1.5 gives 72 by 72. Once the ratio
    // is set on the pixmap, the painter below can keep working in units of `side`.
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF disc(2, 2, side - 4, side - 4);
    QLinearGradient fill(disc.topLeft(), disc.bottomRight());
    fill.setColorAt(0, QColor(0x3f, 0x72, 0xa6));
    fill.setColorAt(1, QColor(0x1d, 0x3a, 0x5c));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(disc);
    QPainterPath wave;
    const qreal mid = side / 2.0;
    wave.moveTo(side * 0.2, mid);
    for (int i = 1; i <= 12; ++i) {
        const qreal x = side * 0.2 + side * 0.6 * i / 12.0;
        // Odd points rise by up to 0.22 of the side, even ones dip by up to 0.08; the last factor
        // grows from 1/6 at i = 1 to 1 at 6 and 7, then falls to 1/6 at 12. With side 60, point 7
        // lies 13.2 above the middle and point 12 only 0.8 below it.
        const qreal height = side * (i % 2 == 0 ? 0.08 : 0.22) * (i < 7 ? i / 6.0 : (13 - i) / 6.0);
        wave.lineTo(x, mid + (i % 2 == 0 ? height : -height));
    }
    painter.setPen(QPen(Qt::white, side / 16.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(wave);
    return pixmap;
}

} // namespace

TWizardHeader::TWizardHeader(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Wizard_Header"));
    // Without this a plain child widget does not paint its Window colour, and the white set below
    // would not show.
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::white);
    colours.setColor(QPalette::WindowText, Qt::black);
    setPalette(colours);
    setMinimumHeight(60);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 8, 10, 8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    Wizard_Label1 = new QLabel(this);
    Wizard_Label1->setObjectName(QStringLiteral("Wizard_Label1"));
    QFont bold = Wizard_Label1->font();
    bold.setBold(true);
    Wizard_Label1->setFont(bold);
    Wizard_Label2 = new QLabel(this);
    Wizard_Label2->setObjectName(QStringLiteral("Wizard_Label2"));
    Wizard_Label2->setContentsMargins(14, 0, 0, 0);
    texts->addStretch();
    texts->addWidget(Wizard_Label1);
    texts->addWidget(Wizard_Label2);
    texts->addStretch();
    layout->addLayout(texts, 1);
    Wizard_Image = new QLabel(this);
    Wizard_Image->setObjectName(QStringLiteral("Wizard_Image"));
    // Measured after the font became bold: a line height of 16 gives 48, while 13 gives 39, which
    // is raised to 40.
    const int side = std::max(40, Wizard_Label1->fontMetrics().height() * 3);
    Wizard_Image->setPixmap(WizardPicture(side, devicePixelRatioF()));
    Wizard_Image->setFixedSize(side, side);
    layout->addWidget(Wizard_Image, 0, Qt::AlignVCenter);
}

void TWizardHeader::Show(const PageHeader& header)
{
    Wizard_Label1->setText(QString::fromLatin1(header.Title));
    Wizard_Label2->setText(QString::fromLatin1(header.Subtitle));
}

void TWizardHeader::ShowRun(bool paused)
{
    Show(paused ? PausedHeader : RunningHeader);
}

void TWizardHeader::ShowEnd(const RunEnd& end)
{
    // NothingWritten is tested first and so wins over whatever Outcome says; an Outcome that is
    // neither Finished nor Cancelled shows as failed.
    Show(end.NothingWritten                     ? NothingWrittenHeader
         : end.Outcome == RunOutcome::Finished  ? FinishedHeader
         : end.Outcome == RunOutcome::Cancelled ? CancelledHeader
                                                : FailedHeader);
}

void TWizardHeader::FitTexts(const std::vector<PageHeader>& headers)
{
    int titleWidth = 0;
    int subtitleWidth = 0;
    for (const PageHeader& header : headers) {
        titleWidth = std::max(titleWidth, Wizard_Label1->fontMetrics().horizontalAdvance(
                                              QString::fromLatin1(header.Title)));
        subtitleWidth = std::max(subtitleWidth, Wizard_Label2->fontMetrics().horizontalAdvance(
                                                    QString::fromLatin1(header.Subtitle)));
    }
    Wizard_Label1->setMinimumWidth(titleWidth + 2);
    // The label's left margin lies inside its width and has to be added: a subtitle 200 wide asks
    // for 200 + 14 + 2 = 216.
    Wizard_Label2->setMinimumWidth(subtitleWidth + Wizard_Label2->contentsMargins().left() + 2);
}

} // namespace mevrada
