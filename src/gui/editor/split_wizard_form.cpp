/*
 * Offers three ways to split the open file and keeps the controls in step with the wizard model.
 * The handlers change the model through Act, which runs the change under Guarded and then calls
 * Refresh to show the result. Open marks the model as open around exec, showEvent activates it for
 * the file open at that moment, and accept passes the choice on to the editor. Refresh also
 * remembers which presets apply and emits PresetsChanged when that differs from the last time.
 */
#include "gui/editor/split_wizard_form.h"

#include "gui/fixed_dialog.h"
#include "gui/guard.h"
#include "gui/show_values.h"
#include "gui/time_fields.h"
#include "gui/widgets.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace mevrada {

namespace {

QLineEdit* NumberField(QWidget* parent, const char* name, const QString& text)
{
    auto* field = new QLineEdit(text, parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setMaxLength(10);
    return field;
}

QLabel* UnitLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    // Enter in a field applies what was typed and never closes the window; on a focused button
    // it clicks the button.
    button->setAutoDefault(false);
    EnterClicks(button);
    return button;
}

} // namespace

TSplitWizardForm::TSplitWizardForm(EditorState& state, QWidget* parent)
    : QDialog(parent, FixedDialogFlags), m_state(state)
{
    setObjectName(QStringLiteral("SplitWizardForm"));
    setWindowTitle(tr("Split Wizard..."));
    KeepNormal(this);
    // Only the main window waits for the wizard: the help window stays usable beside it.
    setWindowModality(Qt::WindowModal);

    // The three radio buttons share one parent, so Qt treats them as an exclusive group: checking
    // one unchecks the others.
    SplitRadio1 = new QRadioButton(tr("Total No. Of Sections:"), this);
    SplitRadio1->setObjectName(QStringLiteral("SplitRadio1"));
    SplitRadio1->setChecked(true);
    SplitRadio2 = new QRadioButton(tr("Section Play Length:"), this);
    SplitRadio2->setObjectName(QStringLiteral("SplitRadio2"));
    SplitRadio3 = new QRadioButton(tr("Section File Size:"), this);
    SplitRadio3->setObjectName(QStringLiteral("SplitRadio3"));

    // The starting texts give way to the model's fields in the Refresh that showEvent triggers,
    // before the window is drawn.
    SplitSectionTotal = NumberField(this, "SplitSectionTotal", QStringLiteral("1"));
    SplitSectionLength = NewTimeField(this, "SplitSectionLength", tr("Section Play Length"));
    SplitSectionSize = NumberField(this, "SplitSectionSize", QStringLiteral("0"));
    Gui_Label2 = UnitLabel(this, "Gui_Label2", tr("Total"));
    Gui_Label3 = UnitLabel(this, "Gui_Label3", tr("HH:MM:SS:XX"));
    Gui_Label4 = UnitLabel(this, "Gui_Label4", tr("Kbytes"));
    // Matches the first radio button being checked: only the row of the chosen method starts
    // enabled. From the first Refresh on, FieldEnabled decides.
    for (QWidget* off :
         {static_cast<QWidget*>(SplitSectionLength), static_cast<QWidget*>(SplitSectionSize),
          static_cast<QWidget*>(Gui_Label3), static_cast<QWidget*>(Gui_Label4)})
        off->setEnabled(false);

    Split_Okay = Button(this, "Split_Okay", tr("OK"));
    Split_Cancel = Button(this, "Split_Cancel", tr("Cancel"));
    Split_Help = Button(this, "Split_Help", tr("Help"));

    auto* methods = new QGridLayout;
    methods->setHorizontalSpacing(8);
    methods->setVerticalSpacing(8);
    methods->addWidget(SplitRadio1, 0, 0);
    methods->addWidget(SplitSectionTotal, 0, 1);
    methods->addWidget(Gui_Label2, 0, 2);
    methods->addWidget(SplitRadio2, 1, 0);
    methods->addWidget(SplitSectionLength, 1, 1);
    methods->addWidget(Gui_Label3, 1, 2);
    methods->addWidget(SplitRadio3, 2, 0);
    methods->addWidget(SplitSectionSize, 2, 1);
    methods->addWidget(Gui_Label4, 2, 2);
    methods->setColumnMinimumWidth(1, 110);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Split_Okay);
    buttons->addWidget(Split_Cancel);
    buttons->addWidget(Split_Help);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(20, 14, 20, 12);
    body->setSpacing(10);
    body->addWidget(new QLabel(tr("Select the MP3 Split Method that Mevrada should apply:"), this));
    body->addLayout(methods);
    body->addWidget(new QLabel(tr("Note: The split is applied across the whole MP3."), this));
    body->addSpacing(6);
    body->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(
        CreateWhiteHeader(tr("Select MP3 Split Method"), tr("Which should Mevrada apply?"), this));
    layout->addLayout(body);
    // The window keeps the layout's preferred size and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // A radio button acts on a click that leaves it checked.
    const std::pair<QRadioButton*, int> radios[] = {
        {SplitRadio1, 1}, {SplitRadio2, 2}, {SplitRadio3, 3}};
    for (const auto& entry : radios) {
        // A named copy for the lambda: a structured binding cannot be captured before C++20
        // compilers caught up (clang 16).
        const int method = entry.second;
        // clicked comes from the user's click and not from setChecked, so Refresh can move the
        // mark without landing here. A click on a button that is already on also arrives with
        // checked true, and CheckMethod runs again.
        connect(entry.first, &QRadioButton::clicked, this, [this, method](bool checked) {
            if (checked)
                Act([&] { m_model.CheckMethod(m_state.OpenFile, method); });
        });
    }

    // Typing only sets the field's mark; Enter or a click into the field applies it.
    connect(SplitSectionTotal, &QLineEdit::textEdited, this,
            [this] { Act([&] { m_model.TypeTotal(SplitSectionTotal->text().toStdString()); }); });
    connect(SplitSectionLength, &QLineEdit::textEdited, this, [this] {
        Act([&] { m_model.TypeLength(SplitSectionLength->displayText().toStdString()); });
    });
    connect(SplitSectionSize, &QLineEdit::textEdited, this,
            [this] { Act([&] { m_model.TypeSize(SplitSectionSize->text().toStdString()); }); });
    // The steps read m_state.OpenFile when they run, not when the window is built, so the same
    // form works with a file opened later.
    FilterAndApply(SplitSectionTotal,
                   [this] { Act([&] { m_model.ApplyTotalStep(m_state.OpenFile); }); });
    FilterAndApply(SplitSectionLength,
                   [this] { Act([&] { m_model.ApplyLengthStep(m_state.OpenFile); }); });
    FilterAndApply(SplitSectionSize,
                   [this] { Act([&] { m_model.ApplySizeStep(m_state.OpenFile); }); });
    for (QLineEdit* field : {SplitSectionLength, SplitSectionSize}) {
        field->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(field, &QWidget::customContextMenuRequested, this,
                [this, field](const QPoint& at) { emit MenuRequested(field->mapToGlobal(at)); });
    }

    // accept is virtual, so OK runs the override of this class, not just the base version.
    connect(Split_Okay, &QPushButton::clicked, this, &QDialog::accept);
    connect(Split_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Split_Help, &QPushButton::clicked, this, [this] { emit HelpRequested(); });
}

