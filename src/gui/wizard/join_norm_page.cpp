/*
 * Builds the wizard page for the volume and fades of a join, and writes the choices into the save
 * options. The volume is one of three radio buttons, with an album box that depends on the third;
 * the fades have a target and two rows of check box and length. Activate sets everything back to
 * no change, and Fill reads the widgets when the options are gathered. Loudness is stored apart
 * from the other join settings and only for a join request.
 */
#include "gui/wizard/join_norm_page.h"

#include "gui/widgets.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace mevrada {

TJoinNormPage::TJoinNormPage()
    : TWizardPage("JoinNormPanel1",
                  {"Select Normalisation and Fade Settings",
                   "What volume adjustments should Mevrada apply?", "::/Save5.html"})
{
    QVBoxLayout* layout = PageLayout(this);
    layout->addWidget(NewLabel(this, "JoinNorm_Label1",
                               QStringLiteral("Select the Normalisation Options for Mevrada to "
                                              "apply:")));
    // Two groups of radio buttons: the volume, and (on a panel of its own) what the fades apply to.
    auto* normPanel = new QWidget(this);
    auto* norm = new QVBoxLayout(normPanel);
    norm->setContentsMargins(16, 0, 0, 0);
    norm->setSpacing(2);
    // Radio buttons exclude each other among the children of one parent. With a shared parent for
    // both groups, choosing a fade target would clear the volume choice.
    JoinNorm_NormRadio1 = Named(new QRadioButton(QStringLiteral("No Normalisation"), normPanel),
                                "JoinNorm_NormRadio1");
    JoinNorm_NormRadio1->setChecked(true);
    JoinNorm_NormRadio2 =
        Named(new QRadioButton(QStringLiteral("Automatic Normalisation"), normPanel),
              "JoinNorm_NormRadio2");
    JoinNorm_NormRadio3 =
        Named(new QRadioButton(QStringLiteral("Normalise loudness (ReplayGain 2.0)"), normPanel),
              "JoinNorm_NormRadio3");
    JoinNorm_NormRadio3->setToolTip(
        QStringLiteral("The joined file measured as a listener hears it (EBU R128) and brought "
                       "to -18 LUFS by whole gain steps; what the steps leave goes into its "
                       "ReplayGain tags"));
    JoinNorm_Album = NewCheck(normPanel, "JoinNorm_Album", QStringLiteral("Album gain"), false);
    JoinNorm_Album->setToolTip(
        QStringLiteral("The joined file's ReplayGain album values too (one album of one file)"));
    // Agrees with the third radio button, which starts unticked; from then on the connection below
    // keeps the two in step.
    JoinNorm_Album->setEnabled(false);
    norm->addWidget(JoinNorm_NormRadio1);
    norm->addWidget(JoinNorm_NormRadio2);
    norm->addWidget(JoinNorm_NormRadio3);
    auto* album = new QHBoxLayout;
    album->setContentsMargins(20, 0, 0, 0);
    album->addWidget(JoinNorm_Album);
    norm->addLayout(album);
    // toggled carries the new state, so the album box opens when loudness is chosen and closes
    // when another button takes over. Its tick survives being disabled.
    connect(JoinNorm_NormRadio3, &QRadioButton::toggled, JoinNorm_Album, &QWidget::setEnabled);
    layout->addWidget(normPanel);
    layout->addSpacing(6);
    layout->addWidget(NewLabel(this, "JoinNorm_Label2",
                               QStringLiteral("Select Fade Effects for Mevrada to apply:")));
    auto* fadePanel = Named(new QWidget(this), "JoinNorm_FadePanel");
    auto* fadeTarget = new QVBoxLayout(fadePanel);
    fadeTarget->setContentsMargins(16, 0, 0, 0);
    fadeTarget->setSpacing(2);
    JoinNorm_FadeRadio1 =
        Named(new QRadioButton(QStringLiteral("Fade Final Joined MP3"), fadePanel),
              "JoinNorm_FadeRadio1");
    JoinNorm_FadeRadio1->setChecked(true);
    JoinNorm_FadeRadio2 =
        Named(new QRadioButton(QStringLiteral("Fade Each MP3 Before Join"), fadePanel),
              "JoinNorm_FadeRadio2");
    fadeTarget->addWidget(JoinNorm_FadeRadio1);
    fadeTarget->addWidget(JoinNorm_FadeRadio2);
    layout->addWidget(fadePanel);
    // NewFadeRows hands its widgets back through these two structs, and they are then copied to
    // the page's own members, which Activate and Fill use.
    FadeRow in{}, out{};
    QGridLayout* fades = NewFadeRows(
        this, {"JoinNorm_FadeInCheck", "JoinNorm_FadeInLength", "JoinNorm_Label3"},
        {"JoinNorm_FadeOutCheck", "JoinNorm_FadeOutLength", "JoinNorm_Label4"}, in, out);
    JoinNorm_FadeInCheck = in.Check;
    JoinNorm_FadeInLength = in.Length;
    JoinNorm_Label3 = in.Secs;
    JoinNorm_FadeOutCheck = out.Check;
    JoinNorm_FadeOutLength = out.Length;
    JoinNorm_Label4 = out.Secs;
    layout->addLayout(fades);
    layout->addStretch();
}

// Ticking the first button unticks the third, and that signal disables the album box. The album
// tick needs its own reset, since disabling a box does not clear it.
void TJoinNormPage::Activate(const SaveRequest& request)
{
    TWizardPage::Activate(request);
    // No volume change, no fade.
    JoinNorm_NormRadio1->setChecked(true);
    JoinNorm_Album->setChecked(false);
    JoinNorm_FadeRadio1->setChecked(true);
    for (QCheckBox* fade : {JoinNorm_FadeInCheck, JoinNorm_FadeOutCheck})
        fade->setChecked(false);
    for (QLineEdit* length : {JoinNorm_FadeInLength, JoinNorm_FadeOutLength})
        length->setText(QStringLiteral("5"));
}

void TJoinNormPage::Fill(SaveOptions& options) const
{
    JoinVolumeOptions& join = options.JoinNorm;
    // Written either way, so a false here replaces an earlier true.
    join.AutoNormalise = JoinNorm_NormRadio2->isChecked();
    // Loudness lies outside the join's own settings, so it is touched only when this page's choice
    // applies. For another tool, without a request or with another button chosen, the options keep
    // what they already hold; nothing here switches loudness off.
    if (JoinNorm_NormRadio3->isChecked() && Request() != nullptr &&
        Request()->Tool == SaveTool::Join) {
        options.Loudness.On = true;
        options.Loudness.Album = JoinNorm_Album->isChecked();
    }
    // Any state other than the second button ticked means the joined file as a whole is faded.
    join.FadeTarget = JoinNorm_FadeRadio2->isChecked() ? JoinFade::Each : JoinFade::Final;
    // The length is read even for an unticked fade: after Activate the pair holds false and the
    // seconds read from "5".
    join.FadeIn = {JoinNorm_FadeInCheck->isChecked(),
                   FadeSecondsFromText(JoinNorm_FadeInLength->text().toStdString())};
    join.FadeOut = {JoinNorm_FadeOutCheck->isChecked(),
                    FadeSecondsFromText(JoinNorm_FadeOutLength->text().toStdString())};
}

} // namespace mevrada
