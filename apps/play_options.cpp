/*
 * Parses what follows show or run into a PlayOptions, or into one line naming the trouble. Flags
 * are handled in the main loop, and options with a value go through apply_option, which reports a
 * problem as text. Rules that involve more than one word, such as --lossless needing --record,
 * wait until the loop is over so that the order of the words does not matter.
 */
#include "apps/play_options.h"

#include <charconv>
#include <cmath>

#include "apps/program_table.h"
#include "machine/timing.h"

namespace lanterns::apps {

// The parts, the defaults and the recording format are plain text here and do not follow the code;
// a change to any of them has to be repeated in this text.
const char kPlayUsage[] =
    "usage: lanterns show [options]\n"
    "       lanterns run PROGRAM [options]\n"
    "\n"
    "show plays the five parts of the show one after another on one virtual\n"
    "PC, starting in text mode, and stops at the first part that fails.\n"
    "run plays one part on a fresh virtual PC, starting in mode 13h, black.\n"
    "PROGRAM is one of: opening, lenses, vectors, strokes, closing.\n"
    "Both play headless and exit with the last program's exit code: 0 for a\n"
    "normal end or a key press, 1 when a program stops with a failure message.\n"
    "\n"
    "options:\n"
    "  --data DIR         folder with LANTERNS.05H and LANTERNS.04H (default: .)\n"
    "  --frames DIR       write every latched image that differs from the one\n"
    "                     before it as DIR/NNNNNN.png (NNNNNN: the refresh)\n"
    "  --record FILE      record every refresh as a video frame (1600x1200,\n"
    "                     70.086 fps, H.264) to FILE, ending in .mp4 or .mkv;\n"
    "                     plays headless at full speed, with a progress bar\n"
    "  --lossless         with --record: every pixel exact (lossless RGB H.264),\n"
    "                     for editing; bigger files that fewer players play\n"
    "  --key-at SECONDS   press a key at this virtual time (0: one is waiting at\n"
    "                     the start); may be given more than once\n"
    "  --memory BYTES     size of the extended memory pool (default 16777216)\n"
    "  --no-player        leave out the resident music player (it is loaded by\n"
    "                     default); opening and closing then draw nothing,\n"
    "                     send nothing, leave the display as they found it and\n"
    "                     exit with 0\n"
    "  --music FILE       the module the player plays (MOD, S3M, XM, IT and the\n"
    "                     other tracker formats); by default the bundled tune\n"
    "  --mute             no sound: the player stays resident and its counter\n"
    "                     follows the song as ever\n"
    "  -h, --help         this text\n"
    "\n"
    "Bad options exit with 2 before anything runs.\n";

namespace {

std::optional<double> parse_number(const std::string& text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Three ways to fail: no number at the start or one out of range, something left over as in
    // "12s", and the "inf" or "nan" that from_chars accepts. The range checks of the callers can
    // therefore count on a finite value.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// An empty options field is what marks a failed parse for the caller; the text is only for the
// message.
PlayParse failure(std::string why) {
    return PlayParse{std::nullopt, std::move(why)};
}

// Applies one option that takes a value; an empty string when it was good.
std::string apply_option(PlayOptions& options, const std::string& option,
                         const std::string& value) {
    if (option == "--data") {
        // A repeated --data overwrites the earlier one, as with the other single values; only
        // --key-at collects.
        options.data_dir = value;
    } else if (option == "--frames") {
        options.frames_dir = value;
    } else if (option == "--record") {
        options.record_path = value;
    } else if (option == "--key-at") {
        const auto seconds = parse_number(value);
        // Zero is allowed, for a key waiting at the start, and the upper limit is a million
        // seconds, itself included.
        if (!seconds || *seconds < 0 || *seconds > 1e6)
            return "--key-at: not a time in seconds: " + value;
        // Stored as dot clock ticks, not seconds. Rounding keeps a time from landing a tick early
        // when the product falls just under a whole number.
        options.key_press_ticks.push_back(static_cast<uint64_t>(
            std::llround(*seconds * static_cast<double>(machine::kDotClockHz))));
    } else if (option == "--music") {
        options.music_file = value;
    } else if (option == "--memory") {
        const auto bytes = parse_number(value);
        // Takes whole counts from 0 to 4294967296, both ends included. The number is read as
        // floating point, so 1e6 is good and means 1000000, while 0.5 fails the floor test.
        if (!bytes || *bytes < 0 || *bytes > 4294967296.0 || *bytes != std::floor(*bytes)) {
            return "--memory: not a byte count: " + value;
        }
        options.memory_bytes = static_cast<uint64_t>(*bytes);
    } else {
        // Reached only after a value has been taken, so an unknown option followed by nothing is
        // reported as needing a value instead.
        return "unknown option " + option;
    }
    return {};
}

}  // namespace

PlayParse parse_play_options(const std::string& command,
                             const std::vector<std::string>& arguments) {
    PlayOptions options;
    // Any command other than show is treated as run, so the caller has to pass one of the two.
    options.whole_show = command == "show";
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "-h" || argument == "--help") {
            // Returns before the checks at the end, so `run --help` needs no program. Words before
            // it have been checked already, and an error there wins.
            options.help = true;
            return PlayParse{options, {}};
        }
        if (argument == "--no-player") {
            // The flags are matched before the general dash test below, which would otherwise take
            // the next word as their value.
            options.no_player = true;
        } else if (argument == "--mute") {
            options.mute = true;
        } else if (argument == "--lossless") {
            options.lossless = true;
        } else if (argument.starts_with("-")) {
            if (i + 1 >= arguments.size()) return failure(argument + " needs a value");
            // The value is taken unseen and i moves past it, so `--frames --mute` writes to a
            // folder named --mute and does not mute.
            const std::string problem = apply_option(options, argument, arguments[++i]);
            // An empty string means success, so every refusal in apply_option has to return some
            // text.
            if (!problem.empty()) return failure(problem);
        } else if (!options.whole_show && options.program.empty()) {
            // Only run takes a bare word, and only one. With show, or once the program is set, a
            // bare word falls through to the unexpected argument error.
            if (find_program(argument) == nullptr) return failure("unknown program " + argument);
            options.program = argument;
        } else {
            return failure("unexpected argument " + argument);
        }
    }
    if (!options.whole_show && options.program.empty()) return failure("run: which program?");
    // Checked last, so --lossless may come before --record on the command line.
    if (options.lossless && !options.record_path) return failure("--lossless needs --record FILE");
    return PlayParse{options, {}};
}

}  // namespace lanterns::apps
