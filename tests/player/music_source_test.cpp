// The music source: the song's ticks as the module library plays them,
// output that does not depend on how it is asked for, rewinding, and
// modules it cannot read.
#include "player/music_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "player/tune/bundled_tune.h"
#include "player/tune/module.h"
#include "player/tune/xm_writer.h"
#include "test_modules.h"

namespace lanterns::player {
namespace {

using testing::RowEffect;

constexpr uint8_t kEffectPositionJump = 0x0B;
constexpr uint8_t kEffectPatternBreak = 0x0D;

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
        MusicSource source =
            testing::source_of(testing::sine_song_bytes(c.tempo_bpm, 1, rows, 4, c.effects));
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
    MusicSource source = testing::source_of(testing::sine_song_bytes(125, 6, 64));
    render(source, 25 * 960 - 1);
    EXPECT_EQ(source.ticks_passed(), 24u);
    render(source, 1);
    EXPECT_EQ(source.ticks_passed(), 25u);
}

// The source always asks the module library for whole ticks, so any way of
// cutting the same span gives the same frames.
TEST(MusicSourceTest, FramesDoNotDependOnHowTheyAreAskedFor) {
    const size_t frames = 3 * kSampleRateHz;
    MusicSource whole = testing::source_of(bundled());
    const std::vector<float> expected = render(whole, frames);
    MusicSource pieces = testing::source_of(bundled());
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
    MusicSource source = testing::source_of(bundled());
    const std::vector<float> first = render(source, kSampleRateHz);
    render(source, 12345);
    source.rewind();
    EXPECT_EQ(source.ticks_passed(), 0u);
    EXPECT_EQ(render(source, kSampleRateHz), first);
}

// A song that ends goes on from its start, so its counter never stalls.
TEST(MusicSourceTest, ASongThatEndsGoesOnFromItsStart) {
    MusicSource source = testing::source_of(testing::sine_song_bytes(125, 1, 4, 1));
    const std::vector<float> first = render(source, 4 * 960);
    const std::vector<float> again = render(source, 4 * 960);
    EXPECT_EQ(source.ticks_passed(), 8u);
    float loudest = 0;
    for (const float v : again) loudest = std::max(loudest, std::abs(v));
    EXPECT_GT(loudest, 0.05f);
}

// Two patterns: the first changes speed and tempo, then breaks into the
// second at row 5; the second holds a row with a slower tempo and jumps back
// to the first. Every way a song moves its ticks, rows and order.
std::vector<uint8_t> tempo_and_speed_song() {
    tune::Module module = testing::sine_song(140, 4, 32, 3,
                                             {{4, tune::kEffectSetSpeed, 2},
                                              {9, tune::kEffectSetSpeed, 97},
                                              {13, tune::kEffectSetSpeed, 7},
                                              {20, tune::kEffectSetSpeed, 211},
                                              {27, kEffectPatternBreak, 0x05}});
    tune::Pattern second = module.patterns[0];
    for (tune::Cell& cell : second.cells) cell.effect = cell.parameter = 0;
    second.cells[6 * 2 + 1] = tune::Cell{0, 0, 0, tune::kEffectSetSpeed, 45};
    second.cells[7 * 2 + 1] = tune::Cell{0, 0, 0, tune::kEffectSetSpeed, 1};
    second.cells[15 * 2 + 1] = tune::Cell{0, 0, 0, kEffectPositionJump, 0};
    module.patterns.push_back(second);
    module.order = {0, 1};
    return tune::write_xm(module);
}

// Followed without mixing, a song's every tick ends on the same frame, in
// the same order entry and row, as when it is mixed, and it is silent; so
// the counter, and every picture that waits for it, cannot tell the two
// apart. Frame by frame over the whole bundled tune, into its second pass,
// and over many passes of a song that changes speed, tempo, row and order.
TEST(MusicSourceTest, TimingOnlyKeepsEveryTickOfTheMixedSong) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        double seconds;
    };
    // The bundled tune lasts well under two and a half minutes, so this goes
    // into its second pass.
    const std::vector<Case> cases = {
        {"the bundled tune", bundled(), 150},
        {"speed, tempo, break and jump", tempo_and_speed_song(), 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MusicSource mixed = testing::source_of(c.bytes);
        MusicSource timed = testing::source_of(c.bytes);
        timed.set_mixing(Mixing::timing_only);
        const auto frames = static_cast<uint64_t>(c.seconds * kSampleRateHz);
        float loudest_mixed = 0;
        int order_changes = 0;
        std::vector<float> frame(2);
        for (uint64_t f = 0; f < frames; ++f) {
            const int last_order = mixed.position().order;
            mixed.render(frame);
            loudest_mixed = std::max(loudest_mixed, std::abs(frame[0]));
            timed.render(frame);
            ASSERT_EQ(frame, std::vector<float>(2, 0.0f)) << "at frame " << f;
            ASSERT_EQ(timed.ticks_passed(), mixed.ticks_passed()) << "at frame " << f;
            const MusicSource::Position a = mixed.position();
            const MusicSource::Position b = timed.position();
            if (a.order != last_order) ++order_changes;
            ASSERT_EQ(b.order, a.order) << "at frame " << f;
            ASSERT_EQ(b.row, a.row) << "at frame " << f;
        }
        EXPECT_GT(loudest_mixed, 0.05f);
        // Both songs move through their orders and start again.
        EXPECT_GE(order_changes, 4);
    }
}

// The setting outlives a rewind, and mixing comes back when it is set again.
TEST(MusicSourceTest, TimingOnlyLastsUntilMixingIsSetAgain) {
    MusicSource source = testing::source_of(bundled());
    source.set_mixing(Mixing::timing_only);
    render(source, kSampleRateHz);
    source.rewind();
    const std::vector<float> silent = render(source, 3 * kSampleRateHz);
    EXPECT_EQ(silent, std::vector<float>(silent.size(), 0.0f));
    source.set_mixing(Mixing::mix);
    source.rewind();
    MusicSource fresh = testing::source_of(bundled());
    EXPECT_EQ(render(source, 3 * kSampleRateHz), render(fresh, 3 * kSampleRateHz));
}

// The first bytes of a module say so; those of a whole module file too.
TEST(MusicSourceTest, AModuleIsKnownByItsFirstBytes) {
    const std::vector<uint8_t> song = testing::sine_song_bytes(125, 6, 16);
    const size_t header = std::min(song.size(), module_header_bytes());
    EXPECT_TRUE(may_be_module({song.data(), header}, song.size()));
    const std::vector<uint8_t> tune = bundled();
    EXPECT_TRUE(may_be_module(tune, tune.size()));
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
        EXPECT_FALSE(may_be_module(bytes, bytes.size())) << bytes.size() << " bytes";
        const auto source = MusicSource::open(bytes, "song.xm");
        ASSERT_FALSE(source) << bytes.size() << " bytes";
        EXPECT_EQ(source.error().rfind("song.xm: not a module the player can play (", 0), 0)
            << source.error();
    }
}

}  // namespace
}  // namespace lanterns::player
