#pragma once
// The frame starts of an output that its header frame's counts and seek table are made from.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "analysis/frame_header.h"
#include "analysis/frame_index.h"
#include "analysis/frame_walk.h"
#include "base/file_error.h"
#include "jobs/job_list.h"
#include "jobs/output_file.h"

namespace mevrada {

// Where the frames written after a header frame start, for its counts and seek table: starts
// known one by one from the copies, and runs of frames a scan found back to back, whose starts
// are read from the frame headers where the seek table asks, from the nearest start the scan kept.
class OutputFrames
{
public:
    void clear()
    {
        m_parts.clear();
        m_count = 0;
        m_file.Abandon();
    }
    void push_back(std::int64_t start)
    {
        if (m_parts.empty() || m_parts.back().Index) {
            m_parts.emplace_back();
            m_parts.back().First = m_count;
        }
        m_parts.back().Starts.push_back(start);
        ++m_count;
    }
    // The frames firstFrame.. (`frames` of them) of a job's source, copied to `outputStart` from
    // the job's AudioOffset.
    void AddRun(std::int64_t outputStart, const JobStacker& job, std::int32_t firstFrame,
                std::int64_t frames)
    {
        Part part;
        part.First = m_count;
        part.Index = job.SourceFrames;
        part.Source = job.SourceFile;
        part.OutputStart = outputStart;
        part.SourceStart = job.AudioOffset;
        part.FirstFrame = firstFrame;
        m_parts.push_back(std::move(part));
        m_count += frames;
    }
    std::int64_t size() const { return m_count; }
    // The output offset of frame j, 0 <= j < size().
    std::int64_t Start(std::int64_t j) const
    {
        const auto after = std::upper_bound(
            m_parts.begin(), m_parts.end(), j,
            [](std::int64_t frame, const Part& part) { return frame < part.First; });
        const Part& part = *(after - 1);
        const std::int64_t k = j - part.First;
        if (!part.Index)
            return part.Starts[static_cast<std::size_t>(k)];
        return part.OutputStart + SourceStart(part, part.FirstFrame + k) - part.SourceStart;
    }

private:
    struct Part
    {
        std::int64_t First = 0;           // its first frame's number among all
        std::vector<std::int64_t> Starts; // starts known one by one
        // Or a run of frames back to back, as the scan of Source found them.
        std::shared_ptr<const FrameIndex> Index;
        std::string Source;
        std::int64_t OutputStart = 0;
        std::int64_t SourceStart = 0;
        std::int64_t FirstFrame = 0;
    };

    // Frames back to back: each begins where the header of the one before says it ends. The
    // headers are read from blocks of the source, a few frames' worth at a time.
    std::int64_t SourceStart(const Part& part, std::int64_t frame) const
    {
        const FrameIndex::Entry kept = part.Index->Before(static_cast<std::int32_t>(frame));
        const auto changed = [&] {
            return FileError(part.Source + ": the file changed since it was read");
        };
        if (kept.Start < 0)
            throw changed();
        if (!m_file.IsOpen() || m_file.Path() != part.Source) {
            m_file.Close();
            m_file.OpenRead(part.Source);
        }
        constexpr std::size_t BlockBytes = 16384;
        FileBlocks blocks([this](std::int64_t pos, std::uint8_t* out,
                                 std::size_t count) { return m_file.ReadAt(pos, out, count); },
                          BlockBytes);
        FrameWalker walker(
            [&blocks](std::int64_t pos, std::size_t count) { return blocks(pos, count); },
            kept.Start, std::numeric_limits<std::int64_t>::max());
        WalkedFrame walked;
        for (std::int64_t at = kept.Frame; at < frame; ++at)
            if (!walker.Next(walked))
                throw changed();
        return walker.Position();
    }

    std::vector<Part> m_parts;
    std::int64_t m_count = 0;
    mutable ByteFile m_file; // the source whose headers were read last
};

} // namespace mevrada
