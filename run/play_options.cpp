/*
 * Turns the words of a command line into one PlayOptions, or into one line saying why it was
 * refused, and holds the help text. parse_play_options walks the arguments once, trying each
 * dashed word first as a flag and then as an option with a value. The value goes down a chain of
 * appliers that answer with strings, where an empty one means success. Checks between options wait
 * for the end of the walk, so they do not depend on the order of the arguments. The first problem
 * ends the parse, and programs_to_play turns accepted options into the programs to run.
 */
#include "run/play_options.h"

#include <cmath>
#include <cstdlib>

#include "common/picture.h"
#include "machine/settings.h"
#include "machine/timing.h"
#include "run/program_table.h"
#include "strokes/stroke_format.h"

namespace lanterns::apps {

// The program names, file names and default pool size are spliced in from their own definitions
// and so follow them. The other figures and the option names are plain text here, and the parser
// does not read this text, so a new option or a changed default has to be written in both places.
std::string play_usage() {
    return "usage: lanterns show [options]\n"
           "       lanterns run PROGRAM [options]\n"
           "\n"
           "show plays the five parts of the show one after another on one virtual\n"
           "PC, starting in text mode, and stops at the first part that fails.\n"
           "run plays one part on a fresh virtual PC, starting in mode 13h, black.\n"
           "PROGRAM is one of: " +
           run::program_names() +
           ".\n"
           "Both play in a window, in real time, and exit with the last program's exit\n"
           "code: 0 for a normal end or a key press, 1 when a program stops with a\n"
           "failure message. In the window every key goes to the show (one key ends the\n"
           "current part and the rest), except Alt+Enter and F11 (fullscreen) and F12\n"
           "(a screenshot). Closing the window ends the run with 0, Ctrl+C with 130,\n"
           "SIGTERM with 143 and SIGHUP with 129 (a recording is finished and kept).\n"
           "\n"
           "options:\n"
           "  --data DIR         folder with " +
           common::kPictureFileName + " and " + strokes::kScriptFileName +
           "; a part whose\n"
           "                     file DIR lacks fails as it would on the PC. Without\n"
           "                     --data the current folder is used, and the bundled\n"
           "                     sample stands in for a file it lacks\n"
           "  --frames DIR       write every latched image that differs from the one\n"
           "                     before it as DIR/NNNNNN.png (NNNNNN: the refresh)\n"
           "  --digests FILE     write \"NNNNNN <sha1>\" for every latched image that differs\n"
           "                     from the one before it to FILE, to compare two builds\n"
           "  --record FILE      record every refresh as a video frame (1600x1200,\n"
           "                     70.086 fps, H.264) to FILE, ending in .mp4 or .mkv;\n"
           "                     plays headless at full speed, with a progress bar\n"
           "  --lossless         with --record: every pixel exact (lossless RGB H.264),\n"
           "                     for editing; bigger files that fewer players play. At\n"
           "                     1600x1200 and its multiples each pixel of the show is\n"
           "                     an exact block; other sizes keep the scaled picture\n"
           "  --fps RATE         with --record: frames a second, 70.086 (default: one\n"
           "                     frame per refresh, every image kept), 60, 50, 30 or\n"
           "                     N/D; each frame shows the newest image latched by its\n"
           "                     instant (at 60 about one image in seven is never shown)\n"
           "  --size WxH         of the recording and the screenshots (default\n"
           "                     1600x1200, 5x6 per pixel); even sizes; other sizes are\n"
           "                     scaled as the window's sharp scaling, with black bars\n"
           "                     when not 4:3; 2880x2160 suits video sites\n"
           "  --from SECONDS     with --record, --frames, --digests or --screenshot-at:\n"
           "  --to SECONDS       write only from or to this virtual time (the run still\n"
           "                     plays from the start); a clip's sound fades in and out\n"
           "                     over 10 ms\n"
           "  --key-at SECONDS   press a key at this virtual time (0: one is waiting at\n"
           "                     the start); may be given more than once\n"
           "  --memory BYTES     size of the extended memory pool (default " +
           std::to_string(machine::kDefaultMemoryPoolBytes) +
           ")\n"
           "  --no-player        leave out the resident music player (it is loaded by\n"
           "                     default); opening and closing then draw nothing,\n"
           "                     send nothing, leave the display as they found it and\n"
           "                     exit with 0\n"
           "  --music FILE       the module the player plays (MOD, S3M, XM, IT and the\n"
           "                     other tracker formats); by default the bundled tune\n"
           "  --mute             no sound: the player stays resident and its counter\n"
           "                     follows the song as ever\n"
           "  --headless         no window and no waiting: as fast as the machine runs\n"
           "                     (a recording always is)\n"
           "  --fullscreen       start the window fullscreen\n"
           "  --pace show        the show's own clock, 70.086 refreshes a second (default)\n"
           "  --pace display     one latched image per display refresh: smoother, and\n"
           "                     slower or faster by the ratio of the two rates\n"
           "  --scale sharp      whole-number pixel multiples, then a smooth fit (default)\n"
           "  --scale integer    whole-number pixel multiples only\n"
           "  --screenshot-at SECONDS  write the image on screen at this virtual time as\n"
           "                     lanterns-NNNNNN.png (5x6 pixels per pixel, or --size)\n"
           "                     in the current folder\n"
           "  -h, --help         this text\n"
           "\n"
           "Bad options exit with 2 before anything runs.\n";
}

namespace {

// A decimal number, whole text. The web page parses its options here too, and
// its libc++ has no std::from_chars for double; strtod in the "C" locale (the
// runner never sets another) reads the same numbers once what from_chars
// refuses (leading blanks or "+", hexadecimal) is refused first.
std::optional<double> parse_number(const std::string& text) {
    // Empty text needs its own test: strtod would convert nothing and leave `end` at the start,
    // which is also the end of an empty text, so "" would pass as 0.
    if (text.empty() || text.find_first_of(" \t\n\v\f\r+xXpP") != std::string::npos) {
        return std::nullopt;
    }
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // For "12s" strtod stops at the s, short of the end, so the text is refused. The finite test
    // catches "inf", "nan" and overflow such as 1e999. A minus sign gets through, so callers check
    // the range themselves.
    if (end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// The absent options are what mark a refusal; a good parse carries options and an empty line.
PlayParse failure(std::string why) {
    return PlayParse{std::nullopt, std::move(why)};
}

// Applies an option without a value; false when `option` is not one.
bool apply_flag(PlayOptions& options, const std::string& option) {
    // The whole word must match. False sends the word on to be tried as an option with a value, so
    // a flag missing from this chain would be reported as unknown.
    if (option == "--no-player") {
        options.no_player = true;
    } else if (option == "--lossless") {
        options.lossless = true;
    } else if (option == "--mute") {
        options.mute = true;
    } else if (option == "--headless") {
        options.headless = true;
    } else if (option == "--fullscreen") {
        options.fullscreen = true;
    } else {
        return false;
    }
    return true;
}

// The options of how a person sees the run; nullopt when `option` is not one.
std::optional<std::string> apply_view_option(PlayOptions& options, const std::string& option,
                                             const std::string& value) {
    if (option == "--pace") {
        if (value != "show" && value != "display") return "--pace: show or display, not " + value;
        options.pacing =
            value == "show" ? frontend::Pacing::show_clock : frontend::Pacing::display_refresh;
    } else if (option == "--scale") {
        if (value != "sharp" && value != "integer")
            return "--scale: sharp or integer, not " + value;
        options.scaling = value == "sharp" ? frontend::Scaling::sharp : frontend::Scaling::integer;
    } else if (option == "--screenshot-at") {
        options.screenshot_at_ticks = seconds_to_ticks(value);
        if (!options.screenshot_at_ticks) return "--screenshot-at: not a time in seconds: " + value;
    } else {
        return std::nullopt;
    }
    // The option belonged here and its value was good. Returning nullopt instead would let
    // apply_option try the rest of its chain and end with "unknown option".
    return std::string();
}

// Applies one option that takes a value; an empty string when it was good.
std::string apply_option(PlayOptions& options, const std::string& option,
                         const std::string& value) {
    // Any string, even an empty one, settles the option and is passed on as the answer; only
    // nullopt lets the search go on to the next group.
    if (auto problem = apply_view_option(options, option, value)) return *problem;
    if (auto problem = apply_media_option(options.media, option, value)) return *problem;
    if (option == "--data") {
        options.data_dir = value;
        // Set whenever the option is given, whatever folder it names, so naming the current folder
        // differs from leaving --data out.
        options.data_named = true;
    } else if (option == "--frames") {
        options.frames_dir = value;
    } else if (option == "--digests") {
        options.digests_path = value;
    } else if (option == "--record") {
        options.record_path = value;
    } else if (option == "--key-at") {
        const auto ticks = seconds_to_ticks(value);
        if (!ticks) return "--key-at: not a time in seconds: " + value;
        // Repeats add up here, in the order given and not sorted, while a repeated --record or
        // --frames replaces the earlier value.
        options.key_press_ticks.push_back(*ticks);
    } else if (option == "--music") {
        options.music_file = value;
    } else if (option == "--memory") {
        const auto bytes = parse_number(value);
        // The number is read as a double, so 1e6 is a good count and 1.5 is refused by the floor
        // test. The upper limit is 2^32 and is itself allowed, one more than 32 bits can hold,
        // hence the 64-bit cast below. Doubles hold every whole number in this range exactly.
        if (!bytes || *bytes < 0 || *bytes > 4294967296.0 || *bytes != std::floor(*bytes)) {
            return "--memory: not a byte count: " + value;
        }
        options.memory_bytes = static_cast<uint64_t>(*bytes);
    } else {
        // parse_play_options compares against this exact text to learn whether an option exists,
        // so the wording must stay the same in both places.
        return "unknown option " + option;
    }
    return {};
}

}  // namespace

// Expects options from a successful parse without help, where a single program's name has already
// been found in the table. The pointers for the whole show refer to the table's own entries, not
// copies, and keep its order.
std::vector<const run::Program*> programs_to_play(const PlayOptions& options) {
    if (!options.whole_show) return {run::find_program(options.program)};
    std::vector<const run::Program*> programs;
    for (const run::Program& program : run::show_programs()) programs.push_back(&program);
    return programs;
}

// Rounds to the nearest tick of the dot clock. 0 is a good time and gives tick 0; negative times
// are refused, since the result is unsigned, and so is anything over a million seconds, which
// bounds the product given to llround.
std::optional<uint64_t> seconds_to_ticks(const std::string& text) {
    const auto seconds = parse_number(text);
    if (!seconds || *seconds < 0 || *seconds > 1e6) return std::nullopt;
    return static_cast<uint64_t>(
        std::llround(*seconds * static_cast<double>(machine::kDotClockHz)));
}

PlayParse parse_play_options(const std::string& command,
                             const std::vector<std::string>& arguments) {
    PlayOptions options;
    // Any command other than "show" is parsed as a run of one program.
    options.whole_show = command == "show";
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Help wins over everything after it and skips the closing checks, so `run -h` works
        // without a program; the caller must look at `help` before using the rest. A bad argument
        // before it still fails first.
        if (argument == "-h" || argument == "--help") {
            options.help = true;
            return PlayParse{options, {}};
        }
        if (argument.starts_with("-")) {
            // "--option value" or "--option=value".
            const size_t equals =
                argument.starts_with("--") ? argument.find('=') : std::string::npos;
            // Only the first = splits, so --data=a=b has the value a=b. Without one, `equals` is
            // npos and substr gives the whole word, as it does for words with a single dash.
            const std::string option = argument.substr(0, equals);
            if (apply_flag(options, option)) {
                if (equals != std::string::npos) return failure(option + " takes no value");
                continue;
            }
            // Whether it is an option at all, asked of the one list of them.
            PlayOptions scratch;
            // A trial with a dummy value on scratch options, so that --key-at, for one, adds no
            // key press to the real ones. Options that refuse "0", such as --pace, answer with
            // another text and so count as known. Asking first means a misspelt last word is
            // called unknown, not said to need a value.
            const std::string unknown = "unknown option " + option;
            if (apply_option(scratch, option, "0") == unknown) return failure(unknown);
            std::string value;
            if (equals != std::string::npos) {
                value = argument.substr(equals + 1);
            } else if (i + 1 < arguments.size()) {
                // The next word is taken whatever it looks like, and the loop then skips it: in
                // `--data -h` the folder is "-h" and no help is shown. `--key-at -1` therefore
                // reaches the time check and is refused there.
                value = arguments[++i];
            } else {
                return failure(option + " needs a value");
            }
            const std::string problem = apply_option(options, option, value);
            if (!problem.empty()) return failure(problem);
        } else if (!options.whole_show && options.program.empty()) {
            // Only the first bare word of a run gets here. A second one, or any bare word after
            // show, is an unexpected argument. Checking the name now lets the failure list the
            // programs there are.
            if (run::find_program(argument) == nullptr) {
                std::string known;
                for (const run::Program& program : run::show_programs())
                    known += (known.empty() ? "" : ", ") + std::string(program.name);
                return failure("unknown program " + argument + " (the programs: " + known + ")");
            }
            options.program = argument;
        } else {
            return failure("unexpected argument " + argument);
        }
    }
    // These checks need the whole command line: --lossless may come before the --record it depends
    // on.
    if (!options.whole_show && options.program.empty()) return failure("run: which program?");
    if (options.lossless && !options.record_path) return failure("--lossless needs --record FILE");
    if (options.no_player && options.music_file) {
        return failure("--music: the player plays it, and --no-player leaves the player out");
    }
    if (std::string problem = check_media_options(options); !problem.empty())
        return failure(problem);
    return PlayParse{options, {}};
}

}  // namespace lanterns::apps
