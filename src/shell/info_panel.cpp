/*
 * Builds and fills a side panel with the data of an MP3 file: stream facts in an upper section,
 * the ID3 v1 tag in a lower one. The constructor makes the widgets once and keeps the placing of
 * the sections as a function that each resize runs again. ShowFileInfo only changes texts and the
 * genre index, so it relies on rows and tags coming in the order the constructor used. The tag is
 * for display: the boxes are read-only, and a genre the user picks is at once replaced by the one
 * of the file that the owner callback names, or by the empty entry.
 */
#include "shell/info_panel.h"

#include "analysis/id3.h"
#include "editor/stream_info.h"
#include "gui/art.h"
#include "gui/guard.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QVBoxLayout>

namespace mevrada {

namespace {
// How far the tag section moves up when the MPEG section collapses (180 -> 25 pixels high).
constexpr int CollapseShift = 155;
} // namespace

InfoPanel::InfoPanel(int upperTop, int lowerTop, int sectionHeight, QWidget* parent)
    : GradientPanel(Colours::InfoBegin, Colours::InfoEnd, Qt::Vertical, parent)
{
    setObjectName(QStringLiteral("InfoPanel1"));
    constexpr int SectionLeft = 6;
    // Measured at each call, because the panel has no final width yet while it is being built. A
    // panel 200 pixels wide gives sections of 188.
    const auto sectionWidth = [this] { return width() - 2 * SectionLeft; };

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
        // An empty MPEGData serves to get the labels. ShowFileInfo calls the same function for the
        // values, so row i there belongs to the value label made here for row i.
        const auto labels = StreamInfoRows(MPEGData{});
        for (std::size_t i = 0; i < labels.size(); ++i) {
            auto* label = new QLabel(
                QString::fromUtf8(labels[i].Label.data(), static_cast<int>(labels[i].Label.size())),
                body);
            label->setObjectName(QStringLiteral("MPEGLbl%1").arg(i + 1));
            m_values[i] = new QLabel(tr("None"), body);
            m_values[i]->setObjectName(QStringLiteral("MPEGTxt%1").arg(i + 1));
            m_values[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_values[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
            auto* line = new QHBoxLayout;
            line->setSpacing(6);
            line->addWidget(label);
            line->addWidget(m_values[i], 1);
            rows->addLayout(line);
        }
    }

    m_id3Panel = new CollapsiblePanel(QStringLiteral("ID3Panel1"), tr("View ID3 v1 Tag"),
                                      Picture::Tag, QStringLiteral("ID3_Up"),
                                      QStringLiteral("ID3_Down"), sectionHeight, this);
    {
        QWidget* body = m_id3Panel->Body();
        auto* grid = new QGridLayout(body);
        grid->setContentsMargins(8, 5, 8, 5);
        grid->setHorizontalSpacing(6);
        grid->setVerticalSpacing(3);
        for (int i = 0; i < 5; ++i) {
            m_tagTexts[i] = new QLineEdit(body);
            m_tagTexts[i]->setObjectName(QStringLiteral("ID3Text%1").arg(i + 1));
            m_tagTexts[i]->setReadOnly(true);
            // Read-only: it takes the focus only when clicked, to select and copy its text.
            m_tagTexts[i]->setFocusPolicy(Qt::ClickFocus);
            // Index 3 is the year, which has its own, different width in the tag.
            m_tagTexts[i]->setMaxLength(i == 3 ? int(TagYearWidth) : int(TagTextWidth));
            grid->addWidget(
                new QLabel(QString::fromLatin1(TagLabels[i].data(), int(TagLabels[i].size())),
                           body),
                i, 0);
            grid->addWidget(m_tagTexts[i], i, 1);
        }
        m_genre = new QComboBox(body);
        m_genre->setObjectName(QStringLiteral("ID3Genre"));
        // The empty entry takes index 0 and stands for no genre, so GenreNames[0] sits at index 1,
        // GenreNames[1] at 2, and so on.
        m_genre->addItem(QString());
        for (const auto name : GenreNames)
            m_genre->addItem(QString::fromLatin1(name.data(), int(name.size())));
        m_genre->setMaxVisibleItems(16);
        m_genre->setFocusPolicy(Qt::ClickFocus);
        grid->addWidget(new QLabel(tr("Genre:"), body), 5, 0);
        grid->addWidget(m_genre, 5, 1);
        grid->setColumnStretch(1, 1);
    }

    // The sections take the panel's width whenever it is placed.
    const auto place = [=, this] {
        m_mpegPanel->setGeometry(SectionLeft, upperTop, sectionWidth(), m_mpegPanel->height());
        m_id3Panel->setGeometry(SectionLeft,
                                lowerTop - (m_mpegPanel->IsCollapsed() ? CollapseShift : 0),
                                sectionWidth(), m_id3Panel->height());
    };
    // The heights must be set before the sections are placed, since the placing passes on whatever
    // height each section has, collapsed or not.
    m_mpegPanel->resize(m_mpegPanel->width(), sectionHeight);
    m_id3Panel->resize(m_id3Panel->width(), sectionHeight);
    m_placeSections = place;
    // Collapsing the MPEG section moves the tag section up by the height it gave up.
    connect(m_mpegPanel, &CollapsiblePanel::Toggled, this, [this](bool collapsed) {
        // Gives the same position as the next resize would: with lowerTop at 300 the tag section
        // goes to 145 on collapsing and back to 300 on opening.
        m_id3Panel->move(m_id3Panel->x(),
                         m_id3Panel->y() + (collapsed ? -CollapseShift : CollapseShift));
    });
    // QComboBox emits activated only for a choice by the user, so the index changes made in
    // ID3GenreChange do not call it again.
    connect(m_genre, &QComboBox::activated, this, [this] { Guarded([&] { ID3GenreChange(); }); });
}

void InfoPanel::resizeEvent(QResizeEvent* event)
{
    GradientPanel::resizeEvent(event);
    m_placeSections();
}

void InfoPanel::ShowFileInfo(const MPEGData& data)
{
    const auto rows = StreamInfoRows(data, QLocale().groupSeparator().toStdString());
    for (std::size_t i = 0; i < rows.size(); ++i)
        m_values[i]->setText(QString::fromStdString(rows[i].Value));
    const auto tags = TagDisplayTexts(data);
    // QString::fromStdString expects UTF-8. The tag's bytes are read as Windows-1252 first, so
    // that a byte such as 0xE9 shows as "é" and not as a replacement character.
    for (std::size_t i = 0; i < tags.size(); ++i)
        m_tagTexts[i]->setText(QString::fromStdString(Windows1252ToUtf8(tags[i])));
    m_genre->setCurrentIndex(GenreBoxIndex(data));
}

void InfoPanel::SetGenreOwner(std::function<const MPEGData*()> genreOwner)
{
    m_genreOwner = std::move(genreOwner);
}

// Undoes the user's choice. The box is emptied first and gets a genre back only when there is an
// owner file with a v1 tag; without a callback, a file or a tag it stays empty.
void InfoPanel::ID3GenreChange()
{
    m_genre->setCurrentIndex(0);
    const MPEGData* owner = m_genreOwner ? m_genreOwner() : nullptr;
    if (owner != nullptr && owner->HasTagV1 == 1)
        m_genre->setCurrentIndex(GenreBoxIndex(*owner));
}

} // namespace mevrada
