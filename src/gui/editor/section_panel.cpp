/*
 * Connects the section list and the length and size fields to the editor model and shows the
 * number of sections. Choosing a section or applying a field changes the model under Guarded and
 * then emits Edited; typing reaches the model without that signal. Refresh writes the model's
 * state back into the widgets, with a separate state for no open file, and ApplyControls sets
 * which of them accept input.
 */
#include "gui/editor/section_panel.h"

#include "gui/art.h"
#include "gui/editor/marker_panel.h"
#include "gui/guard.h"
#include "gui/show_values.h"
#include "gui/time_fields.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

namespace mevrada {

SectionPanel::SectionPanel(EditorModel& model, int expandedHeight, QWidget* parent)
    : CollapsiblePanel(QStringLiteral("SectionPanel1"), tr("Section Information"),
                       Picture::Sections, QStringLiteral("Sect_Up"), QStringLiteral("Sect_Down"),
                       expandedHeight, parent),
      m_model(model)
{
    // The widgets are children of the body, so Qt deletes them with it; the members are plain
    // pointers that own nothing.
    QWidget* body = Body();
    SectionTotal = ValueLabel(body, "SectionTotal", tr("None"));
    SectionSelectSection = new QComboBox(body);
    SectionSelectSection->setObjectName(QStringLiteral("SectionSelectSection"));
    SectionSelectSection->setToolTip(tr("Select Section"));
    SectionLengthEdit = NewTimeField(body, "SectionLengthEdit", tr("Approximate Length"));
    SectionSizeEdit = new QLineEdit(QStringLiteral("0"), body);
    SectionSizeEdit->setObjectName(QStringLiteral("SectionSizeEdit"));
    SectionSizeEdit->setToolTip(tr("Approximate Size"));
    SectionSizeEdit->setMaxLength(10);

    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(8, 5, 8, 6);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);
    grid->addWidget(new QLabel(tr("Total No. Of Sections:"), body), 0, 0);
    grid->addWidget(SectionTotal, 0, 1);
    grid->addWidget(new QLabel(tr("Select Section:"), body), 1, 0, 1, 2);
    grid->addWidget(SectionSelectSection, 2, 0, 1, 2);
    grid->addWidget(new QLabel(tr("Length:"), body), 3, 0);
    grid->addWidget(new QLabel(tr("Size (Kb):"), body), 3, 1);
    grid->addWidget(SectionLengthEdit, 4, 0);
    grid->addWidget(SectionSizeEdit, 4, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(5, 1);

    // Fires for changes made by code as well, so the list has to be filled with its signals quiet
    // or a refresh would come back here as a choice.
    connect(SectionSelectSection, &QComboBox::currentIndexChanged, this, [this](int index) {
        Guarded([&] { m_model.ChooseSectionItem(index); });
        emit Edited();
    });
    // textEdited reports the user's typing but not setText, so a text written by the program does
    // not return to the model as typed.
    connect(SectionLengthEdit, &QLineEdit::textEdited, this, [this] {
        Guarded([&] { m_model.TypeSectionLength(SectionLengthEdit->displayText().toStdString()); });
    });
    connect(SectionSizeEdit, &QLineEdit::textEdited, this, [this] {
        Guarded([&] { m_model.TypeSectionSize(SectionSizeEdit->text().toStdString()); });
    });
    FilterAndApply(SectionLengthEdit, [this] {
        Guarded([&] { m_model.ApplySectionLengthField(); });
        emit Edited();
    });
    FilterAndApply(SectionSizeEdit, [this] {
        Guarded([&] { m_model.ApplySectionSizeField(); });
        emit Edited();
    });
    // The custom policy replaces the line edit's built-in menu with a signal. Its point is
    // relative to the field, hence the mapping to global coordinates before it is passed on.
    for (QLineEdit* field : {SectionLengthEdit, SectionSizeEdit}) {
        field->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(field, &QWidget::customContextMenuRequested, this,
                [this, field](const QPoint& at) { emit MenuRequested(field->mapToGlobal(at)); });
    }
}

void SectionPanel::Refresh()
{
    // Without a file the sections of the last one are gone.
    const bool open = m_model.FileOpen();
    SectionTotal->setText(open ? QString::fromStdString(m_model.SectionTotalText()) : tr("None"));
    // A list of one item, so that index 0 below is valid without a file. It is static because its
    // content does not change between calls.
    static const std::vector<std::string> none{""};
    ShowItems(SectionSelectSection, open ? m_model.SectionItems() : none,
              open ? m_model.SelectedSection() : 0);
    ShowText(SectionLengthEdit, m_model.SectionLengthText());
    ShowText(SectionSizeEdit, m_model.SectionSizeText());
}

// The list needs only an open file; the two fields depend on SectionCommands.
void SectionPanel::ApplyControls(const EditorControls& controls)
{
    SectionSelectSection->setEnabled(controls.FileOpen);
    SectionLengthEdit->setEnabled(controls.SectionCommands);
    SectionSizeEdit->setEnabled(controls.SectionCommands);
}

} // namespace mevrada
