#pragma once
// Playing a stretch of the open file to the audio device: the Visual Editor's Play and Play
// Section, with a play head. A Player decodes frames first .. end - 1 on its own thread and writes
// them through libout123 to the default device (or the driver MEVRADA_AUDIO_DRIVER names); the
// owner polls where the samples written so far have reached.

#include <cstdint>
#include <memory>
#include <string>

#include "analysis/mpeg_data.h"

namespace mevrada {

class Player;

class FramePlayback
{
public:
    FramePlayback();
    // Stops a play still going and closes the device.
    ~FramePlayback();
    FramePlayback(const FramePlayback&) = delete;
    FramePlayback& operator=(const FramePlayback&) = delete;

    // Plays frames first .. end - 1 of `data`'s file (clamped to the file), stopping one that
    // plays. False when it could not start: Error says why, NoSoundDevice when the audio device
    // did not open. Never throws.
    bool Start(const MPEGData& data, std::int64_t first, std::int64_t end);
    // Ends the play (the head stays where it was).
    void Stop();
    // Samples are still being written to the device.
    bool Playing() const;
    // The frame the samples written so far have reached: first + samples written / samples per
    // frame, end when the play has ended at its end.
    std::int64_t HeadFrame() const;
    std::int64_t FirstFrame() const { return m_first; }
    std::int64_t EndFrame() const { return m_end; }
    const std::string& Error() const { return m_error; }
    bool NoSoundDevice() const { return m_noDevice; }
    // Once the play has ended: closes the device; what ended it early ("" when nothing did).
    std::string Finish();

private:
    std::unique_ptr<Player> m_player;
    std::int64_t m_first = 0, m_end = 0;
    std::int64_t m_startSample = 0;
    std::int64_t m_lastHead = 0; // where the last play's head stopped
    int m_samplesPerFrame = 1152;
    std::string m_error;
    bool m_noDevice = false;
};

} // namespace mevrada
