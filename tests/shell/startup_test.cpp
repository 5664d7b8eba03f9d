// Start-up, settings, the recent-file menu, help, links, the about box and the error report.

#include "shell/contact.h"
#include "shell_fixture.h"

#include "gui/centre_over_main.h"
#include "gui/editor/progress_form.h"
#include "gui/editor/split_wizard_form.h"
#include "gui/guard.h"
#include "gui/widgets.h"
#include "gui/wizard/save_wizard_form.h"
#include "shell/about_form.h"
#include "shell/error_form.h"
#include "shell/help_viewer.h"
#include "shell/splash_screen.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <filesystem>
#include <stdexcept>

namespace mevrada::test {
namespace {

using StartupTest = ShellTest;

// Returns one text for each of the four recent-file items, with "-" for a hidden one. The position
// in the list is therefore the number of the entry, while the digit in a caption may be a
// different one.
QStringList MenuCaptions(const TMevradaForm& form)
{
    QStringList captions;
    for (const QAction* item : Numbered<QAction>(form, "MRUFile", 4))
        captions << (item->isVisible() ? item->text() : QStringLiteral("-"));
    return captions;
}

// The state after a start without settings: the first tool is on show, and the controls and
// commands that need an open file are disabled.
TEST_F(StartupTest, StartsInTheVisualEditorWithNothingOpen)
{
    TMevradaForm& form = Start();
    EXPECT_EQ(form.CurrentTool(), VisualEditorTool);
    EXPECT_EQ(form.windowTitle(), "Mevrada");
    EXPECT_TRUE(Child<CollapsiblePanel>(form, "VisualPanel1")->isVisible());
    EXPECT_FALSE(Child<CollapsiblePanel>(form, "JoinListPanel1")->isVisible());

    for (const char* name :
         {"RangePos", "RangeSelectMarker", "Range_Add", "Range_Del", "Range_Before", "Range_After",
          "SectionSelectSection", "SectionLengthEdit", "SectionSizeEdit"}) {
        const auto* control = form.findChild<QWidget*>(QString::fromLatin1(name));
        // Stops the test with the name of the missing control, before the next line would follow a
        // null pointer.
        ASSERT_NE(control, nullptr) << name;
        EXPECT_FALSE(control->isEnabled()) << name;
    }
    for (const char* name :
         {"FileSaveMenu", "FileMP3Menu", "AddMarker1", "ResetMarkers1", "DeleteMarker1",
          "Play3SecsBefore1", "Play3SecsAfter1", "S1", "SplitWizard1", "ExportasMP31",
          "AutoSectionLength1Action", "AutoSectionSize2Action"}) {
        const auto* command = form.findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(command, nullptr) << name;
        EXPECT_FALSE(command->isEnabled()) << name;
    }

    // An empty recent-file menu between its two separators.
    const QList<QAction*> items = Child<QMenu>(form, "File1")->actions();
    const auto first = items.indexOf(Child<QAction>(form, "MRUSeparator1"));
    const auto second = items.indexOf(Child<QAction>(form, "MRUSeparator2"));
    ASSERT_GE(first, 0);
    // Exactly four actions lie between the separators, so the second one comes five places after
    // the first.
    ASSERT_EQ(second, first + 5);
    EXPECT_TRUE(Child<QAction>(form, "MRUSeparator1")->isSeparator() &&
                Child<QAction>(form, "MRUSeparator1")->isVisible());
    EXPECT_TRUE(Child<QAction>(form, "MRUSeparator2")->isSeparator() &&
                Child<QAction>(form, "MRUSeparator2")->isVisible());
    // Entry i + 1 stands at first + 1 + i, so for a separator at index 7 the entries would take 8
    // to 11. They exist from the start and are just hidden.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(items[first + 1 + i],
                  Child<QAction>(form, QStringLiteral("MRUFile%1").arg(i + 1)));
        EXPECT_FALSE(Child<QAction>(form, QStringLiteral("MRUFile%1").arg(i + 1))->isVisible());
    }
    EXPECT_EQ(Child<QLineEdit>(form, "Catalog_Dir")->text(), "None");
    EXPECT_EQ(Child<QLineEdit>(form, "Batch_Dir")->text(), "None");
}

