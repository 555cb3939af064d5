#include "support/opening_sound.h"

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "apps/program_table.h"
#include "player/audio_sink.h"
#include "player/music_song.h"
#include "player/resident_player.h"
#include "support/test_support.h"

namespace lanterns::testing {

std::vector<float> opening_sound(double key_seconds, uint64_t extra_ticks) {
    TempDir folder;
    machine::MachineSettings settings = program_settings(folder.path());
    settings.start_mode = machine::VideoMode::text80x25;
    settings.key_press_ticks = {static_cast<uint64_t>(key_seconds * machine::kDotClockHz)};
    machine::Machine machine(settings);
    std::string problem;
    auto song = player::load_music_song(std::nullopt, problem);
    struct Keeping : player::AudioSink {
        void on_audio(std::span<const float> stereo) override {
            frames.insert(frames.end(), stereo.begin(), stereo.end());
        }
        std::vector<float> frames;
    } keeping;
    player::SoundTrack& sound = song->sound();
    sound.attach(&keeping);
    player::ResidentPlayer music_player(std::move(song));
    music_player.install(machine);
    EXPECT_EQ(apps::find_program("opening")->run(machine), 0);
    machine.finish();
    sound.finish(machine.now_ticks() + extra_ticks);
    return keeping.frames;
}

}  // namespace lanterns::testing
