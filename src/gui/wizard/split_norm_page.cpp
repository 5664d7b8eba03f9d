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

    // The slider and its scale beside the radio buttons: positions 0..16, 8 = no change.
    auto* scale = new QWidget(this);
    auto* scaleLayout = new QVBoxLayout(scale);
    scaleLayout->setContentsMargins(0, 0, 0, 0);
    scaleLayout->setSpacing(0);
    SplitNorm_TrackNorm = Named(new QSlider(Qt::Horizontal, scale), "SplitNorm_TrackNorm");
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
    static const char* const scaleNames[] = {"SplitNorm_lblN3", "SplitNorm_lblN2",
                                             "SplitNorm_lblN1", "SplitNorm_lblN5",
                                             "SplitNorm_lblN4"};
    static const char* const scaleTexts[] = {"-12", "-6", "0dB", "+6", "+12"};
    for (int i = 0; i < 5; ++i) {
        m_scaleLabels[i] = NewLabel(scale, scaleNames[i], QString::fromLatin1(scaleTexts[i]));
        m_scaleLabels[i]->setEnabled(false);
        if (i > 0)
            marks->addStretch();
        marks->addWidget(m_scaleLabels[i]);
    }
    scaleLayout->addLayout(marks);
    scale->setMinimumWidth(150);
    radios->addWidget(scale, 0, 1, 3, 1, Qt::AlignVCenter);
    radios->setColumnStretch(1, 1);
    layout->addLayout(radios);
    layout->addSpacing(6);
    layout->addWidget(NewLabel(this, "SplitNorm_Label2",
                               QStringLiteral("Select Fade Effects for Mevrada to apply:")));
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

    for (QRadioButton* radio : {SplitNorm_Radio1, SplitNorm_Radio2, SplitNorm_Radio3})
        connect(radio, &QRadioButton::toggled, this, [this] { SplitNormRadioClick(); });
}

void TSplitNormPage::Activate(const SaveRequest& request)
{
    TWizardPage::Activate(request);
    // No volume change, no fade.
    SplitNorm_Radio1->setChecked(true);
    SplitNorm_TrackNorm->setValue(8);
    for (QCheckBox* fade : {SplitNorm_CheckFadeIn, SplitNorm_CheckFadeOut})
        fade->setChecked(false);
    for (QLineEdit* length : {SplitNorm_FadeInLength, SplitNorm_FadeOutLength})
        length->setText(QStringLiteral("5"));
    SplitNormRadioClick();
}

void TSplitNormPage::Fill(SaveOptions& options) const
{
    SectionVolumeOptions& volume = options.SplitNorm;
    volume.Mode = SplitNorm_Radio2->isChecked()   ? Normalisation::Automatic
                  : SplitNorm_Radio3->isChecked() ? Normalisation::Fixed
                                                  : Normalisation::None;
    volume.SliderPosition = SplitNorm_TrackNorm->value();
    volume.FadeIn = {SplitNorm_CheckFadeIn->isChecked(),
                     FadeSecondsFromText(SplitNorm_FadeInLength->text().toStdString())};
    volume.FadeOut = {SplitNorm_CheckFadeOut->isChecked(),
                      FadeSecondsFromText(SplitNorm_FadeOutLength->text().toStdString())};
}

void TSplitNormPage::SplitNormRadioClick()
{
    const bool fixed = SplitNorm_Radio3->isChecked();
    SplitNorm_TrackNorm->setEnabled(fixed);
    for (QLabel* label : m_scaleLabels)
        label->setEnabled(fixed);
}

} // namespace mevrada