// Checks which dialogs the main window owns, in which order they were made, and that the splash
// screen is gone once the program has started.
TEST_F(StartupTest, MakesTheOtherWindowsInOrderAndClosesTheSplash)
{
    TMevradaForm& form = Start();
    std::vector<QString> order;
    // Qt lists the children of an object in the order they were added, so for the dialogs this is
    // the order of their making. Children that are no dialogs are passed over.
    for (QObject* child : form.children()) {
        if (auto* dialog = qobject_cast<QDialog*>(child))
            order.push_back(dialog->objectName());
    }
    EXPECT_EQ(order, (std::vector<QString>{"ErrorForm", "ProgressForm", "SplitWizardForm",
                                           "SaveWizardForm", "AboutMeForm"}));
    ASSERT_NE(form.Windows().ProgressForm, nullptr);
    EXPECT_EQ(form.Windows().ProgressForm->windowTitle(), "Processing MP3...");
    EXPECT_EQ(form.Windows().ProgressForm->size(), QSize(218, 94));
    EXPECT_EQ(form.Windows().ProgressForm->cmdCancel->text(), "&Cancel");
    EXPECT_EQ(form.Windows().ErrorForm->windowTitle(), "Error Report...");
    EXPECT_EQ(form.Windows().AboutMeForm->windowTitle(), "About...");
    EXPECT_EQ(form.Windows().SplitWizardForm->windowTitle(), "Split Wizard...");
    // Hidden windows are in this list too, so the splash screen must have been destroyed and not
    // merely hidden.
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<TSplashScreen*>(window), nullptr);
}

// Needs no main window. One splash screen has a timer of a minute, which cannot fire during the
// test, the other a timer of zero.
TEST(SplashTest, ClosesOnlyAfterItsTimerFired)
{
    TSplashScreen waiting(60000);
    EXPECT_EQ(waiting.size(), QSize(402, 246));
    // Handling events is not enough to allow the closing; the time has to be over as well.
    QCoreApplication::processEvents();
    EXPECT_FALSE(waiting.CanClose());

    TSplashScreen quick(0);
    EXPECT_FALSE(quick.CanClose()); // not even a zero timer has fired before events run
    // Waits inside the event loop until an event arrives instead of spinning. The loop ends when
    // the timer event has been delivered, so a timer that never fires would hang the test here.
    while (!quick.CanClose())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    // The two screens do not share their state: the fired timer of one leaves the other waiting.
    EXPECT_FALSE(waiting.CanClose());
}

// Stored values must show in the window after the start, and the changed state of the window must
// be in the settings after it closes.
TEST_F(StartupTest, SettingsRoundTrip)
{
    const QString a = Mpeg1File("a.mp3");
    const QString b = Mpeg1File("b.mp3");
    // The settings have to be in place before Start, because the window reads them while it is set
    // up.
    SetSetting("Top", 120);
    SetSetting("Left", 140);
    SetSetting("OpenMe", QString::fromStdString(Temp.Path.string()));
    SetSetting("OpenTool", 2);
    SetSetting("MRU1", a);
    SetSetting("MRU2", b);

    TMevradaForm& form = Start();
    // Left is x and Top is y. The two stored numbers differ so that mixing them up would fail.
    EXPECT_EQ(form.pos(), QPoint(140, 120));
    EXPECT_EQ(form.LastDirectory(), QString::fromStdString(Temp.Path.string()));
    EXPECT_EQ(form.CurrentTool(), WavTool);
    EXPECT_TRUE(Child<CollapsiblePanel>(form, "WavListPanel1")->isVisible());
    EXPECT_EQ(form.RecentFiles(), (RecentList{a.toStdString(), b.toStdString(), "", ""}));

    form.SelectTool(CatalogTool);
    // New values for place and tool, so the checks below cannot pass on what was stored before the
    // start.
    form.move(30, 40);
    Finish();
    EXPECT_EQ(Setting("Top").toInt(), 40);
    EXPECT_EQ(Setting("Left").toInt(), 30);
    EXPECT_EQ(Setting("OpenTool").toInt(), 3);
    EXPECT_EQ(Setting("OpenMe").toString(), QString::fromStdString(Temp.Path.string()));
    EXPECT_EQ(Setting("MRU1").toString(), a);
    EXPECT_EQ(Setting("MRU2").toString(), b);
    // An empty entry of the recent files is left out of the settings, not written as an empty
    // text.
    EXPECT_FALSE(Setting("MRU3").isValid());
    // The save wizard's exact-cuts box is off without a setting.
    EXPECT_EQ(Setting("ExactCuts").toInt(), 0);
}

