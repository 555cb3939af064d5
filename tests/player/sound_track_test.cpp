// The sound track: exactly the frames of elapsed machine time, the stop
// that fades instead of clicking, and the counts of the song's ticks.
#include "player/sound_track.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "machine/timing.h"
#include "test_modules.h"

namespace lanterns::player {
namespace {

__extension__ using Wide = unsigned __int128;

// Keeps every frame it is handed.
class KeepingSink : public AudioSink {
  public:
    void on_audio(std::span<const float> stereo) override {
        frames.insert(frames.end(), stereo.begin(), stereo.end());
    }
    std::vector<float> frames;
};

std::unique_ptr<MusicSource> sine_source() {
    return std::make_unique<MusicSource>(testing::source_of(testing::sine_song_bytes(125, 6, 64)));
}

float largest_step(const std::vector<float>& frames, size_t from_frame, size_t to_frame) {
    float largest = 0;
    for (size_t f = from_frame + 1; f < to_frame; ++f) {
        for (int side = 0; side < 2; ++side) {
            largest =
                std::max(largest, std::abs(frames[2 * f + side] - frames[2 * (f - 1) + side]));
        }
    }
    return largest;
}

TEST(SoundTrackTest, FramesDueAreTheWholeFramesOfElapsedTime) {
    for (uint64_t refresh = 0; refresh <= 200000; ++refresh) {
        const uint64_t ticks = machine::refresh_start_ticks(refresh);
        ASSERT_EQ(frames_due(ticks), static_cast<uint64_t>(Wide{ticks} * 48000 / 25175000))
            << refresh;
    }
    for (const uint64_t ticks : {uint64_t{25174999}, uint64_t{25175000}, uint64_t{1} << 40,
                                 uint64_t{1} << 62, ~uint64_t{0}}) {
        EXPECT_EQ(frames_due(ticks), static_cast<uint64_t>(Wide{ticks} * 48000 / 25175000))
            << ticks;
    }
}

// 25175 refreshes are 359.2 s; refresh by refresh they get 684 or 685
// frames, the fraction carried over, and 17241600 in all.
TEST(SoundTrackTest, EachRefreshGetsItsFramesWithTheFractionCarried) {
    SoundTrack sound(sine_source());
    struct CountingSink : AudioSink {
        void on_audio(std::span<const float> stereo) override { chunk += stereo.size() / 2; }
        uint64_t chunk = 0;
    } counting;
    sound.attach(&counting);
    uint64_t total = 0;
    for (uint64_t refresh = 1; refresh <= 25175; ++refresh) {
        counting.chunk = 0;
        sound.advance_to(machine::refresh_start_ticks(refresh));
        ASSERT_TRUE(counting.chunk == 684 || counting.chunk == 685) << refresh;
        total += counting.chunk;
    }
    EXPECT_EQ(total, 17241600u);
    EXPECT_EQ(sound.frames_out(), 17241600u);
}

// The same commands at the same instants give the same frames, however
// often the sound is brought up to date in between.
TEST(SoundTrackTest, FramesDoNotDependOnHowOftenTheSoundCatchesUp) {
    const uint64_t start = 3 * machine::kTicksPerPlayerTimer;
    const uint64_t stop = 40 * machine::kTicksPerPlayerTimer + 777;
    const uint64_t again = stop + 2000;
    const uint64_t end = 90 * machine::kTicksPerPlayerTimer;
    auto run = [&](uint64_t step_ticks) {
        SoundTrack sound(sine_source());
        KeepingSink keeping;
        sound.attach(&keeping);
        for (uint64_t t = 0; t < end; t += step_ticks) {
            sound.advance_to(t);
            if (t <= start && start < t + step_ticks) sound.start(start);
            if (t <= stop && stop < t + step_ticks) sound.stop(stop);
            if (t <= again && again < t + step_ticks) sound.start(again);
        }
        sound.advance_to(end);
        return keeping.frames;
    };
    const std::vector<float> by_refresh = run(machine::kTicksPerRefresh);
    EXPECT_EQ(run(2000), by_refresh);
    EXPECT_EQ(run(1234567), by_refresh);
}

// A stop at once followed by a start, as the closing screen sends them: the
// old song fades out over 10 ms under the new start, with steps between
// frames of the size of the song's own (two tones at once may double them;
// a cut of this tone would be a step 28 times as large), and the song
// starts again exactly as it first began.
TEST(SoundTrackTest, StopFadesAndStartBeginsTheSongAgain) {
    SoundTrack sound(sine_source());
    KeepingSink keeping;
    sound.attach(&keeping);
    const uint64_t start = 5 * machine::kTicksPerPlayerTimer;
    const uint64_t stop = start + machine::kDotClockHz / 2 + 12345;
    sound.start(start);
    sound.stop(stop);
    sound.start(stop + 2000);
    sound.advance_to(stop + machine::kDotClockHz / 2);

    const size_t start_frame = frames_due(start);
    const size_t stop_frame = frames_due(stop);
    const size_t again_frame = frames_due(stop + 2000);
    const float playing_step = largest_step(keeping.frames, start_frame + 100, stop_frame);
    ASSERT_GT(playing_step, 0.001f);
    EXPECT_LE(largest_step(keeping.frames, stop_frame - 10,
                           stop_frame + SoundTrack::kStopFadeFrames + 10),
              playing_step * 3);

    const size_t after_fade = again_frame + SoundTrack::kStopFadeFrames;
    const size_t compared = 20000;
    for (size_t f = 0; f < compared; ++f) {
        ASSERT_EQ(keeping.frames[2 * (after_fade + f)],
                  keeping.frames[2 * (start_frame + after_fade - again_frame + f)])
            << f;
    }
}

TEST(SoundTrackTest, StartWhilePlayingAndStopWhileStoppedChangeNothing) {
    const uint64_t start = machine::kTicksPerPlayerTimer;
    const uint64_t end = 30 * machine::kTicksPerPlayerTimer;
    SoundTrack plain(sine_source());
    KeepingSink plain_frames;
    plain.attach(&plain_frames);
    plain.start(start);
    plain.advance_to(end);

    SoundTrack repeated(sine_source());
    KeepingSink repeated_frames;
    repeated.attach(&repeated_frames);
    repeated.stop(start / 2);
    repeated.start(start);
    repeated.start(start + 7 * machine::kTicksPerPlayerTimer);
    repeated.advance_to(end);
    EXPECT_EQ(repeated_frames.frames, plain_frames.frames);
    EXPECT_EQ(repeated.ticks_begun(), plain.ticks_begun());
}

// A run that ends while the song plays: the frames up to 10 ms before the
// end are the song's own, the last 10 ms fall steadily to silence (no step
// larger than the song's), and nothing comes after. A stop's fade that is
// still sounding fades out with them.
TEST(SoundTrackTest, TheRunsEndFadesTheLastTenMilliseconds) {
    const uint64_t start = machine::kTicksPerPlayerTimer;
    const uint64_t end = start + machine::kDotClockHz / 3 + 777;
    struct Case {
        const char* what;
        uint64_t stop_before_end;  // 0: no stop
    };
    for (const Case c : {Case{"playing", 0}, Case{"a stop's fade", 360000}}) {
        SCOPED_TRACE(c.what);
        SoundTrack plain(sine_source());
        KeepingSink plain_frames;
        plain.attach(&plain_frames);
        SoundTrack ending(sine_source());
        KeepingSink ending_frames;
        ending.attach(&ending_frames);
        for (SoundTrack* sound : {&plain, &ending}) {
            sound->start(start);
            if (c.stop_before_end) sound->stop(end - c.stop_before_end);
        }
        plain.advance_to(end);
        ending.finish(end);
        ending.advance_to(end + machine::kDotClockHz);

        const size_t frames = frames_due(end);
        ASSERT_EQ(ending_frames.frames.size(), 2 * frames);
        const size_t fade_from = frames - SoundTrack::kStopFadeFrames;
        EXPECT_TRUE(std::equal(ending_frames.frames.begin(),
                               ending_frames.frames.begin() + 2 * fade_from,
                               plain_frames.frames.begin()));
        for (size_t f = fade_from; f < frames; ++f) {
            const float gain =
                1.0f - static_cast<float>(f - fade_from + 1) / SoundTrack::kStopFadeFrames;
            for (int side = 0; side < 2; ++side) {
                ASSERT_NEAR(ending_frames.frames[2 * f + side],
                            plain_frames.frames[2 * f + side] * gain, 1e-6f)
                    << f;
            }
        }
        EXPECT_EQ(ending_frames.frames[2 * frames - 2], 0.0f);
        EXPECT_LE(largest_step(ending_frames.frames, fade_from - 1, frames),
                  largest_step(plain_frames.frames, frames - 2000, frames) * 1.5f);
    }
}

// A song at 125 BPM ticks with the player's 50 Hz timer: started at one of
// its instants, the 25th tick begins 24 timer periods later.
TEST(SoundTrackTest, TicksBegunKeepThePaceOfThePlayersTimer) {
    SoundTrack sound(sine_source());
    EXPECT_EQ(sound.ticks_begun(), 0u);
    const uint64_t start = 7 * machine::kTicksPerPlayerTimer;
    sound.start(start);
    EXPECT_EQ(sound.ticks_begun(), 1u);
    sound.advance_to(start + 24 * machine::kTicksPerPlayerTimer - 1);
    EXPECT_EQ(sound.ticks_begun(), 24u);
    sound.advance_to(start + 24 * machine::kTicksPerPlayerTimer);
    EXPECT_EQ(sound.ticks_begun(), 25u);
    sound.stop(start + 30 * machine::kTicksPerPlayerTimer);
    EXPECT_EQ(sound.ticks_begun(), 0u);
}

}  // namespace
}  // namespace lanterns::player
