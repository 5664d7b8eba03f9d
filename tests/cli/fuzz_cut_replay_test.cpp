// The writers' fuzz exercise (fuzz/cut_exercise.h) on the inputs the fuzzer once broke
// (tests/data/fuzz) and on the damaged and real fixtures: every way of cutting, at the positions
// each input's own bytes choose and at a spread of others. A broken rule aborts with the command
// that broke it; in the sanitizer build a read outside a buffer fails here as in the fuzzer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "cut_exercise.h"
#include "frame_synth.h"

namespace mevrada {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> Inputs()
{
    std::vector<fs::path> inputs;
    for (const auto& entry : fs::directory_iterator(test::FixturePath("fuzz")))
        if (entry.path().extension() != ".md")
            inputs.push_back(entry.path());
    for (const char* name : {"cbr128.mp3", "vbr_xing.mp3", "mpeg2.mp3", "layer2.mp2", "tagged.mp3",
                             "split_drops_sections.mp3", "layer2_frames_inside_layer3.mp3",
                             "batch_output_rejected_a.mp3", "batch_output_rejected_b.mp3",
                             "join_with_tag_rejected.mp3"})
        inputs.push_back(test::FixturePath(name));
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

TEST(FuzzCutReplay, EveryWayOfCuttingLeavesOnlyGoodFiles)
{
    test::TempDir dir;
    const fs::path outputs = dir.File("out");
    fs::create_directory(outputs);
    int valid = 0;
    for (const fs::path& input : Inputs()) {
        SCOPED_TRACE(input.string());
        std::ifstream in(input, std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                              std::istreambuf_iterator<char>()};
        const fuzz::CutChoice own = fuzz::CutChoiceOf(bytes.data(), bytes.size());
        fuzz::ExerciseCut(input.string(), outputs.string(), own.Way, own.Choice);
        // Each way at a few spreads of positions: near the start, the middle, the end, and a
        // --count split with a volume change.
        for (int way = 0; way < fuzz::CutWays; ++way)
            for (const std::uint32_t choice : {0x00104001u, 0x00C08002u, 0x00FFF000u, 0xC0308002u})
                valid += fuzz::ExerciseCut(input.string(), outputs.string(), way, choice) >= 0;
    }
    // The real fixtures are valid: their cuts ran.
    EXPECT_GT(valid, 100);
}

} // namespace
} // namespace mevrada
