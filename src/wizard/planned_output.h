#pragma once
// What job building plans for a run: the files it will write.

#include <cstdint>
#include <string>

namespace mevrada {

// One file a job list makes: its final name and the frames of audio its jobs copy into it
// (counted in the source bytes they copy, so a section cut at estimated offsets reports what it
// really holds).
struct PlannedOutput
{
    std::string File;
    std::int64_t Frames = 0;
};

} // namespace mevrada
