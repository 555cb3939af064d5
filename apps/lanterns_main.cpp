// The runner: plays the show, or parts of it, on the virtual PC.
#include <iostream>
#include <string>
#include <vector>

#include "apps/commands.h"
#include "apps/play_command.h"
#include "apps/version.h"
#include "base/exit_codes.h"
#include "files/guarded_main.h"
#include "run/play_options.h"
#include "run/program_table.h"

namespace {

// Put together at each call, since the list of parts comes from the program table and not from
// this text.
std::string usage() {
    return "usage: lanterns [COMMAND] [options]\n"
           "\n"
           "commands:\n"
           "  show             play the whole show (the default with no command)\n"
           "  run PROGRAM      play one part: " +
           lanterns::run::program_names() +
           "\n"
           "  picture IN OUT   make a picture file from an image (or back)\n"
           "  script check FILE  say whether a stroke script is valid, and why not\n"
           "  script make INPUT OUT  make a stroke script from a clip, GIF or image\n"
           "\n"
           "options:\n"
           "  -h, --help       this text\n"
           "  --version        the version, and the source revision it was built from\n"
           "\n"
           "lanterns COMMAND --help tells more of each.\n";
}

// Both ways of asking for a play end here: a named command with the words after it, or "show" with
// whatever was given. Bad words end with the usage code before anything is played.
int play_command(const std::string& command, const std::vector<std::string>& arguments) {
    const lanterns::Result<lanterns::run::PlayOptions> parsed =
        lanterns::run::parse_play_options(command, arguments);
    if (!parsed) {
        std::cerr << "lanterns: " << parsed.error() << "\n";
        return lanterns::base::kExitUsage;
    }
    if (parsed->help) {
        std::cout << lanterns::run::play_usage();
        return 0;
    }
    return lanterns::apps::play(*parsed);
}

}  // namespace

int lanterns_main(int argc, char** argv) {
    // Leaves out argv[0], the program's own name, so argc must be at least 1.
    const std::vector<std::string> words(argv + 1, argv + argc);
    // Has to come before words[0] is read, which needs at least one word.
    if (words.empty()) return play_command("show", {});
    const std::string& command = words[0];
    const std::vector<std::string> rest(words.begin() + 1, words.end());
    if (command == "-h" || command == "--help") {
        std::cout << usage();
        return 0;
    }
    if (command == "--version") {
        std::cout << "lanterns " << lanterns::apps::kVersion << " (source revision "
                  << lanterns::apps::kSourceRevision << ")\n";
        return 0;
    }
    if (command == "run" || command == "show") return play_command(command, rest);
    if (command == "picture") return lanterns::apps::picture_command(rest);
    if (command == "script") return lanterns::apps::script_command(rest);
    // An option in first place means the show without its name. All the words are passed, not
    // rest, because the first is itself an option: `lanterns --headless` becomes "show" with
    // {"--headless"}. The tests for --help and --version must stay above this one, or those words
    // would go to the show's options.
    if (command.starts_with("-")) return play_command("show", words);
    std::cerr << "lanterns: unknown command " << command << " (try --help)\n";
    return lanterns::base::kExitUsage;
}

int main(int argc, char** argv) {
    return lanterns::files::guarded_main("lanterns", [&] { return lanterns_main(argc, argv); });
}
