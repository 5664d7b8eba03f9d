#include "gui/tools/info_panel.h"

#include "analysis/id3.h"
#include "analysis/tags/taglib_adaptor.h"
#include "editor/stream_info.h"
#include "gui/art.h"
#include "gui/guard.h"
#include "jobs/loudness_measure.h"
#include "wizard/section_tags.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QVBoxLayout>

#include <algorithm>

namespace mevrada {

namespace {

constexpr int SectionLeft = 6;
// The characters the genre box keeps room for, and the height of a box's frame and margins.
constexpr int GenreBoxCharacters = 14;
constexpr int BoxFrameHeight = 6;

// The widest text each value of the MPEG section can show in `metrics`: the values of records of
// every MPEG version, layer and emphasis, with a file size of some gigabytes and a long play time.
std::array<int, 9> WidestValues(const QFontMetrics& metrics)
{
    std::array<int, 9> widest{};
    const auto measure = [&](const MPEGData& data) {
        const auto rows = StreamInfoRows(data, QLocale().groupSeparator().toStdString());
        for (std::size_t i = 0; i < rows.size(); ++i)
            widest[i] = std::max(widest[i],
                                 metrics.horizontalAdvance(QString::fromStdString(rows[i].Value)));
    };
    measure(MPEGData{});
    MPEGData data;
    data.FileSize = 9'999'999'999;
    data.FrameCount = 10'000'000;
    data.BitrateText = "448";
    for (std::uint8_t code = 0; code < 4; ++code) {
        data.VersionCode = data.LayerCode = data.Emphasis = code;
        for (data.SampleRateIndex = 0; data.SampleRateIndex < 3; ++data.SampleRateIndex)
            measure(data);
    }
    return widest;
}

} // namespace

InfoPanel::InfoPanel(int upperTop, int lowerTop, int sectionHeight, QWidget* parent)
    : GradientPanel(Colours::InfoBegin, Colours::InfoEnd, Qt::Vertical, parent),
      m_upperTop(upperTop), m_lowerTop(lowerTop)
{
    setObjectName(QStringLiteral("InfoPanel1"));

    m_mpegPanel = new CollapsiblePanel(QStringLiteral("MPEGPanel1"), tr("MP3 Information"),
                                       Picture::Information, QStringLiteral("MPEG_Up"),
                                       QStringLiteral("MPEG_Down"), sectionHeight, this);
    {
        QWidget* body = m_mpegPanel->Body();
        // One line per pair, so that a long value ("MPEG Version 2.5 Layer III") may use the
        // room its short label leaves.
        auto* rows = new QVBoxLayout(body);
        rows->setContentsMargins(8, 4, 8, 4);
        rows->setSpacing(0);
        const auto labels = StreamInfoRows(MPEGData{});
        // Each value keeps the room of its widest text, so a label never runs into its value.
        const std::array<int, 9> widest = WidestValues(QFontMetrics(font()));
        for (std::size_t i = 0; i < labels.size(); ++i) {
            auto* label = new QLabel(
                QString::fromUtf8(labels[i].Label.data(), static_cast<int>(labels[i].Label.size())),
                body);
            label->setObjectName(QStringLiteral("MPEGLbl%1").arg(i + 1));
            m_values[i] = new QLabel(tr("None"), body);
            m_values[i]->setObjectName(QStringLiteral("MPEGTxt%1").arg(i + 1));
            m_values[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_values[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
            m_values[i]->setMinimumWidth(widest[i]);
            auto* line = new QHBoxLayout;
            line->setSpacing(6);
            line->addWidget(label);
            line->addWidget(m_values[i], 1);
            rows->addLayout(line);
        }
        // Below the nine pairs, the file's loudness when it is known: measured in this session
        // (and not changed since), or the ReplayGain gain its tag holds. The row keeps its room
        // when hidden, so the section's size does not depend on the file shown.
        auto* label = new QLabel(tr("Loudness:"), body);
        label->setObjectName(QStringLiteral("LoudnessLbl"));
        m_loudness = new QLabel(body);
        m_loudness->setObjectName(QStringLiteral("LoudnessTxt"));
        m_loudness->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_loudness->setTextInteractionFlags(Qt::TextSelectableByMouse);
        for (QLabel* part : {label, m_loudness}) {
            QSizePolicy policy = part->sizePolicy();
            policy.setRetainSizeWhenHidden(true);
            part->setSizePolicy(policy);
            part->hide();
        }
        m_loudnessLabel = label;
        auto* line = new QHBoxLayout;
        line->setSpacing(6);
        line->addWidget(label);
        line->addWidget(m_loudness, 1);
        rows->addLayout(line);
    }

    m_id3Panel = new CollapsiblePanel(QStringLiteral("ID3Panel1"), tr("View ID3 v1 Tag"),
                                      Picture::Tag, QStringLiteral("ID3_Up"),
                                      QStringLiteral("ID3_Down"), sectionHeight, this);
    {
        QWidget* body = m_id3Panel->Body();
        auto* grid = new QGridLayout(body);
        grid->setContentsMargins(8, 1, 8, 1);
        grid->setHorizontalSpacing(6);
        grid->setVerticalSpacing(2);
        // Row 0 names the two columns when the ID3 v2 texts show beside the ID3 v1 fields
        // ("ID3v1", "ID3v2.3"); it keeps its height when hidden.
        for (int column = 1; column <= 2; ++column) {
            auto* heading = new QLabel(column == 1 ? QStringLiteral("ID3v1") : QString(), body);
            heading->setObjectName(column == 1 ? QStringLiteral("ID3v1Column")
                                               : QStringLiteral("ID3v2Column"));
            // The first keeps the row's height; the second would give the hidden column a width.
            QSizePolicy policy = heading->sizePolicy();
            policy.setRetainSizeWhenHidden(column == 1);
            heading->setSizePolicy(policy);
            heading->hide();
            grid->addWidget(heading, 0, column);
            m_columnHeadings[static_cast<std::size_t>(column - 1)] = heading;
        }
        for (int i = 0; i < 5; ++i) {
            m_tagTexts[i] = new QLineEdit(body);
            m_tagTexts[i]->setObjectName(QStringLiteral("ID3Text%1").arg(i + 1));
            m_tagTexts[i]->setReadOnly(true);
            // Read-only: it takes the focus only when clicked, to select and copy its text. It
            // shows the panel's own colour, not an edit's white, so it does not invite typing.
            m_tagTexts[i]->setFocusPolicy(Qt::ClickFocus);
            QPalette shown = m_tagTexts[i]->palette();
            shown.setColor(QPalette::Base, shown.color(QPalette::Window));
            m_tagTexts[i]->setPalette(shown);
            m_tagTexts[i]->setToolTip(tr("The file's ID3 v1 tag (shown only; the save wizard "
                                         "writes tags)"));
            m_tagTexts[i]->setMaxLength(i == 3 ? int(TagYearWidth) : int(TagTextWidth));
            grid->addWidget(
                new QLabel(QString::fromLatin1(TagLabels[i].data(), int(TagLabels[i].size())),
                           body),
                i + 1, 0);
            grid->addWidget(m_tagTexts[i], i + 1, 1);
        }
        m_genre = new QComboBox(body);
        m_genre->setObjectName(QStringLiteral("ID3Genre"));
        m_genre->addItem(QString());
        for (const auto name : GenreNames)
            m_genre->addItem(QString::fromLatin1(name.data(), int(name.size())));
        m_genre->setMaxVisibleItems(16);
        m_genre->setFocusPolicy(Qt::ClickFocus);
        // The box only shows the genre of the file; it takes the room the grid gives it and shows
        // a long name shortened rather than widening the panel.
        m_genre->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        m_genre->setMinimumContentsLength(GenreBoxCharacters);
        // Six boxes of the style's height do not quite fit the section at the usual font sizes;
        // each needs only its text line and its frame.
        const int boxHeight = QFontMetrics(font()).height() + BoxFrameHeight;
        for (QWidget* box :
             {static_cast<QWidget*>(m_genre), static_cast<QWidget*>(m_tagTexts[0]),
              static_cast<QWidget*>(m_tagTexts[1]), static_cast<QWidget*>(m_tagTexts[2]),
              static_cast<QWidget*>(m_tagTexts[3]), static_cast<QWidget*>(m_tagTexts[4])})
            box->setMinimumHeight(boxHeight);
        grid->addWidget(new QLabel(tr("Genre:"), body), 6, 0);
        grid->addWidget(m_genre, 6, 1);
        grid->setColumnStretch(1, 1);
        for (int i = 0; i < 6; ++i) {
            auto* text = new QLineEdit(body);
            text->setObjectName(QStringLiteral("ID3v2Text%1").arg(i + 1));
            text->setReadOnly(true);
            text->setFocusPolicy(Qt::ClickFocus);
            text->setPalette(m_tagTexts[0]->palette());
            text->setToolTip(tr("The file's ID3 v2 tag, which players show (shown only; the save "
                                "wizard writes tags)"));
            text->setMinimumHeight(boxHeight);
            text->hide();
            grid->addWidget(text, i + 1, 2);
            m_tagV2Texts[static_cast<std::size_t>(i)] = text;
        }
        grid->setColumnStretch(2, 1);
    }

    m_mpegPanel->resize(m_mpegPanel->width(), sectionHeight);
    m_id3Panel->resize(m_id3Panel->width(), sectionHeight);
    // Collapsing the MPEG section moves the tag section up by the height it gave up.
    connect(m_mpegPanel, &CollapsiblePanel::Toggled, this, [this](bool collapsed) {
        const int shift = m_mpegPanel->CollapseShift();
        m_id3Panel->move(m_id3Panel->x(), m_id3Panel->y() + (collapsed ? -shift : shift));
    });
    connect(m_genre, &QComboBox::activated, this, [this] { Guarded([&] { ID3GenreChange(); }); });
}

void InfoPanel::resizeEvent(QResizeEvent* event)
{
    GradientPanel::resizeEvent(event);
    PlaceSections();
}

void InfoPanel::PlaceSections()
{
    // The sections take the panel's width whenever it is placed.
    const int width = this->width() - 2 * SectionLeft;
    m_mpegPanel->setGeometry(SectionLeft, m_upperTop, width, m_mpegPanel->height());
    m_id3Panel->setGeometry(
        SectionLeft, m_lowerTop - (m_mpegPanel->IsCollapsed() ? m_mpegPanel->CollapseShift() : 0),
        width, m_id3Panel->height());
}

QSize InfoPanel::SectionMinimum(bool mpeg) const
{
    const QSize section = (mpeg ? m_mpegPanel : m_id3Panel)->ContentsMinimum();
    return {section.width() + 2 * SectionLeft, section.height()};
}

void InfoPanel::PlaceSections(int upperTop, int lowerTop, int mpegHeight, int id3Height)
{
    m_upperTop = upperTop;
    m_lowerTop = lowerTop;
    // A collapsed section keeps its header's height (the window may be resized meanwhile).
    if (!m_mpegPanel->IsCollapsed())
        m_mpegPanel->resize(m_mpegPanel->width(), mpegHeight);
    if (!m_id3Panel->IsCollapsed())
        m_id3Panel->resize(m_id3Panel->width(), id3Height);
    PlaceSections();
}

void InfoPanel::ShowFileInfo(const MPEGData& data)
{
    const auto rows = StreamInfoRows(data, QLocale().groupSeparator().toStdString());
    for (std::size_t i = 0; i < rows.size(); ++i)
        m_values[i]->setText(QString::fromStdString(rows[i].Value));
    const auto tags = TagDisplayTexts(data);
    for (std::size_t i = 0; i < tags.size(); ++i)
        m_tagTexts[i]->setText(QString::fromStdString(Windows1252ToUtf8(tags[i])));
    m_genre->setCurrentIndex(GenreBoxIndex(data));
    // The ID3 v2 texts, as TagLib reads the leading tag; a file that cannot be read shows none.
    std::optional<TagV2Texts> tagV2;
    std::vector<std::uint8_t> leadingTag;
    try {
        leadingTag = ReadLeadingTag(data.FileName, data);
        tagV2 = ReadTagV2(leadingTag);
    } catch (const std::exception&) {
    }
    const std::array<std::string, 6> texts =
        tagV2 ? std::array<std::string, 6>{tagV2->Title, tagV2->Artist,  tagV2->Album,
                                           tagV2->Year,  tagV2->Comment, tagV2->Genre}
              : std::array<std::string, 6>{};
    const bool any = std::any_of(texts.begin(), texts.end(),
                                 [](const std::string& text) { return !text.empty(); });
    for (std::size_t i = 0; i < texts.size(); ++i) {
        m_tagV2Texts[i]->setText(QString::fromStdString(texts[i]));
        m_tagV2Texts[i]->setCursorPosition(0);
        m_tagV2Texts[i]->setVisible(any);
    }
    m_columnHeadings[1]->setText(tagV2 ? QStringLiteral("ID3v2.%1").arg(tagV2->Version)
                                       : QString());
    for (QLabel* heading : m_columnHeadings)
        heading->setVisible(any);
    ShowLoudness(data, leadingTag);
}

void InfoPanel::ShowLoudness(const MPEGData& data, const std::vector<std::uint8_t>& leadingTag)
{
    QString text;
    if (data.FileSize > 0) {
        if (const std::optional<Loudness> known = KnownLoudness(data.FileName)) {
            text = QString::fromStdString(LufsText(*known) + ", " + TruePeakText(*known));
        } else if (const ReplayGainValues tags = ReadReplayGain(leadingTag); tags.TrackGainDb) {
            // What the tag says: a gain relative to the reference its writer used.
            text = tr("ReplayGain %1 dB").arg(QString::asprintf("%+.2f", *tags.TrackGainDb));
        }
    }
    m_loudness->setText(text);
    m_loudness->setToolTip(text.startsWith(QLatin1String("ReplayGain"))
                               ? tr("The track gain of the file's ReplayGain tag")
                               : tr("The integrated loudness and true peak measured"));
    m_loudness->setVisible(!text.isEmpty());
    m_loudnessLabel->setVisible(!text.isEmpty());
}

void InfoPanel::SetGenreOwner(std::function<const MPEGData*()> genreOwner)
{
    m_genreOwner = std::move(genreOwner);
}

void InfoPanel::ID3GenreChange()
{
    m_genre->setCurrentIndex(0);
    const MPEGData* owner = m_genreOwner ? m_genreOwner() : nullptr;
    if (owner != nullptr && owner->HasTagV1 == 1)
        m_genre->setCurrentIndex(GenreBoxIndex(*owner));
}

} // namespace mevrada
