// The run builder: every run of the show's programs is built here, whoever
// watches it (the runner's window, a recording, the progress bar's counting
// pass, the tests, the web page).
//
// A run is a machine set up for its programs (data folder, fallback folder,
// memory, key presses, and the start mode that the program table gives the
// first program), the resident music player with its song, the song's sound
// track, and the latch sinks. Sinks see each latched image in phases, in this
// order whatever order they were attached in:
//
//   follows_clock  what must catch up with the latch's instant first: the
//                  sound track, attached by the builder itself as soon as
//                  anything takes the sound, so that the sound is there up to
//                  the picture before anything shows or records the picture;
//   observes       what looks at the image or the instant: Ctrl+C, the
//                  screenshot, the digest log, the frame dump;
//   records        what keeps every image: the recorder;
//   paces          what waits for the wall clock: the window, the web canvas.
//                  Last, so that its wait holds back nothing that came before.
//
// play() plays the programs in order and stops at the first that fails
// (reporting its failure stop's message), finishes the machine so that the
// last screen is latched, and then has the sound run one refresh past it, so
// that the last picture is heard as long as it is seen, its last 10 ms
// fading to silence.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "machine/latched_image.h"
#include "machine/machine.h"
#include "player/audio_sink.h"
#include "player/music_song.h"
#include "player/resident_player.h"
#include "player/sound_track.h"
#include "run/program_table.h"

namespace lanterns::run {

enum class Phase : uint8_t { follows_clock, observes, records, paces };

struct RunSettings {
    // Played in order on one machine; the first one's start mode is the run's.
    std::vector<const Program*> programs;
    // The machine's surroundings: its current directory (the data folder),
    // the fallback folder (the bundled sample data), memory and scripted key
    // presses. Its start mode and print hook are the builder's: the start
    // mode is the first program's, and what a program prints is kept for
    // its failure stop.
    machine::MachineSettings machine;
    // Without it the run has no resident music player at all.
    bool resident_player = true;
    // What a program prints through DOS (in the show, only a failure stop's
    // message) goes to standard error when it ends, as "lanterns: NAME:
    // TEXT"; a run nobody watches (the counting pass) keeps quiet.
    bool report_dos_print = true;
};

// What a program said through DOS while it played (a failure stop's
// message, as the PC showed it), and what the file layer knew then of the
// cause ("LANTERNS.05H: no such file in /data"), empty when nothing failed.
struct ProgramReport {
    std::string program;
    std::string printed;
    std::string cause;
};

struct RunOutcome {
    // The last program's exit code, a failed program's, or the one a sink's
    // stop request carried; 1 after a machine fault.
    int exit_code = 0;
    // What the machine could not do, when a program made it fault. The run
    // ended at the fault, its sound not run on.
    std::optional<std::string> fault;
    // Each program's DOS print, in the order they played, for a caller that
    // says them in words of its own (the runner writes them to standard
    // error as they come).
    std::vector<ProgramReport> reports;
};

// For a run a machine fault ended: says so in one line on standard error,
// "lanterns: machine fault: WHAT", and returns true.
bool report_machine_fault(const RunOutcome& outcome);

class RunBuilder {
  public:
    // `song` is what the player plays: the music of a module file or of
    // bytes the caller fetched; null plays the silent song. A run without a
    // resident player plays no song at all and has no sound.
    RunBuilder(RunSettings settings, std::unique_ptr<player::MusicSong> song);
    RunBuilder(const RunBuilder&) = delete;
    RunBuilder& operator=(const RunBuilder&) = delete;

    // The run's sound track; null when the run has no music.
    player::SoundTrack* sound() { return sound_; }
    // Hands the run's sound to `sink` from the machine's start (nothing
    // when the run has no music), and puts the sound track first among the
    // sinks.
    void attach_audio(player::AudioSink* sink);
    void attach(Phase phase, machine::LatchSink* sink);

    // Plays the run; once. A song whose sound nothing takes is only
    // followed for its ticks, not mixed: the same counter, and so the same
    // pictures, several times faster.
    RunOutcome play();

    machine::Machine& machine() { return *machine_; }

  private:
    int play_program(const Program& program, RunOutcome& outcome);

    RunSettings settings_;
    std::string printed_;  // DOS print of the program playing, for its failure stop
    std::unique_ptr<machine::Machine> machine_;
    player::MusicSong* song_ = nullptr;  // owned by player_
    player::SoundTrack* sound_ = nullptr;
    bool sound_taken_ = false;
    std::optional<player::ResidentPlayer> player_;
    std::array<std::vector<machine::LatchSink*>, 4> sinks_;
};

// How many refreshes a run with these settings and this song latches: the
// same run built and played once more with no sinks, which latches no images
// and so costs a small part of a recording. Exact, since the run is
// deterministic and built the same way. `pacer`, when given, is its one sink
// (one that keeps a page responsive meanwhile); a stop it asks for ends the
// count early.
uint64_t count_refreshes(const RunSettings& settings, std::unique_ptr<player::MusicSong> song,
                         machine::LatchSink* pacer = nullptr);

}  // namespace lanterns::run
