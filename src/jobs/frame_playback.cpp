/*
 * Drives one Player at a time and remembers where its head stopped. A non-null m_player marks a
 * current play: Start sets it last, once the file, the device and the decoding have started, and
 * Stop or Finish releases it. Stop first stores the head in m_lastHead, from which HeadFrame
 * answers when no player is left.
 */
#include "jobs/frame_playback.h"

#include "jobs/player.h"

#include <algorithm>
#include <exception>

namespace mevrada {

namespace {

// Small blocks: the head moves in steps of about a frame, and a Stop is heard at once.
constexpr std::size_t PlaybackBufferSize = 8192;

} // namespace

FramePlayback::FramePlayback() = default;

FramePlayback::~FramePlayback()
{
    Stop();
}

bool FramePlayback::Start(const MPEGData& data, std::int64_t first, std::int64_t end)
{
    Stop();
    m_error.clear();
    m_noDevice = false;
    m_first = std::clamp<std::int64_t>(first, 0, data.FrameCount);
    // The lower bound is m_first, so an end before the start gives an empty stretch: 50 and 20
    // become 50 and 50.
    m_end = std::clamp<std::int64_t>(end, m_first, data.FrameCount);
    m_lastHead = m_first;
    m_samplesPerFrame = std::max(1, HeaderOf(data).SamplesPerFrame());
    auto player = std::make_unique<Player>();
    try {
        player->Load();
        player->SetBufferSize(PlaybackBufferSize);
        player->Open(data.FileName, PlayerOutput::AudioDevice);
    } catch (const std::exception& e) {
        m_error = e.what();
        return false;
    }
    // A try of its own, so that a failure here, unlike one in the steps before, also sets
    // m_noDevice.
    try {
        player->InitStream();
    } catch (const std::exception& e) {
        m_error = e.what();
        m_noDevice = true;
        return false;
    }
    try {
        m_startSample = m_first * m_samplesPerFrame;
        player->PlaySamples(m_startSample, m_end * m_samplesPerFrame);
    } catch (const std::exception& e) {
        m_error = e.what();
        return false;
    }
    m_player = std::move(player);
    return true;
}

void FramePlayback::Stop()
{
    if (!m_player)
        return;
    // Read while the player still exists: after the reset HeadFrame can only repeat m_lastHead.
    m_lastHead = HeadFrame();
    try {
        m_player->Stop();
        m_player->Finish();
    } catch (const std::exception&) {
        // A device that fails while closing has nothing more to play.
    }
    m_player.reset();
}

bool FramePlayback::Playing() const
{
    return m_player &&
           (m_player->Mode() == PlayerMode::Playing || m_player->Mode() == PlayerMode::Paused);
}

std::int64_t FramePlayback::HeadFrame() const
{
    if (!m_player)
        return m_lastHead;
    // With m_first 100 and 1152 samples per frame m_startSample is 115200; SamplesDone 117504
    // leaves 2304, so the head is at frame 102.
    const std::int64_t done = m_player->SamplesDone() - m_startSample;
    return std::clamp<std::int64_t>(m_first + done / m_samplesPerFrame, m_first, m_end);
}

std::string FramePlayback::Finish()
{
    if (!m_player)
        return {};
    std::string error;
    try {
        error = m_player->Finish();
        m_lastHead = HeadFrame();
    } catch (const std::exception& e) {
        error = e.what();
    }
    m_player.reset();
    return error;
}

} // namespace mevrada
