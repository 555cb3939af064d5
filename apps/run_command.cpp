/*
 * Plays one program on a machine built just for it and turns the outcome into an exit code. Folder
 * checks come first, so bad input ends with 2 before a machine exists. What the program prints is
 * gathered in a string and reaches standard error only after the run, whether the program returned
 * or was stopped. A machine fault or a failed frame dump gives 1 instead.
 */
#include "apps/run_command.h"

#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "apps/program_table.h"
#include "frontend/frame_dump.h"
#include "machine/machine.h"
#include "machine/run_end.h"
#include "player/resident_player.h"

namespace lanterns::apps {

namespace fs = std::filesystem;

namespace {

// One line naming the culprit; empty when the folder can be written.
std::string prepare_frames_dir(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return "--frames " + folder.string() + ": " + error.message();
    // An existing folder passes the step above even when it is read-only, so only creating a file
    // in it shows that frames can be written.
    const fs::path probe = folder / ".lanterns-write-test";
    {
        std::ofstream out(probe);
        if (!out) return "--frames " + folder.string() + ": cannot write there";
    }
    // The block above has closed the probe by now. The result of the removal is not looked at: a
    // probe left behind does not stop the run.
    fs::remove(probe, error);
    return {};
}

}  // namespace

int run_command(const RunOptions& options) {
    const ProgramEntry* program = find_program(options.program);
    if (program->run == nullptr) {
        std::cerr << "lanterns: " << options.program << " is not built yet\n";
        return 2;
    }
    std::error_code error;
    if (!fs::is_directory(options.data_dir, error)) {
        std::cerr << "lanterns: --data " << options.data_dir.string() << ": no such folder\n";
        return 2;
    }
    // Stays null without a frames folder, which the later tests of dump rely on. Declared before
    // the machine, so it outlives the machine that holds a plain pointer to it.
    std::unique_ptr<frontend::FrameDump> dump;
    if (options.frames_dir) {
        const std::string problem = prepare_frames_dir(*options.frames_dir);
        if (!problem.empty()) {
            std::cerr << "lanterns: " << problem << "\n";
            return 2;
        }
        dump = std::make_unique<frontend::FrameDump>(*options.frames_dir);
    }

    std::string printed;
    machine::MachineSettings settings;
    settings.current_directory = options.data_dir;
    settings.memory_pool_bytes = options.memory_bytes;
    settings.key_press_ticks = options.key_press_ticks;
    // One program alone starts as if the opening had run: mode 13h, black.
    settings.start_mode = machine::VideoMode::graphics320x200;
    // The callback refers to printed, which therefore has to be declared before the machine and
    // live longer.
    settings.on_print = [&printed](std::string_view text) { printed += text; };
    machine::Machine machine(settings);
    if (dump) machine.attach_sink(dump.get());
    // The music player is resident before the show starts.
    player::ResidentPlayer music_player;
    if (!options.no_player) music_player.install(machine);

    int exit_code = 0;
    try {
        exit_code = program->run(machine);
        machine.finish();
    } catch (const machine::RunStopped& stopped) {
        // A stop is an ordinary end with its own exit code, so the checks below still run; a fault
        // returns at once and drops the gathered text.
        exit_code = stopped.exit_code;
    } catch (const machine::MachineFault& fault) {
        std::cerr << "lanterns: " << options.program << ": machine fault: " << fault.what() << "\n";
        return 1;
    }
    if (dump && !dump->failure().empty()) {
        std::cerr << "lanterns: frame dump: " << dump->failure() << "\n";
        return 1;
    }
    if (!printed.empty()) {
        std::cerr << "lanterns: " << options.program << ": " << printed;
        const std::string& why = machine.files().last_failure();
        if (!why.empty()) std::cerr << " (" << why << ")";
        std::cerr << "\n";
    }
    return exit_code;
}

}  // namespace lanterns::apps
