/*
 * Sets up one virtual machine and plays a list of programs on it. The constructor makes the music
 * player resident, sinks are attached next, and play() hands them to the machine before it calls
 * the programs in turn. What a program prints is gathered through a callback and becomes a report
 * when the program returns. Audio has to be attached before play(), which chooses the song's
 * mixing by whether anyone takes the sound.
 */
#include "run/run_builder.h"

#include <iostream>
#include <utility>

#include "base/exit_codes.h"
#include "machine/run_end.h"
#include "machine/timing.h"

namespace lanterns::run {

RunBuilder::RunBuilder(RunSettings settings, std::unique_ptr<player::MusicSong> song)
    : settings_(std::move(settings)) {
    machine::MachineSettings machine_settings = settings_.machine;
    machine_settings.start_mode = start_mode_of(settings_.programs);
    // The callback holds `this`, so the builder must not move while the machine may print.
    machine_settings.on_print = [this](std::string_view text) { printed_ += text; };
    machine_ = std::make_unique<machine::Machine>(std::move(machine_settings));
    if (!settings_.resident_player) return;
    // The music player is resident before the first program starts.
    song_ = song.get();
    if (song) sound_ = &song->sound();
    player_.emplace(song ? std::unique_ptr<player::Song>(std::move(song))
                         : std::make_unique<player::SilentSong>());
    player_->install(*machine_);
}

void RunBuilder::attach_audio(player::AudioSink* sink) {
    // Without a resident player or a song there is no sound, and the sink is left out.
    if (sound_ == nullptr) return;
    sound_->attach(sink);
    sound_taken_ = true;
}

void RunBuilder::attach(Phase phase, machine::LatchSink* sink) {
    sinks_[static_cast<size_t>(phase)].push_back(sink);
}

int RunBuilder::play_program(const Program& program, RunOutcome& outcome) {
    printed_.clear();
    const int exit_code = program.entry(*machine_);
    // A nonzero exit code alone makes no report; printed text does, whatever the code.
    if (printed_.empty()) return exit_code;
    // What the file layer knows of the cause.
    const std::string& why = machine_->files().last_failure();
    outcome.reports.push_back({std::string(program.name), printed_, why});
    if (settings_.report_dos_print) {
        std::cerr << "lanterns: " << program.name << ": " << printed_;
        if (!why.empty()) std::cerr << " (" << why << ")";
        std::cerr << "\n";
    }
    return exit_code;
}

RunOutcome RunBuilder::play() {
    if (sound_taken_) {
        machine_->attach_sink(sound_);
    } else if (song_ != nullptr) {
        song_->set_mixing(player::Mixing::timing_only);
    }
    // A phase's numeric value is its index here, so the order of the enum decides which sinks are
    // attached first.
    for (const std::vector<machine::LatchSink*>& phase : sinks_) {
        for (machine::LatchSink* sink : phase) machine_->attach_sink(sink);
    }
    RunOutcome outcome;
    try {
        for (const Program* program : settings_.programs) {
            outcome.exit_code = play_program(*program, outcome);
            if (outcome.exit_code != 0) break;
        }
        machine_->finish();
    } catch (const machine::RunStopped& stopped) {
        // A stopped run still gets its sound finished below, while a fault returns before that.
        outcome.exit_code = stopped.exit_code;
    } catch (const machine::MachineFault& fault) {
        outcome.exit_code = base::kExitFailure;
        outcome.fault = fault.what();
        return outcome;
    }
    // The sound's last 10 ms fade to silence, so that a run that ends while
    // music plays does not end on a click.
    if (sound_taken_) sound_->finish(machine_->now_ticks() + machine::kTicksPerRefresh);
    return outcome;
}

bool report_machine_fault(const RunOutcome& outcome) {
    if (!outcome.fault) return false;
    std::cerr << "lanterns: machine fault: " << *outcome.fault << "\n";
    return true;
}

uint64_t count_refreshes(const RunSettings& settings, std::unique_ptr<player::MusicSong> song,
                         machine::LatchSink* pacer) {
    // A copy, so the caller's settings keep their reporting. With no audio attached, a song runs
    // for timing only.
    RunSettings quiet = settings;
    quiet.report_dos_print = false;
    RunBuilder run(std::move(quiet), std::move(song));
    if (pacer != nullptr) run.attach(Phase::paces, pacer);
    run.play();
    return run.machine().latched_refreshes();
}

}  // namespace lanterns::run