// The window's size goes with the settings: a grown window starts grown, never below its
// designed size; a stored size of the wrong type or too small is ignored.
TEST_F(StartupTest, TheWindowsSizeIsKeptInTheSettingsFile)
{
    // With nothing stored the window opens at its designed size. The size is copied here because
    // the next line ends that window.
    const QSize designed = Start().size();
    Finish();
    EXPECT_EQ(Setting("Width").toInt(), designed.width());
    EXPECT_EQ(Setting("Height").toInt(), designed.height());
    EXPECT_EQ(Setting("Maximized").toInt(), 0);

    SetSetting("Width", 1300);
    SetSetting("Height", 900);
    TMevradaForm& grown = Start();
    // A stored size is cut down to the screen it opens on. On a screen with 800 x 600 available,
    // 1300 x 900 gives 800 x 600.
    EXPECT_EQ(grown.size(), QSize(1300, 900).boundedTo(grown.screen()->availableGeometry().size()));
    EXPECT_FALSE(grown.StartMaximized());
    // What gets written is the size at closing, not the one that was read at the start.
    grown.resize(1200, 800);
    Finish();
    EXPECT_EQ(Setting("Width").toInt(), 1200);
    EXPECT_EQ(Setting("Height").toInt(), 800);

    // One width is a number but too small, the other is no number at all. The height of 100 is too
    // small in both rounds, and both must end in the designed size.
    for (const QVariant& width : {QVariant(100), QVariant(QStringLiteral("wide"))}) {
        SetSetting("Width", width);
        SetSetting("Height", 100);
        EXPECT_EQ(Start().size(), designed) << width.toString().toStdString();
        Finish();
    }
    SetSetting("Maximized", 1);
    // Asks for the stored wish to start maximized, not for the state the window is really in.
    EXPECT_TRUE(Start().StartMaximized());
    Finish();
}

// Each round stores a choice, checks that the wizard takes it over, flips it and looks for the
// flipped value in the settings. Starting from 1 and from 0 covers both directions.
TEST_F(StartupTest, ExactCutsChoiceIsKeptInTheSettingsFile)
{
    for (const int stored : {1, 0}) {
        SetSetting("ExactCuts", stored);
        TMevradaForm& form = Start();
        TSaveWizardForm* wizard = form.Windows().SaveWizardForm;
        ASSERT_NE(wizard, nullptr);
        EXPECT_EQ(wizard->ExactCuts(), stored == 1);
        // The options handed out by the wizard must agree with its box, as they carry the choice
        // to the saving.
        EXPECT_EQ(wizard->Options().Exact, stored == 1);
        wizard->SetExactCuts(stored == 0);
        Finish();
        EXPECT_EQ(Setting("ExactCuts").toInt(), stored == 0 ? 1 : 0);
    }
}

// Writes a settings file with damaged values among good ones and expects the damaged ones to be
// passed over one at a time, without losing their good neighbours.
TEST_F(StartupTest, IgnoresValuesOfTheWrongTypeAndVanishedFolders)
{
    Start();
    // The place a window takes without settings is the fallback expected below for the unreadable
    // Top.
    const QPoint designed = Form->pos();
    Form.reset(); // without closing: nothing written

    const QString valid = Mpeg1File("valid.mp3");
    const std::filesystem::path gone = Temp.File("gone");
    std::filesystem::create_directory(gone);
    {
        // The file is written as raw text to get values that a proper setting would not produce.
        // QSettings spells the space in a group name as %20 and reads an unquoted comma as a list
        // separator. The block closes the file, which puts the text on disk before the window
        // reads it.
        QFile ini(SettingsFile());
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[Form%20Settings]\nTop=abc\nLeft=12\nOpenTool=two\n");
        ini.write(("OpenMe=" + gone.string() + "\n").c_str());
        ini.write("MRU1=one, two\n"); // a list, not a text
        ini.write(("MRU2=" + valid.toStdString() + "\n").c_str());
    }
    // Removed before the start, so the settings name a folder that is no longer there.
    std::filesystem::remove(gone);

    TMevradaForm& form = Start();
    // Left and Top are judged separately: 12 is taken over although its partner "abc" is refused.
    EXPECT_EQ(form.pos(), QPoint(12, designed.y()));
    EXPECT_EQ(form.CurrentTool(), VisualEditorTool);
    EXPECT_TRUE(form.LastDirectory().isEmpty());
    // The refused first entry leaves its place empty and the second one does not move up. In the
    // menu the second item is therefore the visible one, yet its caption starts with 1.
    EXPECT_EQ(form.RecentFiles(), (RecentList{"", valid.toStdString(), "", ""}));
    EXPECT_EQ(MenuCaptions(form), (QStringList{"-", "&1 - valid.mp3", "-", "-"}));
}

// At closing, each recent file is looked at again, and an entry whose file is missing or empty
// does not overwrite what the settings hold for its place.
TEST_F(StartupTest, WritesBackOnlyRecentFilesThatStillHoldData)
{
    const QString a = Mpeg1File("a.mp3");
    const QString b = Mpeg1File("b.mp3");
    const QString opened = Mpeg1File("opened.mp3");
    const QString oldThird = Path("old-third.mp3"); // never existed
    SetSetting("MRU1", a);
    SetSetting("MRU2", b);
    SetSetting("MRU3", oldThird);

    TMevradaForm& form = Start();
    // Opening puts the file at the top and moves the others down, so b goes to place 3 and the
    // vanished file to place 4.
    form.OpenInEditor(Bytes(opened));
    ASSERT_EQ(form.RecentFiles(), (RecentList{opened.toStdString(), a.toStdString(),
                                              b.toStdString(), oldThird.toStdString()}));
    // Emptied after the start, so the check has to happen when the settings are written, not when
    // they are read.
    std::filesystem::resize_file(Temp.File("b.mp3"), 0);
    Finish();
    EXPECT_EQ(Setting("MRU1").toString(), opened);
    EXPECT_EQ(Setting("MRU2").toString(), a);
    EXPECT_EQ(Setting("MRU3").toString(), oldThird); // b is empty now: the old value stays
    // Place 4 belongs to the file that never existed. It is not written, and no older value was
    // stored there.
    EXPECT_FALSE(Setting("MRU4").isValid());
}

