/*
 * Wires the marker list, the position field and the Add and Delete buttons to the editor model,
 * inside the body of a collapsible panel. A user's event calls the model under Guarded and then
 * goes out as Edited; Refresh brings the model's values back and ApplyControls sets which controls
 * accept input. Typing a position only tells the model the text, and the handler given to
 * FilterAndApply applies it as a second step. The preview buttons do not touch the model: their
 * clicks leave the panel as signals.
 */
#include "gui/editor/marker_panel.h"

#include "gui/art.h"
#include "gui/guard.h"
#include "gui/show_values.h"
#include "gui/time_fields.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>
#include <QToolTip>

namespace mevrada {

namespace {

QPushButton* Button(QWidget* parent, const char* name, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    // In a dialog an auto-default button would be pressed by Enter in a neighbouring field.
    button->setAutoDefault(false);
    // Measured after the caption is set, so that a longer translated caption still fits.
    button->setMinimumWidth(button->sizeHint().width());
    return button;
}

QToolButton* Preview(QWidget* parent, const char* name, const QString& caption,
                     QStyle::StandardPixmap icon)
{
    // The panel is too narrow for the captions: they show as hints.
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(caption);
    button->setToolTip(caption);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setIconSize(QSize(16, 16));
    button->setFixedSize(30, 24);
    button->setIcon(parent->style()->standardIcon(icon));
    return button;
}

} // namespace

MarkerPanel::MarkerPanel(EditorModel& model, int expandedHeight, QWidget* parent)
    : CollapsiblePanel(QStringLiteral("RangePanel1"), tr("Range Marker Information"),
                       Picture::Markers, QStringLiteral("Range_Up"), QStringLiteral("Range_Down"),
                       expandedHeight, parent),
      m_model(model)
{
    QWidget* body = Body();
    RangeSelectMarker = new QComboBox(body);
    RangeSelectMarker->setObjectName(QStringLiteral("RangeSelectMarker"));
    RangeSelectMarker->setToolTip(tr("Select Marker"));
    RangePos = NewTimeField(body, "RangePos", tr("Marker Position"));
    Range_Add = Button(body, "Range_Add", tr("Add Marker"));
    Range_Del = Button(body, "Range_Del", tr("Delete Marker"));
    Range_Before =
        Preview(body, "Range_Before", tr("Play 3 Secs Before"), QStyle::SP_MediaSeekBackward);
    Range_After =
        Preview(body, "Range_After", tr("Play 3 Secs After"), QStyle::SP_MediaSeekForward);

    // Four columns: the captions and the list span them all, the position takes two and each
    // preview one, and Delete takes the three that Add leaves.
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(8, 5, 8, 6);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);
    grid->addWidget(new QLabel(tr("Select Marker:"), body), 0, 0, 1, 4);
    grid->addWidget(RangeSelectMarker, 1, 0, 1, 4);
    grid->addWidget(new QLabel(tr("Marker Position:"), body), 2, 0, 1, 4);
    grid->addWidget(RangePos, 3, 0, 1, 2);
    grid->addWidget(Range_Before, 3, 2);
    grid->addWidget(Range_After, 3, 3);
    grid->addWidget(Range_Add, 4, 0);
    grid->addWidget(Range_Del, 4, 1, 1, 3);
    // Row 5 holds nothing and takes the spare height, which keeps the rows above together at the
    // top.
    grid->setRowStretch(5, 1);

    // The inner lambda swallows the signal's arguments, such as the bool of clicked, so a body
    // without parameters fits. It keeps its own copy of the body, because the one passed in is
    // gone when the click comes.
    const auto on = [this](auto* sender, auto signal, auto body) {
        connect(sender, signal, this, [this, body](auto&&...) {
            Guarded(body);
            emit Edited();
        });
    };
    // This signal also fires when code changes the index, so Refresh must fill the list without
    // change events; otherwise a refresh would choose a marker and emit Edited again.
    connect(RangeSelectMarker, &QComboBox::currentIndexChanged, this, [this](int index) {
        Guarded([&] { m_model.ChooseMarkerItem(index); });
        emit Edited();
    });
    // Typing emits no Edited; that waits for the apply step. displayText is the text as shown,
    // while under an input mask text() would leave out the blanks.
    connect(RangePos, &QLineEdit::textEdited, this, [this] {
        Guarded([&] { m_model.TypeRangePos(RangePos->displayText().toStdString()); });
    });
    FilterAndApply(RangePos, [this] {
        Guarded([&] { m_model.ApplyRangePos(); });
        emit Edited();
    });
    on(Range_Add, &QPushButton::clicked, [this] { m_model.AddMarkerInMiddle(); });
    on(Range_Del, &QPushButton::clicked, [this] { m_model.DeleteSelectedMarker(); });
    connect(Range_Before, &QToolButton::clicked, this, &MarkerPanel::PlayBeforeClicked);
    connect(Range_After, &QToolButton::clicked, this, &MarkerPanel::PlayAfterClicked);
}

void MarkerPanel::Refresh()
{
    ShowItems(RangeSelectMarker, m_model.MarkerItems(), m_model.SelectedMarker());
    ShowText(RangePos, m_model.RangePosText());
}

void MarkerPanel::ApplyControls(const EditorControls& controls)
{
    RangeSelectMarker->setEnabled(controls.FileOpen);
    Range_Add->setEnabled(controls.FileOpen);
    Range_Del->setEnabled(controls.DeleteMarker);
    // The casts give the list one element type, which the loop needs to deduce it.
    for (QWidget* control : {static_cast<QWidget*>(RangePos), static_cast<QWidget*>(Range_Before),
                             static_cast<QWidget*>(Range_After)})
        control->setEnabled(controls.RangePos);
}

// ApplyControls sets the same two buttons from controls.RangePos, so whichever of the two ran last
// decides their state.
void MarkerPanel::SetPreviewsEnabled(bool enabled)
{
    Range_Before->setEnabled(enabled);
    Range_After->setEnabled(enabled);
}

void MarkerPanel::ShowPreviewNote(const QString& text)
{
    // A tooltip beside the buttons: the window has no status line, and a missing sound device
    // is not worth a message box.
    QToolTip::showText(Range_After->mapToGlobal(QPoint(Range_After->width(), 0)), text, Range_After,
                       QRect(), 4000);
}

} // namespace mevrada
