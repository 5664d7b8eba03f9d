// The Visual Editor's menus and Edit actions: the popup menus and their presets, undo and redo,
// moving the selected marker, the split wizard.
#include "gui/editor/visual_editor_view.h"

#include "gui/centre_over_main.h"
#include "gui/editor/split_wizard_form.h"
#include "gui/guard.h"
#include "gui/widgets.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

namespace mevrada {

namespace {

QAction* AddItem(QMenu* menu, const char* name, const QString& caption)
{
    return Named(menu->addAction(caption), name);
}

// The submenu and the action that opens it are separate objects, so each gets its own name:
// "AutoSectionLength2" for the menu, "AutoSectionLength2Action" for its entry in the parent menu.
QMenu* AddSubmenu(QMenu* menu, const char* name, const QString& caption)
{
    QMenu* sub = Named(menu->addMenu(caption), name);
    sub->menuAction()->setObjectName(QString::fromLatin1(name) + QStringLiteral("Action"));
    return sub;
}

// The items of a preset submenu from the editor's table. An item is named after its caption's
// letters and digits: "30 mins (Tape)" is N30minsTape<suffix>.
template <std::size_t N>
void AddPresetItems(QMenu* menu, const std::array<SectionPreset, N>& presets, const char* suffix)
{
    // Items go in strictly in table order with nothing between them. Connect hands an item's
    // position in the submenu to ApplyPreset as the table index, so a separator or extra item here
    // would shift each preset after it.
    for (const SectionPreset& preset : presets) {
        const QString caption =
            QString::fromUtf8(preset.Caption.data(), static_cast<qsizetype>(preset.Caption.size()));
        QString name = QStringLiteral("N");
        for (const QChar c : caption) {
            // Spaces and punctuation are dropped, so two captions that differ only in those would
            // end up with the same object name.
            if (c.isLetterOrNumber())
                name += c;
        }
        menu->addAction(caption)->setObjectName(name + QString::fromLatin1(suffix));
    }
}

} // namespace

// Runs before BuildEditActions, which appends to PopupMenu1 and gives DeleteMarker1 its key, and
// before Connect, which walks the filled preset submenus. The menus are children of owner and are
// destroyed with it.
void VisualEditorView::BuildMenus(QWidget* owner)
{
    // The display's popup menu.
    PopupMenu1 = Named(new QMenu(owner), "PopupMenu1");
    AddMarker1 = AddItem(PopupMenu1, "AddMarker1", tr("&Add Marker"));
    ResetMarkers1 = AddItem(PopupMenu1, "ResetMarkers1", tr("&Reset Markers"));
    MarkersatPauses1 = AddItem(PopupMenu1, "MarkersatPauses1", tr("Markers at &Pauses..."));
    PopupMenu1->addSeparator();
    ExportasMP31 = AddItem(PopupMenu1, "ExportasMP31", tr("Export as &MP3..."));
    S1 = AddItem(PopupMenu1, "S1", tr("&Split Wizard..."));
    PopupMenu1->addSeparator();
    AutoSectionLength2 = AddSubmenu(PopupMenu1, "AutoSectionLength2", tr("Auto Section &Length"));
    AutoSectionSize2 = AddSubmenu(PopupMenu1, "AutoSectionSize2", tr("Auto Section &Size"));

    // The selected marker's popup menu.
    PopupMenu2 = Named(new QMenu(owner), "PopupMenu2");
    DeleteMarker1 = AddItem(PopupMenu2, "DeleteMarker1", tr("&Delete Marker"));
    PopupMenu2->addSeparator();
    Play3SecsBefore1 = AddItem(PopupMenu2, "Play3SecsBefore1", tr("Play 3 Secs &Before"));
    Play3SecsAfter1 = AddItem(PopupMenu2, "Play3SecsAfter1", tr("Play 3 Secs &After"));

    // The popup of the section length and size fields (and of the split wizard's fields).
    PopupMenu3 = Named(new QMenu(owner), "PopupMenu3");
    // Unlike the pair ending in 2, these two submenus also serve the split wizard, whose
    // PresetsChanged signal switches them on and off to suit its own fields.
    AutoSectionLength1 = AddSubmenu(PopupMenu3, "AutoSectionLength1", tr("Auto Section &Length"));
    AutoSectionSize1 = AddSubmenu(PopupMenu3, "AutoSectionSize1", tr("Auto Section &Size"));
    PopupMenu3->addSeparator();
    SplitWizard1 = AddItem(PopupMenu3, "SplitWizard1", tr("Split &Wizard..."));

    // The suffix repeats the digit of the submenu, which keeps the names of the two copies apart:
    // N30minsTape1 and N30minsTape2.
    for (const auto& [menu, suffix] :
         {std::pair{AutoSectionLength1, "1"}, std::pair{AutoSectionLength2, "2"}})
        AddPresetItems(menu, LengthPresets, suffix);
    for (const auto& [menu, suffix] :
         {std::pair{AutoSectionSize1, "1"}, std::pair{AutoSectionSize2, "2"}})
        AddPresetItems(menu, SizePresets, suffix);
}

// Needs the menus from BuildMenus. The actions belong to the view; the window only lists them.
void VisualEditorView::BuildEditActions(QWidget* window)
{
    const auto item = [this, window](const char* name, const QString& caption,
                                     const QKeySequence& keys) {
        auto* action = new QAction(caption, this);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        // A shortcut works only while its action is attached to a widget. Attaching it to the
        // window lets the keys act without a menu being open.
        window->addAction(action);
        return action;
    };
    Undo1 = item("Undo1", tr("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    Redo1 = item("Redo1", tr("&Redo"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    FirstMarker1 = item("FirstMarker1", tr("Select &First Marker"), QKeySequence(Qt::Key_Home));
    LastMarker1 = item("LastMarker1", tr("Select &Last Marker"), QKeySequence(Qt::Key_End));
    NudgeLeft1 = item("NudgeLeft1", tr("Marker One Frame Le&ft"), QKeySequence(Qt::Key_Left));
    NudgeRight1 = item("NudgeRight1", tr("Marker One Frame Ri&ght"), QKeySequence(Qt::Key_Right));
    NudgeLeftFar1 =
        item("NudgeLeftFar1", tr("Marker Ten Frames Left"), QKeySequence(Qt::SHIFT | Qt::Key_Left));
    NudgeRightFar1 = item("NudgeRightFar1", tr("Marker Ten Frames Right"),
                          QKeySequence(Qt::SHIFT | Qt::Key_Right));
    PlayStop1 = item("PlayStop1", tr("&Play / Stop"), QKeySequence(Qt::Key_Space));
    PlaySection1 =
        item("PlaySection1", tr("Play Se&ction"), QKeySequence(Qt::SHIFT | Qt::Key_Space));
    PopupMenu1->addSeparator();
    // The same action object stands in the menu and behind the key, so enabling or disabling it
    // once covers both.
    PopupMenu1->addAction(PlayStop1);
    PopupMenu1->addAction(PlaySection1);
    ZoomIn1 = item("ZoomIn1", tr("Zoom &In"), QKeySequence(Qt::Key_Plus));
    // Replaces the single key set by item. On many keyboards plus is the shifted equals key, so
    // accepting both lets the user zoom in without Shift.
    ZoomIn1->setShortcuts({QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal)});
    ZoomOut1 = item("ZoomOut1", tr("Zoom &Out"), QKeySequence(Qt::Key_Minus));
    ZoomToSelection1 = item("ZoomToSelection1", tr("Zoom to &Selection"), QKeySequence());
    WholeFile1 = item("WholeFile1", tr("&Whole File"), QKeySequence());
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(ZoomToSelection1);
    PopupMenu1->addAction(WholeFile1);
    // The marker menu's Delete takes the Delete key everywhere in the window.
    DeleteMarker1->setShortcut(QKeySequence(Qt::Key_Delete));
    DeleteMarker1->setShortcutContext(Qt::WindowShortcut);
    // DeleteMarker1 lives in PopupMenu2; without this its key would not work while that popup is
    // closed.
    window->addAction(DeleteMarker1);
}

QList<QAction*> VisualEditorView::EditActions() const
{
    // The null entries divide the groups, so a caller has to test each pointer before using it.
    return {Undo1,      Redo1,       nullptr,       FirstMarker1,   LastMarker1, nullptr,
            NudgeLeft1, NudgeRight1, NudgeLeftFar1, NudgeRightFar1, nullptr,     DeleteMarker1};
}

void VisualEditorView::Undo()
{
    // Open and PlayPreview set m_busy without updating the actions at that moment, so an enabled
    // Undo can still be triggered while they process events. The test here keeps the markers from
    // changing under them.
    if (!m_active || m_busy)
        return;
    Guarded([&] { m_state.History.Undo(m_state.Editor); });
    Refresh();
}

void VisualEditorView::Redo()
{
    if (!m_active || m_busy)
        return;
    Guarded([&] { m_state.History.Redo(m_state.Editor); });
    Refresh();
}

// direction is -1 for left and 1 for right. Zoomed in, far with -1 asks for a move of -10 frames.
void VisualEditorView::NudgeMarker(int direction, bool far)
{
    if (!m_active)
        return;
    EditorModel& editor = m_state.Editor;
    // Has to come before Sync, which records the change under the pending name and then clears it;
    // with no name the step would be called "Marker Change".
    Name(tr("Move Marker"));
    Guarded([&] {
        // Ten frames; on the whole file one pixel, the finest step the pointer has there.
        if (far && IsWholeFile(editor.Mapping()))
            editor.NudgeSelectedMarkerByPixel(direction);
        else
            editor.NudgeSelectedMarker(far ? 10 * direction : direction);
        // Zoomed in, the display follows the marker.
        if (editor.SelectedMarker() >= 1) {
            // The position is read after the nudge, so the view is fitted to where the marker now
            // stands. Markers count from 1, and a lower number means none is selected.
            const DisplayMapping shown =
                ScrolledToShow(editor.Mapping(), editor.Position(editor.SelectedMarker()));
            if (shown != editor.Mapping())
                SetMapping(shown);
        }
    });
    Sync();
}

void VisualEditorView::SelectEndMarker(bool last)
{
    EditorModel& editor = m_state.Editor;
    if (!m_active || !editor.FileOpen())
        return;
    // Marker numbers start at 1, so the count is also the number of the last one: with five
    // markers, End chooses 5 and Home chooses 1.
    Guarded([&] { editor.ChooseMarkerItem(last ? editor.MarkerCount() : 1); });
    Sync();
}

// Works everything out from the current state, so it can be called again at any time. SetActive
// calls it directly because Sync skips the controls while the view is inactive.
void VisualEditorView::ApplyHistoryState()
{
    const EditHistory& history = m_state.History;
    // The shortcuts belong to the whole window, so they must be off while the view's panels are
    // hidden.
    const bool on = m_active && m_state.Editor.FileOpen() && !m_busy;
    Undo1->setEnabled(on && history.CanUndo());
    Redo1->setEnabled(on && history.CanRedo());
    // The caption follows the history alone, so it can name a step while the action is disabled.
    // Sync strips "&" from step names, which leaves the one before "Undo" as the only mnemonic.
    Undo1->setText(history.CanUndo()
                       ? tr("&Undo %1").arg(QString::fromStdString(history.UndoName()))
                       : tr("&Undo"));
    Redo1->setText(history.CanRedo()
                       ? tr("&Redo %1").arg(QString::fromStdString(history.RedoName()))
                       : tr("&Redo"));
    const EditorControls controls = m_state.Editor.Controls();
    for (QAction* keys : {FirstMarker1, LastMarker1})
        keys->setEnabled(on);
    for (QAction* keys : {NudgeLeft1, NudgeRight1, NudgeLeftFar1, NudgeRightFar1})
        keys->setEnabled(on && controls.RangePos);
    const DisplayMapping& view = m_state.Editor.Mapping();
    // Zooming in raises Span until it reaches MaxSpan for this file and display width; zooming out
    // ends at the whole file.
    ZoomIn1->setEnabled(on && view.Span < MaxSpan(view.FrameCount, view.Visible));
    ZoomOut1->setEnabled(on && !IsWholeFile(view));
    WholeFile1->setEnabled(on && !IsWholeFile(view));
    ZoomToSelection1->setEnabled(on && controls.SectionCommands);
    // Without an audio device nothing can play (the user was told once).
    PlayStop1->setEnabled(on && !m_noSoundDevice);
    PlaySection1->setEnabled(on && !m_noSoundDevice && controls.SectionCommands);
}

void VisualEditorView::OpenSplitWizard()
{
    if (m_wizard == nullptr || m_wizard->IsOpen() || !m_state.Editor.FileOpen())
        return;
    // The wizard's fields take PopupMenu3 as their menu, where it cannot open itself again.
    SplitWizard1->setVisible(false);
    CentreOverMain(VisualPanel1->window(), m_wizard);
    Name(tr("Split Wizard"));
    // What follows relies on Open returning only after the wizard has closed. Otherwise the menu
    // item would come back, and the preset submenus would be reset, while the wizard still uses
    // them.
    m_wizard->Open();
    SplitWizard1->setVisible(true);
    // The wizard may have left either submenu disabled for its own fields, so both are switched on
    // before the editor decides again.
    AutoSectionLength1->menuAction()->setEnabled(true);
    AutoSectionSize1->menuAction()->setEnabled(true);
    // The new markers, and the editor's own rule for the preset menus once more.
    Sync();
}

void VisualEditorView::ApplyPreset(bool length, std::size_t index)
{
    // While the split wizard is open its fields take the presets instead of the section's.
    if (m_wizard != nullptr && m_wizard->IsOpen()) {
        if (length)
            m_wizard->ApplyLengthPreset(index);
        else
            m_wizard->ApplySizePreset(index);
        // Leaves before Name and Sync, so the pending name "Split Wizard" is not replaced by that
        // of a preset.
        return;
    }
    Name(length ? tr("Auto Section Length") : tr("Auto Section Size"));
    Guarded([&] {
        if (length)
            m_state.Editor.ApplyLengthPreset(index);
        else
            m_state.Editor.ApplySizePreset(index);
    });
    Sync();
}

} // namespace mevrada