// Entries without usable files keep their places in the list but are hidden in the menu, and the
// visible ones are numbered without gaps.
TEST_F(StartupTest, RecentMenuHidesMissingFilesAndRenumbers)
{
    const QString a = Mpeg1File("a.mp3");
    const QString c = Mpeg1File("c.mp3");
    WriteFile(Temp.File("empty.mp3"), {});
    SetSetting("MRU1", a);
    SetSetting("MRU2", Path("missing.mp3"));
    SetSetting("MRU3", Path("empty.mp3"));
    SetSetting("MRU4", c);

    TMevradaForm& form = Start();
    // Entries 2 and 3 are hidden, so the fourth entry gets the number 2. A digit in the menu is
    // thus no index into the recent files.
    EXPECT_EQ(MenuCaptions(form), (QStringList{"&1 - a.mp3", "-", "-", "&2 - c.mp3"}));

    // The second visible item opens the entry it shows, the fourth.
    Child<QAction>(form, "MRUFile4")->trigger();
    EXPECT_EQ(State.OpenFile.FileName, c.toStdString());
    EXPECT_EQ(form.RecentFiles()[0], c.toStdString());
    // The opened file went from place 4 to the top and the rest moved down by one, which leaves
    // the missing and the empty file in places 3 and 4.
    EXPECT_EQ(MenuCaptions(form), (QStringList{"&1 - c.mp3", "&2 - a.mp3", "-", "-"}));
    EXPECT_TRUE(Dialogs.Messages.isEmpty());
}

// The limit lies between the two names: 32 characters are shown in full and 33 are shortened.
TEST_F(StartupTest, RecentCaptionsUseTheShortForm)
{
    const std::string whole = std::string(28, 'w') + ".mp3";          // 32 characters
    // Shortening keeps the first 6 characters, puts three dots and keeps the last 23, here 19
    // times x and the extension. That makes 32 characters again.
    const std::string cut = "abcdef" + std::string(23, 'x') + ".mp3"; // 33 characters
    SetSetting("MRU1", Mpeg1File(whole));
    SetSetting("MRU2", Mpeg1File(cut));
    TMevradaForm& form = Start();
    EXPECT_EQ(Child<QAction>(form, "MRUFile1")->text(), QString::fromStdString("&1 - " + whole));
    EXPECT_EQ(Child<QAction>(form, "MRUFile2")->text(),
              QString::fromStdString("&2 - abcdef..." + std::string(19, 'x') + ".mp3"));
}

// The same menu items add to a list, do nothing or open a file, depending on the tool. The tests
// share one window, so the counts and messages build up from step to step.
TEST_F(StartupTest, RecentItemsActByTool)
{
    const QString mpeg1 = Mpeg1File("one.mp3");
    const QString mpeg2 = Mpeg2File("two.mp3");
    const QString junk = JunkFile("junk.mp3");
    SetSetting("MRU1", mpeg1);
    SetSetting("MRU2", mpeg2);
    SetSetting("MRU3", junk);
    TMevradaForm& form = Start();
    // A copy from before the first click, to compare with after the three items have been used in
    // the list tool.
    const RecentList before = form.RecentFiles();

    form.SelectTool(JoinerTool);
    for (int i = 0; i < 3; ++i) // a hidden item (the fourth) never counts as enabled
        EXPECT_TRUE(Child<QAction>(form, QStringLiteral("MRUFile%1").arg(i + 1))->isEnabled());
    // The first file goes into an empty list and sets the format that later files have to match.
    Child<QAction>(form, "MRUFile1")->trigger();
    EXPECT_EQ(Child<FileListBox>(form, "JoinListBox1")->topLevelItemCount(), 1);
    EXPECT_TRUE(Dialogs.Messages.isEmpty());
    Child<QAction>(form, "MRUFile2")->trigger();
    Child<QAction>(form, "MRUFile3")->trigger();
    // Two different refusals in the order of the clicks: the second file is valid but of another
    // MPEG version, the third is no MPEG file. The count stays at 1.
    EXPECT_EQ(Dialogs.Messages, (QStringList{"You Cannot Mix MPEG Versions or Layers.",
                                             "junk.mp3: Not a Valid MPEG File."}));
    EXPECT_EQ(Child<FileListBox>(form, "JoinListBox1")->topLevelItemCount(), 1);
    EXPECT_EQ(form.RecentFiles(), before); // adding to a list leaves the recent files alone

    form.SelectTool(WavTool);
    // The file that the join list refused is accepted into the separate list of this tool.
    Child<QAction>(form, "MRUFile2")->trigger();
    EXPECT_EQ(Child<FileListBox>(form, "WavListBox1")->topLevelItemCount(), 1);

    form.SelectTool(BatchTool);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(Child<QAction>(form, QStringLiteral("MRUFile%1").arg(i + 1))->isEnabled());
    // Qt ignores a trigger of a disabled action, so neither list grows and no file is opened.
    Child<QAction>(form, "MRUFile1")->trigger(); // disabled: nothing happens in this tool
    EXPECT_EQ(Child<FileListBox>(form, "JoinListBox1")->topLevelItemCount(), 1);
    EXPECT_EQ(Child<FileListBox>(form, "WavListBox1")->topLevelItemCount(), 1);
    EXPECT_TRUE(State.OpenFile.FileName.empty());

    form.SelectTool(VisualEditorTool);
    Child<QAction>(form, "MRUFile3")->trigger();
    EXPECT_EQ(Dialogs.Messages.last(), "junk.mp3: Not a Valid MPEG File.");
    // A refused file must not be left behind as the open one.
    EXPECT_TRUE(State.OpenFile.FileName.empty());
}

