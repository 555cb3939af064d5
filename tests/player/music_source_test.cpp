// The music source: the song's ticks as the module library plays them,
// output that does not depend on how it is asked for, rewinding, and
// modules it cannot read.
#include "player/music_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/tune/bundled_tune.h"
#include "player/tune/module.h"
#include "test_modules.h"

namespace lanterns::player {
namespace {

using testing::RowEffect;

std::vector<uint8_t> bundled() {
    const auto tune = tune::bundled_tune();
    return {tune.begin(), tune.end()};
}

std::vector<float> render(MusicSource& source, size_t frames) {
    std::vector<float> out(frames * 2);
    source.render(out);
    return out;
}

struct TickCase {
    const char* name;
    int tempo_bpm;
    std::vector<RowEffect> effects;
};

// At speed 1 every tick starts a row, so the module library's own row is an
// independent count of the ticks it has begun. Frame by frame: while the
// counter says k ticks have passed, the library must be in row k (of a
// pattern that plays again and again). A tick one frame too long or too
// short, or a tempo change taken a tick late, shows at once.
TEST(MusicSourceTest, CountsTheTicksTheSongPlays) {
    const std::vector<TickCase> cases = {
        {"125 BPM, 960 frames a tick", 125, {}},
        {"137 BPM, 875.9 frames a tick", 137, {}},
        {"33 BPM, the slowest", 33, {}},
        {"255 BPM, the fastest", 255, {}},
        {"tempo changes at rows 10 and 30",
         125,
         {{10, tune::kEffectSetSpeed, 200}, {30, tune::kEffectSetSpeed, 99}}},
    };
    for (const TickCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int rows = 64;
        MusicSource source(testing::sine_song_bytes(c.tempo_bpm, 1, rows, 4, c.effects));
        for (uint64_t frame = 0; source.ticks_passed() < 100; ++frame) {
            const uint64_t passed = source.ticks_passed();
            render(source, 1);
            // The last frame of a tick: the next one has not begun yet.
            if (source.ticks_passed() != passed) continue;
            const MusicSource::Position at = source.position();
            ASSERT_EQ(at.order, 0);
            ASSERT_EQ(static_cast<uint64_t>(at.row), passed % rows) << "at frame " << frame;
        }
    }
}

TEST(MusicSourceTest, ATickAt125BpmIs960Frames) {
    MusicSource source(testing::sine_song_bytes(125, 6, 64));
    render(source, 25 * 960 - 1);
    EXPECT_EQ(source.ticks_passed(), 24u);
    render(source, 1);
    EXPECT_EQ(source.ticks_passed(), 25u);
}

// The source always asks the module library for whole ticks, so any way of
// cutting the same span gives the same frames.
TEST(MusicSourceTest, FramesDoNotDependOnHowTheyAreAskedFor) {
    const size_t frames = 3 * kSampleRateHz;
    MusicSource whole(bundled());
    const std::vector<float> expected = render(whole, frames);
    MusicSource pieces(bundled());
    std::vector<float> got;
    uint32_t step = 1;
    while (got.size() < expected.size()) {
        const size_t count = std::min<size_t>(step, frames - got.size() / 2);
        const std::vector<float> piece = render(pieces, count);
        got.insert(got.end(), piece.begin(), piece.end());
        step = (step * 7 + 3) % 2000 + 1;
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(pieces.ticks_passed(), whole.ticks_passed());
}

TEST(MusicSourceTest, RewindStartsTheSongAgainAsNew) {
    MusicSource source(bundled());
    const std::vector<float> first = render(source, kSampleRateHz);
    render(source, 12345);
    source.rewind();
    EXPECT_EQ(source.ticks_passed(), 0u);
    EXPECT_EQ(render(source, kSampleRateHz), first);
}

// A song that ends goes on from its start, so its counter never stalls.
TEST(MusicSourceTest, ASongThatEndsGoesOnFromItsStart) {
    MusicSource source(testing::sine_song_bytes(125, 1, 4, 1));
    const std::vector<float> first = render(source, 4 * 960);
    const std::vector<float> again = render(source, 4 * 960);
    EXPECT_EQ(source.ticks_passed(), 8u);
    float loudest = 0;
    for (const float v : again) loudest = std::max(loudest, std::abs(v));
    EXPECT_GT(loudest, 0.05f);
}

TEST(MusicSourceTest, BytesThatAreNoModuleAreRefused) {
    const std::string text = "this is a text file, not a module\n";
    std::vector<uint8_t> noise(4000);
    uint32_t x = 12345;
    for (uint8_t& byte : noise) byte = static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 24);
    const std::vector<std::vector<uint8_t>> refused = {
        {},
        std::vector<uint8_t>(text.begin(), text.end()),
        noise,
    };
    for (const auto& bytes : refused) {
        EXPECT_THROW(MusicSource{bytes}, ModuleLoadError) << bytes.size() << " bytes";
    }
}

}  // namespace
}  // namespace lanterns::player
