// The Visual Editor's playback: playing the file or a section with a moving play head, and the
// three-second previews around the selected marker.
#include "gui/editor/visual_editor_view.h"

#include "gui/dialog_provider.h"
#include "gui/editor/marker_panel.h"
#include "gui/editor/waveform_display.h"
#include "gui/widgets.h"
#include "jobs/preview.h"

#include <QCursor>
#include <QLabel>
#include <QTimer>

namespace mevrada {

bool VisualEditorView::Playing() const
{
    return m_playback && m_playback->Playing();
}

void VisualEditorView::PlayStop()
{
    if (Playing()) {
        m_playback->Stop();
        m_playTimer->stop();
        ShowPlayHead();
        return;
    }
    const EditorModel& editor = m_state.Editor;
    if (!m_active || !editor.FileOpen())
        return;
    const QPoint at = ImgMP3->mapFromGlobal(QCursor::pos());
    std::int64_t from = FirstVisibleFrame(Mapping());
    if (ImgMP3->rect().contains(at))
        from = MappedFrame(Mapping(), at.x());
    else if (editor.SelectedMarker() >= 1)
        from = editor.Position(editor.SelectedMarker());
    PlayFrames(from, editor.FrameCount());
}

void VisualEditorView::PlaySection()
{
    const EditorModel& editor = m_state.Editor;
    if (!m_active || editor.SelectedSection() < 1)
        return;
    const SectionRange range = editor.Section(editor.SelectedSection());
    PlayFrames(range.Start, range.End);
}

bool VisualEditorView::PlayFrames(std::int64_t first, std::int64_t end)
{
    if (m_noSoundDevice || m_busy || !m_state.Editor.FileOpen())
        return false;
    if (!m_playback)
        m_playback = std::make_unique<FramePlayback>();
    if (!m_playback->Start(m_state.OpenFile, first, end)) {
        qWarning("Play: %s", m_playback->Error().c_str());
        if (m_playback->NoSoundDevice()) {
            // Said once; the commands stay off from now on.
            m_noSoundDevice = true;
            ApplyHistoryState();
            m_dialogs.Information(VisualPanel1->window(),
                                  tr("No sound device could be opened, so Mevrada cannot play "
                                     "the file. Play and Play Section are turned off."));
        } else {
            RangePanel1->ShowPreviewNote(
                tr("Cannot play: %1").arg(QString::fromStdString(m_playback->Error())));
        }
        return false;
    }
    m_headFrame = m_playback->FirstFrame();
    ShowPlayHead();
    m_playTimer->start();
    return true;
}

void VisualEditorView::PlaybackTick()
{
    if (!m_playback)
        return;
    m_headFrame = m_playback->HeadFrame();
    if (!m_playback->Playing()) {
        m_playTimer->stop();
        const std::string error = m_playback->Finish();
        m_headFrame = m_playback->HeadFrame();
        if (!error.empty())
            qWarning("Play: %s", error.c_str());
    }
    // Zoomed in, the display turns the page when the head leaves it.
    const std::int64_t x = MappedPixel(Mapping(), m_headFrame);
    if (Playing() && (x < 0 || x >= Mapping().Visible))
        SetMapping(ScrolledTo(Mapping(), Mapping().Offset + x));
    ShowPlayHead();
}

void VisualEditorView::ShowPlayHead()
{
    if (m_headFrame < 0 || !m_state.Editor.FileOpen()) {
        ImgMP3->SetPlayHead(-1);
        m_playTime->hide();
        return;
    }
    const std::int64_t x = MappedPixel(Mapping(), m_headFrame);
    ImgMP3->SetPlayHead(Playing() && x >= 0 && x < Mapping().Visible ? static_cast<int>(x) : -1);
    // The real time of the stream (samples over the rate), to the hundredth.
    const FrameDuration duration = m_state.Editor.Duration();
    const std::int64_t hundredths = FramesToHundredths(m_headFrame, duration);
    m_playTime->setText(QStringLiteral("%1:%2:%3.%4")
                            .arg(hundredths / 360000, 2, 10, QLatin1Char('0'))
                            .arg(hundredths / 6000 % 60, 2, 10, QLatin1Char('0'))
                            .arg(hundredths / 100 % 60, 2, 10, QLatin1Char('0'))
                            .arg(hundredths % 100, 2, 10, QLatin1Char('0')));
    m_playTime->setVisible(m_active);
}

void VisualEditorView::PlayPreview(bool after)
{
    const EditorModel& editor = m_state.Editor;
    const std::int32_t marker = editor.SelectedMarker();
    if (m_busy || marker < 1 || m_state.OpenFile.FileSize <= 0)
        return;
    const std::int32_t frame = editor.Position(marker);
    // One sound at a time: a play still going ends for the preview.
    if (Playing()) {
        m_playback->Stop();
        m_playTimer->stop();
        ShowPlayHead();
    }
    // The buttons and menu items stay off while the preview plays; the events that keep the
    // window painted meanwhile must not start a second one.
    m_busy = true;
    RangePanel1->SetPreviewsEnabled(false);
    Play3SecsBefore1->setEnabled(false);
    Play3SecsAfter1->setEnabled(false);
    const PreviewResult result =
        mevrada::PlayPreview(m_state.File, m_state.OpenFile, frame,
                             after ? PreviewDirection::After : PreviewDirection::Before);
    m_busy = false;
    Sync();
    if (result.Error.empty())
        return;
    // The audio library's own words ("audio output pulse,alsa: cannot open: ...") mean nothing
    // to the user; they go to the program's error output for whoever looks into it.
    qWarning("Preview: %s", result.Error.c_str());
    RangePanel1->ShowPreviewNote(
        result.NoSoundDevice ? tr("No sound device could be opened")
                             : tr("No preview: %1").arg(QString::fromStdString(result.Error)));
}

} // namespace mevrada