// Builds a small help folder, opens its three pages from the menu and checks that the help window
// goes away with the main window.
TEST_F(StartupTest, HelpTopicsOpenPagesOfTheHelpFolderAndCloseWithTheWindow)
{
    std::filesystem::create_directory(Temp.File("help"));
    for (const char* page : {"Intro", "Tools", "Tutorials"}) {
        const std::string html = std::string("<html><head><title>") + page +
                                 "</title></head><body><p>" + page + "</p></body></html>";
        WriteFile(Temp.File("help") / (std::string(page) + ".html"),
                  std::vector<uint8_t>(html.begin(), html.end()));
    }
    // The pages are written first, and the window is then told where to find them.
    TMevradaForm& form = Start(Path("help"));
    const struct
    {
        QAction* item;
        const char* page;
    } topics[] = {{Child<QAction>(form, "Introduction1"), "Intro.html"},
                  {Child<QAction>(form, "ToolGuide1"), "Tools.html"},
                  {Child<QAction>(form, "Tutorials1"), "Tutorials.html"}};
    for (const auto& topic : topics) {
        topic.item->trigger();
        ASSERT_NE(form.Help().Window(), nullptr);
        EXPECT_TRUE(form.Help().Window()->isVisible());
        // Compares the name of the page that the browser has loaded, so a menu item wired to the
        // wrong topic fails.
        EXPECT_EQ(form.Help().Window()->Browser()->source().fileName(), topic.page);
    }
    // A page that is not in the folder is reported through the return value.
    EXPECT_FALSE(form.Help().ShowTopic(QStringLiteral("::/Missing.html")));
    form.close();
    // Closing the main window hides the help window; the object is still there and can be asked.
    EXPECT_FALSE(form.Help().Window()->isVisible());
}

TEST_F(StartupTest, HelpCommandsDoNothingWithoutHelpFolder)
{
    TMevradaForm& form = Start();
    Child<QAction>(form, "Introduction1")->trigger();
    Child<QAction>(form, "ToolGuide1")->trigger();
    // The window is not even made when there is no page to show, so the pointer stays null.
    EXPECT_EQ(form.Help().Window(), nullptr);
}

// The help folder of a program in the build tree is "help" beside it; an installed program
// finds the installed pages from its bin folder; a missing folder leaves the help commands idle.
TEST(HelpFolderTest, BesideTheProgramFirstThenTheInstalledPages)
{
    struct Case
    {
        const char* name;
        bool beside;
        bool installed;
        bool findsInstalled; // else the folder beside the program
    };
    // With both folders present the one beside the program wins. With neither, the path beside the
    // program is still returned, so a caller cannot take a returned path as proof that the folder
    // exists.
    const Case cases[] = {
        {"build tree", true, false, false},
        {"installed", false, true, true},
        {"both", true, true, false},
        {"neither", false, false, false},
    };
    for (const Case& c : cases) {
        // A fresh folder for each case, so what one case creates cannot be found by the next.
        TempDir temp;
        const std::filesystem::path bin = temp.File("prefix") / "bin";
        std::filesystem::create_directories(bin);
        const std::filesystem::path beside = bin / "help";
        // Normalizing resolves the dot parts in the text alone, without looking at the disk. That
        // matters because the paths are compared as texts and the folder does not exist in some of
        // the cases.
        const std::filesystem::path installed = (bin / MEVRADA_HELP_FROM_BINDIR).lexically_normal();
        if (c.beside)
            std::filesystem::create_directories(beside);
        if (c.installed)
            std::filesystem::create_directories(installed);
        const std::filesystem::path& wanted = c.findsInstalled ? installed : beside;
        EXPECT_EQ(FindHelpFolder(QString::fromStdString(bin.string())),
                  QString::fromStdString(wanted.string()))
            << c.name;
    }
}

