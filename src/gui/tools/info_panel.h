#pragma once
// The information column at the right of the main window: the MPEG description ("MP3
// Information") with the loudness when it is known, and the ID3 v1 tag ("View ID3 v1 Tag") with
// the ID3 v2 texts beside it, of the file in focus.

#include "analysis/mpeg_data.h"
#include "gui/widgets.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class QComboBox;
class QLineEdit;

namespace mevrada {

class InfoPanel : public GradientPanel
{
    Q_OBJECT
public:
    // upperTop and lowerTop are the sections' tops inside the panel, as the work area's panels
    // stand; sectionHeight their expanded height.
    InfoPanel(int upperTop, int lowerTop, int sectionHeight, QWidget* parent);

    // Shows one record: "None" everywhere for a record without a file (FileSize 0).
    void ShowFileInfo(const MPEGData& data);

    // The genre box only displays: a choice of the user is put back at once, to the empty entry,
    // or to the genre of the record that genreOwner returns (nullptr: none).
    void SetGenreOwner(std::function<const MPEGData*()> genreOwner);

    // The panel's width and the section's height that show the MPEG section (or the tag section)
    // whole in the current font.
    QSize SectionMinimum(bool mpeg) const;
    // Moves the sections to new tops and gives them new expanded heights (both expanded).
    void PlaceSections(int upperTop, int lowerTop, int mpegHeight, int id3Height);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ID3GenreChange();
    void PlaceSections();
    void ShowLoudness(const MPEGData& data, const std::vector<std::uint8_t>& leadingTag);

    CollapsiblePanel* m_mpegPanel;
    CollapsiblePanel* m_id3Panel;
    std::array<QLabel*, 9> m_values{};
    std::array<QLineEdit*, 5> m_tagTexts{};
    // Beside them, the file's ID3 v2 texts (what players show): title, artist, album, year,
    // comment and genre; shown only for a file that has some.
    std::array<QLineEdit*, 6> m_tagV2Texts{};
    // "ID3v1" and "ID3v2.3" above the two columns, shown with the ID3 v2 texts.
    std::array<QLabel*, 2> m_columnHeadings{};
    // The file's loudness below the nine pairs, when it is known.
    QLabel* m_loudnessLabel = nullptr;
    QLabel* m_loudness = nullptr;
    QComboBox* m_genre;
    std::function<const MPEGData*()> m_genreOwner;
    int m_upperTop;
    int m_lowerTop;
};

} // namespace mevrada
