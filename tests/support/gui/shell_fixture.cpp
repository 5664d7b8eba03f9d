/*
 * Runs the real start-up inside a test, with dialogs, settings and files under the test's control.
 * Start passes the fixture's scripted dialogs, a settings path in Temp and a termination counter
 * to StartUp, and Finish closes the resulting window. Values written with SetSetting must be in
 * place before Start, and those the program saves on closing can be read after Finish. The file
 * helpers build small streams in Temp, which tests feed in through the File menu or as synthetic
 * drag events.
 */
#include "shell_fixture.h"

#include "shell/mevrada_application.h"
#include "shell/program.h"

#include <QAction>
#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QSettings>
#include <QTreeWidget>

namespace mevrada::test {

namespace {

FrameSpec Mpeg2Spec()
{
    FrameSpec spec;
    spec.VersionCode = 2;
    spec.BitrateIndex = 8;    // 64 kbit/s
    spec.SampleRateIndex = 0; // 22050 Hz
    return spec;
}

} // namespace

TMevradaForm& ShellTest::Start(const QString& helpFolder)
{
    ShellOptions options;
    options.SettingsFile = SettingsFile();
    options.HelpFolder = helpFolder.isEmpty() ? Path("no-help-here") : helpFolder;
    options.Dialogs = &Dialogs;
    options.SplashMilliseconds = 0;
    options.Terminate = [this] { ++Terminations; };
    // The test executable must have created a MevradaApplication, because the cast result is
    // dereferenced unchecked.
    Form =
        StartUp(*qobject_cast<MevradaApplication*>(QCoreApplication::instance()), options, State);
    Form->show();
    return *Form;
}

void ShellTest::Finish()
{
    // A test may call Finish itself to look at the saved settings; the call from TearDown then
    // finds no form and does nothing.
    if (Form) {
        Form->close();
        Form.reset();
    }
}

void ShellTest::TearDown()
{
    Finish();
}

QString ShellTest::SettingsFile() const
{
    return Path("settings.ini");
}

void ShellTest::SetSetting(const QString& key, const QVariant& value) const
{
    // The local QSettings writes its pending changes when it is destroyed, so the value is in the
    // file on return.
    QSettings settings(SettingsFile(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("Form Settings/") + key, value);
}

QVariant ShellTest::Setting(const QString& key) const
{
    QSettings settings(SettingsFile(), QSettings::IniFormat);
    return settings.value(QStringLiteral("Form Settings/") + key);
}

QString ShellTest::Mpeg1File(const std::string& name, int frames) const
{
    StreamBuilder stream;
    stream.Frames(FrameSpec{}, frames);
    stream.WriteTo(Temp.File(name));
    return Path(name);
}

QString ShellTest::Mpeg2File(const std::string& name, int frames) const
{
    StreamBuilder stream;
    stream.Frames(Mpeg2Spec(), frames);
    stream.WriteTo(Temp.File(name));
    return Path(name);
}

QString ShellTest::JunkFile(const std::string& name) const
{
    // A frame header starts with 0xFF, which this filler never contains.
    WriteFile(Temp.File(name), std::vector<uint8_t>(3000, 0x41));
    return Path(name);
}

QString ShellTest::Path(const std::string& name) const
{
    return QString::fromStdString(Temp.File(name).string());
}

QString ShellTest::Fixture(const std::string& name)
{
    return QString::fromStdString(FixturePath(name).string());
}

void ShellTest::AddThroughDialog(const QStringList& files)
{
    // Queued before the trigger, since OpenFiles takes the front answer and returns an empty list
    // when there is none.
    Dialogs.FileAnswers.push_back(files);
    Child<QAction>(*Form, "FileOpenMenu")->trigger();
}

QString ShellTest::AddFile(const QString& file)
{
    const auto before = Dialogs.Messages.size();
    AddThroughDialog({file});
    // Comparing counts keeps an older message from being returned; if the count goes from 2 to 4,
    // the result is the fourth.
    return Dialogs.Messages.size() > before ? Dialogs.Messages.back() : QString();
}

void ShellTest::DropFiles(QWidget* target, const QStringList& files)
{
    QList<QUrl> urls;
    for (const QString& file : files)
        urls << QUrl::fromLocalFile(file);
    DropUrls(target, urls);
}

void ShellTest::DropUrls(QWidget* target, const QList<QUrl>& urls)
{
    QMimeData mime;
    mime.setUrls(urls);
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    // A failed ASSERT leaves only this function, so the calling test carries on without the drop.
    ASSERT_TRUE(enter.isAccepted()) << "the widget refused the drag";
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    ASSERT_TRUE(drop.isAccepted());
    QCoreApplication::processEvents();
}

QStringList ShellTest::Column(const QTreeWidget* list, int column)
{
    QStringList texts;
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        texts << list->topLevelItem(row)->text(column);
    return texts;
}

} // namespace mevrada::test