// Compares the shown texts with the version the build defines, so no version number has to be kept
// up to date here.
TEST_F(StartupTest, AboutBoxAndSplashShowTheVersionOfTheBuild)
{
    TMevradaForm& form = Start();
    // Collects the texts of all labels in a window, so the checks do not depend on which label
    // carries the version.
    const auto labels = [](const QWidget& window) {
        QStringList texts;
        for (const QLabel* label : window.findChildren<QLabel*>())
            texts << label->text();
        return texts;
    };
    const QString version = QStringLiteral(MEVRADA_VERSION);
    ASSERT_FALSE(version.isEmpty());
    const QStringList about = labels(*form.Windows().AboutMeForm);
    EXPECT_TRUE(about.contains("Mevrada - Version " + version)) << about.join('|').toStdString();
    // The list is searched for whole texts, so the longer line checked above cannot satisfy this
    // one: both have to be there.
    EXPECT_TRUE(about.contains("Mevrada " + version)) << about.join('|').toStdString();
    // The version can be read straight after construction, before any event has been handled.
    const TSplashScreen splash(0);
    EXPECT_EQ(Child<QLabel>(splash, "SplashVersion")->text(), "Mevrada - Version " + version);
}

// The dialog interface records the addresses instead of opening them, in the order of the clicks:
// the menu item, the link in the about box, the one in the error report.
TEST_F(StartupTest, LinksOpenTheWebSiteAndTheSupportAddress)
{
    TMevradaForm& form = Start();
    Child<QAction>(form, "WebSite1")->trigger();
    QTest::mouseClick(form.Windows().AboutMeForm->LblWeb, Qt::LeftButton);
    QTest::mouseClick(form.Windows().ErrorForm->LblEmail, Qt::LeftButton);
    // Ends the test if a click recorded nothing, before the lines below index into the list.
    ASSERT_EQ(Dialogs.Urls.size(), 3u);
    EXPECT_EQ(Dialogs.Urls[0], QUrl(WebSiteText()));
    EXPECT_EQ(Dialogs.Urls[1], QUrl(WebSiteText()));
    EXPECT_EQ(Dialogs.Urls[2], QUrl(QStringLiteral("mailto:") + SupportEmail()));
}

// The about box is modal, so everything that concerns the open box has to happen in a timer call
// prepared beforehand.
TEST_F(StartupTest, AboutBoxIsShownCentredOverTheMainWindow)
{
    TMevradaForm& form = Start();
    bool shown = false;
    QPoint where;
    // Fires inside the event loop of the box. It notes what is on screen and then accepts the box;
    // without that the menu command below would not return.
    QTimer::singleShot(0, [&] {
        shown = form.Windows().AboutMeForm->isVisible();
        where = form.Windows().AboutMeForm->pos();
        form.Windows().AboutMeForm->accept();
    });
    Child<QAction>(form, "AboutMevrada1")->trigger();
    EXPECT_TRUE(shown);
    // Calculated from the same positions and sizes with the program's own rule, so the check holds
    // for any screen.
    EXPECT_EQ(where, CentredPosition(form.pos(), form.size(), form.Windows().AboutMeForm->size(),
                                     form.screen()->availableGeometry()));
}

// An object whose event handler fails outside any guard.
class FailingObject : public QObject
{
public:
    // Throws for the user event the test sends and leaves other events to QObject, so the failure
    // comes at a moment the test chooses.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::User)
            throw std::runtime_error("disk on fire");
        return QObject::event(event);
    }
};

// A failure that no guard catches must open the error report with its message. How the report is
// closed decides whether the program is asked to end.
TEST_F(StartupTest, UnguardedFailuresReachTheErrorReport)
{
    TMevradaForm& form = Start();
    FailingObject failing;
    // The last column is a running total over the cases, not a count for one case. OK and Escape
    // add one each, and a plain reject adds none, so the order of the rows matters.
    const struct
    {
        const char* name;
        std::function<void()> close;
        int terminations;
    } closings[] = {
        {"OK", [&] { QTest::keyClick(form.Windows().ErrorForm, Qt::Key_Return); }, 1},
        {"Escape", [&] { QTest::keyClick(form.Windows().ErrorForm, Qt::Key_Escape); }, 2},
        {"closed without OK", [&] { form.Windows().ErrorForm->reject(); }, 2},
    };
    for (const auto& closing : closings) {
        SCOPED_TRACE(closing.name);
        QString report;
        // Set up before the event is sent, because the report keeps control until it is closed.
        // The text is read first and the report is closed afterwards.
        QTimer::singleShot(0, [&] {
            report = form.Windows().ErrorForm->ErrorText->toPlainText();
            closing.close();
        });
        QEvent event(QEvent::User);
        // The exception leaves the handler within this call, and the report has been shown and
        // closed by the time it returns.
        QCoreApplication::sendEvent(&failing, &event);
        EXPECT_EQ(report, "Exception Message :\ndisk on fire");
        EXPECT_EQ(Terminations, closing.terminations);
    }
}

