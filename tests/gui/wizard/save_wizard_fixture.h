#pragma once
// Helpers of the save wizard's tests: the wizard opened for a request with a script running
// while it is up, its pages and buttons, and analysed fixture files.

#include "shell_fixture.h"

#include "analysis/analyser.h"
#include "gui/wizard/save_wizard_form.h"

#include <QApplication>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace mevrada::test {

inline const char* const PageNames[] = {"SplitFilePanel1", "SplitTagPanel1", "SplitNormPanel1",
                                        "JoinTagPanel1",   "JoinNormPanel1", "BatchSectionPanel1",
                                        "FinalPanel1"};

class SaveWizardTest : public ShellTest
{
public:
    TSaveWizardForm* Wizard() const { return Form->Windows().SaveWizardForm; }
    QPushButton* Button(const char* name) const { return Child<QPushButton>(*Wizard(), name); }
    QLabel* Label(const char* name) const { return Child<QLabel>(*Wizard(), name); }
    QLineEdit* Edit(const char* name) const { return Child<QLineEdit>(*Wizard(), name); }
    QCheckBox* Check(const char* name) const { return Child<QCheckBox>(*Wizard(), name); }
    QRadioButton* Radio(const char* name) const { return Child<QRadioButton>(*Wizard(), name); }
    QComboBox* Combo(const char* name) const { return Child<QComboBox>(*Wizard(), name); }

    // The object names of the visible pages (exactly one while the wizard is up).
    QStringList VisiblePages() const
    {
        QStringList visible;
        for (const char* name : PageNames)
            if (Child<QWidget>(*Wizard(), name)->isVisible())
                visible << QString::fromLatin1(name);
        return visible;
    }

    // Opens the wizard for `request` and runs `inside` while it is up; a wizard still open
    // afterwards is closed (a run cancelled first), so a failing case cannot hang the test.
    int RunWizard(const SaveRequest& request, const std::function<void(TSaveWizardForm&)>& inside)
    {
        TSaveWizardForm* wizard = Wizard();
        bool ran = false;
        QTimer::singleShot(0, wizard, [&] {
            ran = true;
            EXPECT_TRUE(wizard->isVisible());
            EXPECT_TRUE(wizard->isModal());
            inside(*wizard);
            if (wizard->isVisible() && !wizard->JobRunning())
                wizard->done(QDialog::Rejected);
        });
        const int result = wizard->Open(request);
        EXPECT_TRUE(ran);
        EXPECT_FALSE(wizard->isVisible());
        return result;
    }

    // With MEVRADA_SCREENSHOT_DIR set, the screen as it is now saved there as NAME.png (run under
    // a real display with a window manager to see the window's frame too).
    void Snapshot(const QString& name) const
    {
        const QByteArray folder = qgetenv("MEVRADA_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        // Only for the pictures: the window mapped and painted by the display server first.
        Wizard()->raise();
        (void)QTest::qWaitForWindowExposed(Wizard());
        QTest::qWait(200);
        Wizard()->screen()->grabWindow(0).save(QString::fromUtf8(folder) + QLatin1Char('/') + name +
                                               QStringLiteral(".png"));
    }

    // Presses Next until the final page shows "&Start".
    void NextToFinal() const
    {
        for (int i = 0; i < 6 && Button("Wizard_Next")->text() != "&Start"; ++i)
            QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
        ASSERT_EQ(Button("Wizard_Next")->text(), "&Start");
    }

    // The analysed stream of `path`; fails the test when it is not MPEG audio.
    static MPEGData Analysed(const QString& path)
    {
        AnalysisFile file;
        MPEGData data;
        EXPECT_EQ(AnalyseFile(file, Bytes(path), data), ValidMpegFile) << Bytes(path);
        return data;
    }

    static void Type(QLineEdit* field, const QString& keys)
    {
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, keys);
    }
};

} // namespace mevrada::test
