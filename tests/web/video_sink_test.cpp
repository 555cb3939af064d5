// The page's video sink against a host that keeps what it is handed: one
// frame per refresh at the show's exact rate (or by the --fps rule), each at
// round(n x 10^6 / rate) microseconds and lasting until the next, the last
// until the end of the last image's refresh; a picture only when it changes,
// in I420 planes; the sound from the first picture's instant on; and a
// cancel that stops the run.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "machine/timing.h"
#include "player/audio_sink.h"
#include "web/src/video_sink.h"

namespace lanterns::web {
namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 1200;

struct Frame {
    uint64_t timestamp_us;
    uint64_t duration_us;
    size_t picture;  // which of the pictures handed over it shows
};

class KeepingHost : public VideoHost {
  public:
    void picture(std::span<const uint8_t> i420) override {
        pictures.emplace_back(i420.begin(), i420.end());
    }
    void frame(uint64_t timestamp_us, uint64_t duration_us) override {
        frames.push_back({timestamp_us, duration_us, pictures.size() - 1});
    }
    void sound(std::span<const float> stereo) override {
        samples.insert(samples.end(), stereo.begin(), stereo.end());
    }
    bool wait_for_room(double progress) override {
        last_progress = progress;
        return ++waits != cancel_at_wait;
    }