// An object whose event handler runs a body under the GUI's guard.
class GuardedObject : public QObject
{
public:
    // The work for the next user event; it is exchanged for each case.
    std::function<void()> Body;
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        // What the guard does not deal with itself leaves this handler as an exception, just as in
        // the class above.
        Guarded(Body);
        return true;
    }
};

// Distinguishes two kinds of failure: a file error becomes a message through the dialogs, another
// exception goes on to the error report. The last case makes sure that neither appears without a
// failure.
TEST_F(StartupTest, TheGuardShowsFileErrorsAndPassesFaultsToTheErrorReport)
{
    TMevradaForm& form = Start();
    const struct
    {
        const char* name;
        std::function<void()> body;
        QStringList messages; // shown through the dialog interface
        QString report;       // the error report's text, "" when it stays closed
    } cases[] = {
        {"a file error names the file and the reason",
         [] { throw FileError("/music/a.mp3: cannot open: Permission denied"); },
         {"/music/a.mp3: cannot open: Permission denied"},
         ""},
        {"a fault of the program",
         [] { throw std::logic_error("index past the end"); },
         {},
         "Exception Message :\nindex past the end"},
        {"nothing fails", [] {}, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The messages of the previous case would otherwise add to those of this one.
        Dialogs.Messages.clear();
        QString report;
        // Kept apart from the text, so that a report opened with an empty text would still be
        // noticed.
        bool reported = false;
        // Runs inside the report's event loop if one opens, and otherwise when the events are
        // processed below. An invisible report then means that none was needed.
        QTimer::singleShot(0, [&] {
            if (!form.Windows().ErrorForm->isVisible())
                return;
            reported = true;
            report = form.Windows().ErrorForm->ErrorText->toPlainText();
            // Rejecting closes the report so that the test can go on.
            form.Windows().ErrorForm->reject();
        });
        GuardedObject guarded;
        guarded.Body = c.body;
        QEvent event(QEvent::User);
        QCoreApplication::sendEvent(&guarded, &event);
        // Gives the timer its turn when no report has opened. It refers to variables of this round
        // and must not fire in a later one.
        QCoreApplication::processEvents();
        EXPECT_EQ(Dialogs.Messages, c.messages);
        EXPECT_EQ(reported, !c.report.isEmpty());
        EXPECT_EQ(report, c.report);
    }
}

// The modal windows have a close button but no minimise or maximise button, and a window
// manager that minimises one anyway gets it back at once: the program stays reachable.
TEST_F(StartupTest, ModalWindowsCannotBeMinimised)
{
    TMevradaForm& form = Start();
    // The rule is checked on two of the dialogs, first by their window flags and then by what
    // happens when a state is forced on them.
    for (QDialog* window : std::initializer_list<QDialog*>{form.Windows().ProgressForm,
                                                           form.Windows().SplitWizardForm}) {
        SCOPED_TRACE(window->objectName().toStdString());
        const Qt::WindowFlags flags = window->windowFlags();
        EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
        EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
        EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
        for (const Qt::WindowState state : {Qt::WindowMinimized, Qt::WindowMaximized}) {
            window->show();
            // Sets the state directly, in place of a window manager that does not respect the
            // flags.
            window->setWindowState(state);
            // The window puts itself back in response to an event, so that event has to be
            // delivered before the state is read.
            QCoreApplication::processEvents();
            // The mask leaves out other states, such as being the active window, which may well be
            // set.
            EXPECT_EQ(window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized),
                      Qt::WindowNoState);
            window->hide();
        }
    }
}

// The menu command has to take the same path as closing the window, settings included.
TEST_F(StartupTest, ExitClosesTheWindowAndWritesTheSettings)
{
    TMevradaForm& form = Start();
    form.SelectTool(BatchTool);
    Child<QAction>(form, "Exit1")->trigger();
    EXPECT_FALSE(form.isVisible());
    // The tool chosen just before leaving, stored as its number.
    EXPECT_EQ(Setting("OpenTool").toInt(), 4);
}

} // namespace
} // namespace mevrada::test

