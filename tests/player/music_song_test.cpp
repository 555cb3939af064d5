// The music behind the player's counter, with the screens that wait for it:
// the wait of the opening lasts 25 ticks of the song, the bundled tune
// leaves the pictures as they were, and the closing starts the tune again.
#include "player/music_song.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "machine/timing.h"
#include "player/resident_player.h"
#include "player/tune/bundled_tune.h"
#include "present/digest_log.h"
#include "run/program_table.h"
#include "support/test_support.h"
#include "test_modules.h"

namespace lanterns::player {
namespace {

class KeepingSink : public AudioSink {
  public:
    void on_audio(std::span<const float> stereo) override {
        frames.insert(frames.end(), stereo.begin(), stereo.end());
    }
    std::vector<float> frames;
};

std::unique_ptr<MusicSong> song_of(std::vector<uint8_t> bytes) {
    return std::make_unique<MusicSong>(
        std::make_unique<MusicSource>(testing::source_of(std::move(bytes))));
}

std::unique_ptr<MusicSong> bundled_song() {
    const auto tune = tune::bundled_tune();
    return song_of({tune.begin(), tune.end()});
}

machine::MachineSettings text_screen_settings(const testing::TempDir& folder) {
    machine::MachineSettings settings = testing::program_settings(folder.path());
    settings.start_mode = machine::VideoMode::text80x25;
    return settings;
}

// The opening sets up its palette the moment its wait for the counter ends;
// the port write shows when that was. A song that nobody hears, followed
// for its ticks only, ends the wait at the same instant.
TEST(MusicSongTest, TheOpeningWaitsFor25TicksOfTheSong) {
    struct Case {
        int tempo_bpm;
        uint64_t tick_ticks;  // dot-clock ticks a song tick lasts
    };
    for (const Case c : {Case{125, 503500}, Case{250, 251750}, Case{100, 629375}}) {
        for (const Mixing mixing : {Mixing::mix, Mixing::timing_only}) {
            SCOPED_TRACE(::testing::Message() << c.tempo_bpm << " BPM, "
                                              << (mixing == Mixing::mix ? "mixed" : "timing only"));
            testing::TempDir folder;
            machine::Machine machine(text_screen_settings(folder));
            auto song = song_of(testing::sine_song_bytes(c.tempo_bpm, 6, 64));
            song->set_mixing(mixing);
            ResidentPlayer player(std::move(song));
            player.install(machine);
            uint64_t palette_at = 0;
            machine.set_port_observer([&](uint16_t port, uint8_t) {
                if (port == machine::kPortDacWriteIndex && palette_at == 0)
                    palette_at = machine.now_ticks();
            });
            ASSERT_EQ(run::find_program("opening")->entry(machine), 0);
            // The song starts at the player's first timer tick after command 3;
            // its 25th tick begins 24 ticks later, and the next poll (a command
            // call, 2000 ticks) sees the counter at 25.
            const uint64_t tick25 = machine::kTicksPerPlayerTimer + 24 * c.tick_ticks;
            EXPECT_GE(palette_at, tick25);
            EXPECT_LE(palette_at, tick25 + 2 * machine.settings().ticks_per_far_call);
        }
    }
}

std::vector<std::string> digests(const std::string& program, std::unique_ptr<Song> song) {
    testing::TempDir folder;
    machine::Machine machine(text_screen_settings(folder));
    ResidentPlayer player(std::move(song));
    player.install(machine);
    present::DigestLog log;
    machine.attach_sink(&log);
    EXPECT_EQ(run::find_program(program)->entry(machine), 0);
    machine.finish();
    return log.lines();
}

// At 125 BPM the music ticks with the player's timer, so the screens see the
// counter move at the same instants as with the silent song.
TEST(MusicSongTest, TheBundledTuneLeavesTheScreensAsTheyWere) {
    for (const std::string program : {"opening", "closing"}) {
        EXPECT_EQ(digests(program, bundled_song()),
                  digests(program, std::make_unique<SilentSong>()))
            << program;
    }
}

// The closing sends 0 and 3 again: the tune fades and starts from the top,
// exactly as it began in the opening. A key waiting from the start keeps
// both screens short.
TEST(MusicSongTest, TheClosingStartsTheTuneAgain) {
    testing::TempDir folder;
    machine::MachineSettings settings = text_screen_settings(folder);
    settings.key_press_ticks = {0};
    machine::Machine machine(settings);
    auto song = bundled_song();
    SoundTrack& sound = song->sound();
    KeepingSink keeping;
    sound.attach(&keeping);
    ResidentPlayer player(std::move(song));
    player.install(machine);

    ASSERT_EQ(run::find_program("opening")->entry(machine), 0);
    sound.advance_to(machine.now_ticks());
    const uint64_t first_start = frames_due(machine::kTicksPerPlayerTimer);
    const uint64_t closing_called = machine.now_ticks();
    ASSERT_EQ(run::find_program("closing")->entry(machine), 0);
    machine.finish();
    sound.advance_to(machine.now_ticks());

    // The closing's start command comes 2000 ticks after its stop; the song
    // starts again at the next timer tick.
    const uint64_t restart_tick =
        (closing_called / machine::kTicksPerPlayerTimer + 1) * machine::kTicksPerPlayerTimer;
    const uint64_t again = frames_due(restart_tick);
    // Compared: as much as the opening played before the closing stopped it.
    const size_t compared = frames_due(closing_called) - first_start;
    ASSERT_GT(compared, 20000u);
    ASSERT_GE(keeping.frames.size() / 2, again + compared);
    for (size_t f = SoundTrack::kStopFadeFrames; f < compared; ++f) {
        ASSERT_EQ(keeping.frames[2 * (again + f)], keeping.frames[2 * (first_start + f)]) << f;
    }
}

// The tune's first section is the closing's music: the closing starts it at
// the top, and the show ends as the section's last phrase does, on its last
// chord (one row, 0.12 s, either way). The phrase ends where the order
// reaches its fifth entry, a fill into the beat that only the first pass
// plays.
TEST(MusicSongTest, TheTunesFirstSectionLastsAsLongAsTheClosing) {
    testing::TempDir folder;
    machine::Machine machine(text_screen_settings(folder));
    auto song = bundled_song();
    SoundTrack& sound = song->sound();
    ResidentPlayer player(std::move(song));
    player.install(machine);
    ASSERT_EQ(run::find_program("closing")->entry(machine), 0);
    machine.finish();
    const double closing_seconds =
        static_cast<double>(machine.now_ticks() - machine::kTicksPerPlayerTimer) /
        machine::kDotClockHz;

    const auto tune = tune::bundled_tune();
    MusicSource source = testing::source_of(std::vector<uint8_t>(tune.begin(), tune.end()));
    std::vector<float> tick(2 * 960);
    uint64_t ticks = 0;
    while (source.position().order < 4) {
        source.render(tick);
        ++ticks;
    }
    const double section_seconds = static_cast<double>(ticks - 1) * 0.02;
    EXPECT_NEAR(section_seconds, closing_seconds, 0.12);
    EXPECT_GT(sound.ticks_begun(), 0u);
}

}  // namespace
}  // namespace lanterns::player