// The template can live in this source file because its calls are all here. Refresh follows the
// change, so the controls show what the model made of the input rather than what was typed.
template <typename Change> void TSplitWizardForm::Act(Change change)
{
    Guarded(change);
    Refresh();
}

// The flag is set before exec, which blocks until the window closes, and cleared after it for
// either result. The Refresh comes after Close so that PresetsChanged goes out if closing changed
// which presets apply.
int TSplitWizardForm::Open()
{
    m_model.Open();
    const int result = exec();
    m_model.Close();
    Refresh();
    return result;
}

// The index is passed on without a range check here; the call runs under Guarded through Act.
void TSplitWizardForm::ApplyLengthPreset(std::size_t index)
{
    Act([&] { m_model.ApplyLengthPreset(m_state.OpenFile, index); });
}

void TSplitWizardForm::ApplySizePreset(std::size_t index)
{
    Act([&] { m_model.ApplySizePreset(m_state.OpenFile, index); });
}

void TSplitWizardForm::accept()
{
    // Without an open file there is nothing to divide; the window closes all the same.
    if (m_state.Editor.FileOpen())
        Guarded([&] { m_model.Ok(m_state.OpenFile, m_state.Editor); });
    Refresh();
    // The base version hides the window and ends exec with Accepted. The qualified name is needed:
    // a plain accept() would call this override again without end.
    QDialog::accept();
}

// Runs at each showing, so a form opened a second time takes up the current file. The model is
// activated before the base handler, and the fields are up to date when the window appears.
void TSplitWizardForm::showEvent(QShowEvent* event)
{
    Act([&] { m_model.Activate(m_state.OpenFile); });
    SplitSectionTotal->setFocus();
    QDialog::showEvent(event);
}

void TSplitWizardForm::Refresh()
{
    const SplitWizardFields& fields = m_model.Fields();
    ShowText(SplitSectionTotal, fields.Total);
    ShowText(SplitSectionLength, fields.Length);
    ShowText(SplitSectionSize, fields.Size);

    const int method = m_model.Method();
    const std::tuple<QRadioButton*, QLineEdit*, QLabel*> rows[] = {
        {SplitRadio1, SplitSectionTotal, Gui_Label2},
        {SplitRadio2, SplitSectionLength, Gui_Label3},
        {SplitRadio3, SplitSectionSize, Gui_Label4}};
    // Methods count from 1 and rows from 0: method 2 is rows[1], with SplitRadio2,
    // SplitSectionLength and Gui_Label3.
    for (int m = 1; m <= 3; ++m) {
        const auto& [radio, field, label] = rows[m - 1];
        // Going from method 1 to 2, Qt ignores the attempt to uncheck the first button, as the
        // checked one of an exclusive group cannot be cleared directly; checking the second then
        // clears it. The blocker keeps the button being set from signalling.
        if (radio->isChecked() != (method == m)) {
            const QSignalBlocker block(radio);
            radio->setChecked(method == m);
        }
        field->setEnabled(m_model.FieldEnabled(m));
        label->setEnabled(m_model.FieldEnabled(m));
    }

    if (m_lengthPresets != m_model.LengthPresetsEnabled() ||
        m_sizePresets != m_model.SizePresetsEnabled()) {
        // Stored before the signal goes out, so that a slot which leads back to Refresh finds no
        // difference and does not emit again. Both start as true, so the first Refresh emits only
        // if the model says otherwise.
        m_lengthPresets = m_model.LengthPresetsEnabled();
        m_sizePresets = m_model.SizePresetsEnabled();
        emit PresetsChanged();
    }
}

} // namespace mevrada