namespace mevrada::test {
namespace {

// With the four entries hidden the two separators become neighbours, and a Qt menu by default
// merges neighbouring separators into one.
TEST_F(StartupTest, BothRecentSeparatorsAreDrawnWithNoRecentFiles)
{
    TMevradaForm& form = Start();
    QMenu* menu = Child<QMenu>(form, "File1");
    // Opens the menu without waiting for a choice, unlike a modal call, so the test keeps control.
    menu->popup(form.mapToGlobal(QPoint(0, 0)));
    // The items are measured once the menu is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    // A separator that the menu collapses keeps its action but gets no room on screen.
    EXPECT_GT(menu->actionGeometry(Child<QAction>(form, "MRUSeparator1")).height(), 0);
    EXPECT_GT(menu->actionGeometry(Child<QAction>(form, "MRUSeparator2")).height(), 0);
    menu->hide();
}

// A stored place that would put the window out of reach is dropped, while one on the screen is
// used unchanged.
TEST_F(StartupTest, SavedPlaceOffEveryScreenIsNotRestored)
{
    const struct
    {
        const char* name;
        int left, top;
        bool restored;
    } cases[] = {
        {"on the screen", 140, 120, true},
        {"far right of every screen", 50000, 100, false},
        {"above every screen", 100, -4000, false},
        {"left of every screen", -3000, 100, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetSetting("Left", c.left);
        SetSetting("Top", c.top);
        TMevradaForm& form = Start();
        const QRect screen = form.screen()->availableGeometry();
        if (c.restored) {
            EXPECT_EQ(form.pos(), QPoint(c.left, c.top));
        } else {
            // The fallback place itself is left open; what counts is that the top left corner of
            // the frame can be seen.
            EXPECT_TRUE(screen.contains(form.frameGeometry().topLeft())) << form.pos().x();
        }
        // Closing writes the current place to the settings, which the next case then replaces with
        // its own before starting.
        Finish();
    }
}

// After the start the keys must go to the work area and not to one of the boxes in the information
// panel.
TEST_F(StartupTest, KeyboardFocusStartsOnTheWorkArea)
{
    TMevradaForm& form = Start();
    QApplication::setActiveWindow(&form);
    ASSERT_NE(form.focusWidget(), nullptr);
    EXPECT_EQ(form.focusWidget()->objectName(), "WorkArea");
    // The read-only tag boxes never take the focus by tabbing.
    for (QLineEdit* field : Numbered<QLineEdit>(form, "ID3Text", 5))
        EXPECT_FALSE(field->focusPolicy() & Qt::TabFocus) << field->objectName().toStdString();
}

// Uses a font half as large again as the normal one and checks titles and buttons in all the
// tools.
TEST_F(StartupTest, HeadersAndButtonsFitTheirTextInALargeFont)
{
    const QFont original = QApplication::font();
    QFont large = original;
    large.setPointSizeF(original.pointSizeF() * 1.5);
    // Set before the start, so the window lays itself out with the large font from the beginning.
    QApplication::setFont(large);
    TMevradaForm& form = Start();
    // A panel or button is measured while its tool is on show, so the tools are gone through in
    // turn and hidden controls are skipped.
    for (std::uint8_t tool = VisualEditorTool; tool <= BatchTool; ++tool) {
        form.SelectTool(tool);
        for (const CollapsiblePanel* panel : form.findChildren<CollapsiblePanel*>()) {
            if (!panel->isVisible())
                continue;
            const QFontMetrics metrics(panel->TitleFont());
            EXPECT_LE(metrics.horizontalAdvance(panel->Title()), panel->TitleRect().width())
                << panel->objectName().toStdString();
        }
        for (const QPushButton* button : form.findChildren<QPushButton*>()) {
            if (button->isVisible()) {
                // The size hint takes in the text in the current font, so a narrower button would
                // cut it.
                EXPECT_GE(button->width(), button->sizeHint().width())
                    << button->objectName().toStdString();
            }
        }
    }
    Finish();
    // The font belongs to the whole application and would carry over into the tests that follow.
    // It is put back after the window has closed.
    QApplication::setFont(original);
}

// The core asks through an interface of its own, and this adapter passes the question on to the
// dialogs of the window.
TEST_F(StartupTest, TheCoresQuestionsAreAskedThroughTheDialogs)
{
    TMevradaForm& form = Start();
    DialogQuestions questions(form.Dialogs(), &form);
    const std::string text = "This Will Overwrite Existing Files, Click OK To Continue:";
    // Both answers are tried, so an adapter that returned a fixed value would fail in one of the
    // rounds.
    for (const bool answer : {false, true}) {
        Dialogs.QuestionAnswer = answer;
        EXPECT_EQ(questions.Confirm(text), answer);
    }
    // The same text twice, unchanged: each call asks one question and adds nothing to it.
    EXPECT_EQ(Dialogs.Messages, QStringList(2, QString::fromStdString(text)));
}

} // namespace
} // namespace mevrada::test
