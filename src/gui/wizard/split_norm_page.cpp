/*
 * Offers the volume change and fades for saved output and turns the choice into the SplitNorm and
 * Loudness options. The constructor builds the controls in their neutral state, Activate returns
 * them to it for a new request and shows the album box that fits the tool, and Fill reads them
 * into the options. SplitNormRadioClick works out from the current radios, fade boxes and tool
 * which controls are usable, so it has to run after a change to these. Both it and Fill ask
 * BatchMode, because the loudness choice rules out fades only there.
 */
#include "gui/wizard/split_norm_page.h"

#include "gui/widgets.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

namespace mevrada {

TSplitNormPage::TSplitNormPage()
    : TWizardPage("SplitNormPanel1",
                  {"Select Normalisation and Fade Settings",
                   "What volume adjustments should Mevrada apply?", "::/Save3.html"})
{
    QVBoxLayout* layout = PageLayout(this);
    layout->addWidget(NewLabel(this, "SplitNorm_Label1",
                               QStringLiteral("Select the Normalisation Options for Mevrada to "
                                              "apply:")));
    // The four radio buttons share this page as their parent, which is what makes Qt treat them as
    // one exclusive group; a different parent for one of them would let two be checked at once.
    SplitNorm_Radio1 =
        Named(new QRadioButton(QStringLiteral("No Normalisation"), this), "SplitNorm_Radio1");
    SplitNorm_Radio1->setChecked(true);
    SplitNorm_Radio2 = Named(new QRadioButton(QStringLiteral("Automatic Normalisation"), this),
                             "SplitNorm_Radio2");
    SplitNorm_Radio3 =
        Named(new QRadioButton(QStringLiteral("Fixed Volume Change"), this), "SplitNorm_Radio3");
    auto* radios = new QGridLayout;
    radios->setContentsMargins(16, 0, 0, 0);
    radios->setHorizontalSpacing(12);
    radios->setVerticalSpacing(2);
    radios->addWidget(SplitNorm_Radio1, 0, 0);
    radios->addWidget(SplitNorm_Radio2, 1, 0);
    radios->addWidget(SplitNorm_Radio3, 2, 0);
    SplitNorm_Radio4 =
        Named(new QRadioButton(QStringLiteral("Normalise loudness (ReplayGain 2.0)"), this),
              "SplitNorm_Radio4");
    SplitNorm_Radio4->setToolTip(
        QStringLiteral("Each file measured as a listener hears it (EBU R128) and brought to "
                       "-18 LUFS by whole gain steps; what the steps leave goes into its "
                       "ReplayGain tags, and mp3gain can undo the change"));
    // Spans both columns, so the long caption does not have to fit the first column and push the
    // slider aside.
    radios->addWidget(SplitNorm_Radio4, 3, 0, 1, 2);
    SplitNorm_AlbumPerFolder =
        NewCheck(this, "SplitNorm_AlbumPerFolder", QStringLiteral("Album per folder"), false);
    SplitNorm_AlbumPerFolder->setToolTip(
        QStringLiteral("The files of each folder are one album: one change for all of them, "
                       "so their loudness keeps its order"));
    // Starts disabled, as does the other album box, because the loudness radio that gives them a
    // meaning is not the one checked at the start.
    SplitNorm_AlbumPerFolder->setEnabled(false);
    // A split's parts as one album: every part gets the album's change.
    SplitNorm_Album = NewCheck(this, "SplitNorm_Album", QStringLiteral("Album gain"), false);
    SplitNorm_Album->setToolTip(
        QStringLiteral("The parts as one album: each gets the same change, so their loudness "
                       "keeps its order; without it each part is a track of its own"));
    SplitNorm_Album->setEnabled(false);
    auto* album = new QHBoxLayout;
    album->setContentsMargins(20, 0, 0, 0);
    album->addWidget(SplitNorm_AlbumPerFolder);
    album->addWidget(SplitNorm_Album);
    radios->addLayout(album, 4, 0, 1, 2);

    // The slider and its scale beside the radio buttons: positions 0..16, 8 = no change.
    auto* scale = new QWidget(this);
    auto* scaleLayout = new QVBoxLayout(scale);
    scaleLayout->setContentsMargins(0, 0, 0, 0);
    scaleLayout->setSpacing(0);
    SplitNorm_TrackNorm = Named(new QSlider(Qt::Horizontal, scale), "SplitNorm_TrackNorm");
    // The labels below run from -12 to +12 over 16 steps, so one step stands for 1.5 dB: position
    // 4 is -6, position 10 is +3. A tick or page step of 2 is therefore 3 dB.
    SplitNorm_TrackNorm->setRange(0, 16);
    SplitNorm_TrackNorm->setValue(8);
    SplitNorm_TrackNorm->setTickPosition(QSlider::TicksBelow);
    SplitNorm_TrackNorm->setTickInterval(2);
    SplitNorm_TrackNorm->setPageStep(2);
    SplitNorm_TrackNorm->setToolTip(QStringLiteral("Fixed Volume Slider"));
    SplitNorm_TrackNorm->setEnabled(false);
    scaleLayout->addWidget(SplitNorm_TrackNorm);
    auto* marks = new QHBoxLayout;
    marks->setContentsMargins(0, 0, 0, 0);
    // Names and texts are paired by index from left to right, and the numbers in the names do not
    // follow that order: "+6" is SplitNorm_lblN5 and "+12" is SplitNorm_lblN4.
    static const char* const scaleNames[] = {"SplitNorm_lblN3", "SplitNorm_lblN2",
                                             "SplitNorm_lblN1", "SplitNorm_lblN5",
                                             "SplitNorm_lblN4"};
    static const char* const scaleTexts[] = {"-12", "-6", "0dB", "+6", "+12"};
    for (int i = 0; i < 5; ++i) {
        m_scaleLabels[i] = NewLabel(scale, scaleNames[i], QString::fromLatin1(scaleTexts[i]));
        m_scaleLabels[i]->setEnabled(false);
        // A stretch goes between labels but not before the first, so four equal gaps spread the
        // five labels and keep the outer two at the ends of the slider.
        if (i > 0)
            marks->addStretch();
        marks->addWidget(m_scaleLabels[i]);
    }
    scaleLayout->addLayout(marks);
    scale->setMinimumWidth(150);
    // Covers rows 0 to 2 of the second column, beside the first three radio buttons; the loudness
    // radio and the album boxes stay below it.
    radios->addWidget(scale, 0, 1, 3, 1, Qt::AlignVCenter);
    radios->setColumnStretch(1, 1);
    layout->addLayout(radios);
    layout->addSpacing(6);
    layout->addWidget(NewLabel(this, "SplitNorm_Label2",
                               QStringLiteral("Select Fade Effects for Mevrada to apply:")));
    // NewFadeRows hands back the widgets of each row through these two structs, and the members
    // below take them over from there.
    FadeRow in{}, out{};
    QGridLayout* fades = NewFadeRows(
        this, {"SplitNorm_CheckFadeIn", "SplitNorm_FadeInLength", "SplitNorm_Label3"},
        {"SplitNorm_CheckFadeOut", "SplitNorm_FadeOutLength", "SplitNorm_Label4"}, in, out);
    SplitNorm_CheckFadeIn = in.Check;
    SplitNorm_FadeInLength = in.Length;
    SplitNorm_Label3 = in.Secs;
    SplitNorm_CheckFadeOut = out.Check;
    SplitNorm_FadeOutLength = out.Length;
    SplitNorm_Label4 = out.Secs;
    layout->addLayout(fades);
    layout->addStretch();

    // Connected last, so that checking the first radio above cannot run the slot while the slider,
    // labels and fade members are still unset. Changing the choice toggles two buttons and runs
    // the slot twice; it works from current states, so the repeat gives the same result.
    for (QRadioButton* radio :
         {SplitNorm_Radio1, SplitNorm_Radio2, SplitNorm_Radio3, SplitNorm_Radio4})
        connect(radio, &QRadioButton::toggled, this, [this] { SplitNormRadioClick(); });
}

void TSplitNormPage::Activate(const SaveRequest& request)
{
    // The base class gets the request before any radio changes, because a toggled signal runs
    // SplitNormRadioClick, which asks for the request through BatchMode.
    TWizardPage::Activate(request);
    // No volume change, no fade.
    SplitNorm_Radio1->setChecked(true);
    SplitNorm_TrackNorm->setValue(8);
    for (QCheckBox* fade :
         {SplitNorm_CheckFadeIn, SplitNorm_CheckFadeOut, SplitNorm_AlbumPerFolder, SplitNorm_Album})
        fade->setChecked(false);
    for (QLineEdit* length : {SplitNorm_FadeInLength, SplitNorm_FadeOutLength})
        length->setText(QStringLiteral("5"));
    // Album gain is a split's (an export writes one file); Batch Mode's albums are its folders.
    SplitNorm_AlbumPerFolder->setVisible(request.Tool == SaveTool::Batch);
    SplitNorm_Album->setVisible(request.Tool == SaveTool::Split);
    // Called outright because setChecked emits nothing when the first radio was already checked,
    // and because the fade boxes were cleared after it. Without this call the length fields could
    // keep the state of the previous request.
    SplitNormRadioClick();
}

void TSplitNormPage::Fill(SaveOptions& options) const
{
    SectionVolumeOptions& volume = options.SplitNorm;
    // The loudness radio falls through to None here, so it never combines with the automatic or
    // fixed change; it is passed on in options.Loudness instead.
    volume.Mode = SplitNorm_Radio2->isChecked()   ? Normalisation::Automatic
                  : SplitNorm_Radio3->isChecked() ? Normalisation::Fixed
                                                  : Normalisation::None;
    // Stored whatever the mode is, so the position matters only together with Fixed.
    volume.SliderPosition = SplitNorm_TrackNorm->value();
    volume.FadeIn = {SplitNorm_CheckFadeIn->isChecked(),
                     FadeSecondsFromText(SplitNorm_FadeInLength->text().toStdString())};
    volume.FadeOut = {SplitNorm_CheckFadeOut->isChecked(),
                      FadeSecondsFromText(SplitNorm_FadeOutLength->text().toStdString())};
    // Loudness changes only the volume: no fade and no other volume change beside it.
    if (SplitNorm_Radio4->isChecked()) {
        // With another radio chosen, options.Loudness is left as the caller passed it; nothing
        // here switches it off.
        options.Loudness.On = true;
        // The album boxes keep their ticks while hidden, so the tool decides which one counts: the
        // folder box for Batch Mode, the album box for a split, and false for an export. A split
        // or an export also keeps the fades read above.
        options.Loudness.Album =
            BatchMode() ? SplitNorm_AlbumPerFolder->isChecked()
                        : SplitNorm_Album->isChecked() && Request()->Tool == SaveTool::Split;
        // Batch Mode's loudness change is the files' only change.
        if (BatchMode())
            volume.FadeIn.Enabled = volume.FadeOut.Enabled = false;
    }
}

// False while there is no request, so the radio slot can run before the first Activate.
bool TSplitNormPage::BatchMode() const
{
    return Request() != nullptr && Request()->Tool == SaveTool::Batch;
}

void TSplitNormPage::SplitNormRadioClick()
{
    const bool fixed = SplitNorm_Radio3->isChecked();
    SplitNorm_TrackNorm->setEnabled(fixed);
    for (QLabel* label : m_scaleLabels)
        label->setEnabled(fixed);
    const bool loudness = SplitNorm_Radio4->isChecked();
    // Both boxes follow the loudness radio; which of them is seen was settled by Activate.
    SplitNorm_AlbumPerFolder->setEnabled(loudness);
    SplitNorm_Album->setEnabled(loudness);
    // Batch Mode's fades stay as they were, unused while the loudness is chosen.
    const bool fades = !(loudness && BatchMode());
    for (QCheckBox* fade : {SplitNorm_CheckFadeIn, SplitNorm_CheckFadeOut})
        fade->setEnabled(fades);
    // A length is usable only if fades are allowed and its own box is ticked. With loudness chosen
    // and fade-in ticked, a split leaves the length enabled, while Batch Mode greys both box and
    // length.
    SetEnabled({SplitNorm_FadeInLength, SplitNorm_Label3},
               fades && SplitNorm_CheckFadeIn->isChecked());
    SetEnabled({SplitNorm_FadeOutLength, SplitNorm_Label4},
               fades && SplitNorm_CheckFadeOut->isChecked());
}

} // namespace mevrada
