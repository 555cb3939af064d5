/*
 * Plays the opening program in-process with one key press and collects the samples the player
 * hands to an audio sink. The sink must be attached before play, and the end time is read from the
 * machine after it. The samples are then cut to that end plus the extra ticks asked for.
 */
#include "support/opening_sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>

#include "player/audio_sink.h"
#include "player/music_song.h"
#include "run/run_builder.h"
#include "support/test_support.h"

namespace lanterns::testing {

std::vector<float> opening_sound(double key_seconds, uint64_t extra_ticks) {
    TempDir folder;
    auto song = player::load_music_song(std::nullopt);
    EXPECT_TRUE(song) << song.error();
    run::RunBuilder run({.programs = {run::find_program("opening")},
                         .machine = {.current_directory = folder.path(),
                                     .key_press_ticks = {static_cast<uint64_t>(
                                         key_seconds * machine::kDotClockHz)}}},
                        song ? std::move(*song) : nullptr);
    struct Keeping : player::AudioSink {
        void on_audio(std::span<const float> stereo) override {
            frames.insert(frames.end(), stereo.begin(), stereo.end());
        }
        std::vector<float> frames;
    } keeping;
    run.attach_audio(&keeping);
    EXPECT_EQ(run.play().exit_code, 0);
    // The run's sound goes one refresh past the final latch, where it has
    // faded out; keep what was asked for.
    const uint64_t end_ticks = run.machine().now_ticks() + extra_ticks;
    // Each frame is two floats, left and right, hence the factor 2. The minimum keeps resize from
    // padding a shorter recording with silence.
    keeping.frames.resize(
        std::min<size_t>(keeping.frames.size(), 2 * player::frames_due(end_ticks)));
    return keeping.frames;
}

}  // namespace lanterns::testing