    std::vector<std::vector<uint8_t>> pictures;
    std::vector<Frame> frames;
    std::vector<float> samples;
    double last_progress = -1;
    int waits = 0;
    int cancel_at_wait = -1;
};

class FakeInput : public machine::InputPort {
  public:
    void press_key(uint16_t) override {}
    void request_stop(int exit_code) override { stop = exit_code; }
    int stop = -1;
};

// Mode 13h in one colour, with the bottom right pixel in another.
machine::LatchedImage image(uint64_t refresh, uint8_t red6) {
    machine::LatchedImage latched;
    latched.refresh = refresh;
    latched.mode = machine::VideoMode::graphics320x200;
    latched.dac6[3] = red6;
    for (int i = 6; i < 9; ++i) latched.dac6[i] = 63;
    latched.pixels.fill(1);
    latched.pixels.back() = 2;
    return latched;
}

// Plays `refreshes` latches through the sink, the picture changing every
// `change_every` of them, with the sound of the machine's clock before each.
struct Played {
    KeepingHost host;
    uint64_t end_us = 0;
    uint64_t handed_sound_frames = 0;
};
void play(Played& played, present::FrameRate rate, uint64_t refreshes, uint64_t change_every) {
    VideoSink sink(played.host, rate, refreshes);
    FakeInput input;
    uint64_t sound_frames = 0;
    const auto sound_until = [&](uint64_t ticks) {
        const std::vector<float> block(2 * (player::frames_due(ticks) - sound_frames), 0.5f);
        sink.on_audio(block);
        sound_frames = player::frames_due(ticks);
    };
    for (uint64_t k = 1; k <= refreshes; ++k) {
        sound_until(machine::refresh_start_ticks(k));
        sink.on_latch(image(k, static_cast<uint8_t>(k / change_every)), input);
    }
    sound_until(machine::refresh_start_ticks(refreshes + 1));
    played.end_us = sink.finish();
    played.handed_sound_frames = sound_frames;
    EXPECT_EQ(input.stop, -1);
    EXPECT_EQ(sink.frames(), played.host.frames.size());
}

uint64_t rounded_us(uint64_t numerator, uint64_t denominator) {
    return static_cast<uint64_t>(
        std::llround(static_cast<double>(numerator) * 1e6 / static_cast<double>(denominator)));
}

TEST(VideoSink, FramesAtTheRateTheirTimesAndTheLastOneEndsWithTheRun) {
    struct Case {
        present::FrameRate rate;
        uint64_t refreshes;
        uint64_t frames;
    };
    // 700 refreshes last 9.987 s: 700 frames at the show's rate, and by the
    // --fps rule 600 at 60 (the 600th ending early) and 280 at 28.
    for (const Case& c : {Case{present::kShowFrameRate, 700, 700}, Case{{60, 1}, 700, 600},
                          Case{{28, 1}, 700, 280}}) {
        SCOPED_TRACE(c.rate.frames);
        Played played;
        play(played, c.rate, c.refreshes, 1000);
        const std::vector<Frame>& frames = played.host.frames;
        ASSERT_EQ(frames.size(), c.frames);
        for (size_t n = 0; n < frames.size(); ++n) {
            EXPECT_EQ(frames[n].timestamp_us, rounded_us(n * c.rate.seconds, c.rate.frames)) << n;
            if (n + 1 < frames.size()) {
                EXPECT_EQ(frames[n].timestamp_us + frames[n].duration_us,
                          frames[n + 1].timestamp_us);
            }
        }
        EXPECT_EQ(played.end_us,
                  rounded_us(c.refreshes * machine::kTicksPerRefresh, machine::kDotClockHz));
        EXPECT_EQ(frames.back().timestamp_us + frames.back().duration_us, played.end_us);
        EXPECT_DOUBLE_EQ(played.host.last_progress, 1.0);
    }
}

TEST(VideoSink, APictureIsHandedOverOnlyWhenItChangesAsBlocksInI420) {
    Played played;
    play(played, present::kShowFrameRate, 29, 10);
    // The red level changes at refreshes 10 and 20.
    ASSERT_EQ(played.host.pictures.size(), 3u);
    ASSERT_EQ(played.host.frames.size(), 29u);
    EXPECT_EQ(played.host.frames[8].picture, 0u);
    EXPECT_EQ(played.host.frames[9].picture, 1u);
    EXPECT_EQ(played.host.frames[28].picture, 2u);
    const std::vector<uint8_t>& planes = played.host.pictures[2];
    ASSERT_EQ(planes.size(), size_t{kWidth} * kHeight * 3 / 2);
    // The bottom right pixel is a 5x6 block of colour 2 (white) in the luma
    // plane and in the last 3x3 samples of both chroma planes.
    const present::Yuv8 white = present::rgb8_to_bt709(255, 255, 255);
    const present::Yuv8 red = present::rgb8_to_bt709(machine::dac6_to_rgb8(2), 0, 0);
    const size_t luma = size_t{kWidth} * kHeight;
    EXPECT_EQ(planes[luma - 1], white.y);
    EXPECT_EQ(planes[luma - 5 - size_t{kWidth} * 5], white.y);
    EXPECT_EQ(planes[luma - 6 - size_t{kWidth} * 6], red.y);
    EXPECT_EQ(planes[luma + luma / 4 - 1], white.cb);
    EXPECT_EQ(planes[luma + luma / 2 - 1], white.cr);
    EXPECT_EQ(planes[luma], red.cb);
    EXPECT_EQ(planes[luma + luma / 4], red.cr);
}

TEST(VideoSink, TheSoundStartsAtTheFirstPicturesInstantAndIsAllHandedOver) {
    Played played;
    play(played, present::kShowFrameRate, 50, 1000);
    const uint64_t first = player::frames_due(machine::refresh_start_ticks(1));
    EXPECT_EQ(played.host.samples.size(), 2 * (played.handed_sound_frames - first));
    // As long as the pictures, within a sample.
    EXPECT_NEAR(static_cast<double>(played.host.samples.size() / 2) / player::kSampleRateHz,
                static_cast<double>(played.end_us) / 1e6, 1.0 / player::kSampleRateHz);
}

TEST(VideoSink, ACancelStopsTheRunAndHandsOverNothingMore) {
    KeepingHost host;
    host.cancel_at_wait = 5;
    VideoSink sink(host, present::kShowFrameRate, 100);
    FakeInput input;
    for (uint64_t k = 1; k <= 8; ++k) sink.on_latch(image(k, static_cast<uint8_t>(k)), input);
    sink.on_audio(std::vector<float>(200, 0.25f));
    sink.finish();
    EXPECT_EQ(input.stop, VideoSink::kCancelledExitCode);
    EXPECT_TRUE(sink.cancelled());
    EXPECT_EQ(host.pictures.size(), 5u);
    EXPECT_EQ(host.frames.size(), 4u);  // the fifth waits for its length
    EXPECT_TRUE(host.samples.empty());
}

}  // namespace
}  // namespace lanterns::web
