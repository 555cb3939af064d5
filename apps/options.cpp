/*
 * Turns the words of the command line into a RunOptions, or into one line saying which word was
 * wrong. A single pass reads the words from left to right, so options may stand before, between or
 * after the command and the program, and the first bad word ends the parse. Nothing is opened or
 * played here; names are checked against the program table and numbers against their ranges.
 */
#include "apps/options.h"

#include <charconv>
#include <cmath>

#include "apps/program_table.h"
#include "machine/timing.h"

namespace lanterns::apps {

// The defaults and the list of parts are typed out by hand. The 16777216 is the 16u << 20 of
// RunOptions, so a change there or in the program table needs one here too.
const char kUsage[] =
    "usage: lanterns run PROGRAM [options]\n"
    "       lanterns --help\n"
    "\n"
    "Plays one part of the show on a fresh virtual PC, headless, and exits\n"
    "with the program's exit code (1 when it stops with a failure message).\n"
    "PROGRAM is one of: opening, lenses, vectors, strokes, closing.\n"
    "\n"
    "options:\n"
    "  --data DIR         folder with LANTERNS.05H and LANTERNS.04H (default: .)\n"
    "  --frames DIR       write every latched image that differs from the one\n"
    "                     before it as DIR/NNNNNN.png (NNNNNN: the refresh)\n"
    "  --key-at SECONDS   press a key at this virtual time (0: one is waiting at\n"
    "                     the start); may be given more than once\n"
    "  --memory BYTES     size of the extended memory pool (default 16777216)\n"
    "  --no-player        leave out the resident music player (it is loaded by\n"
    "                     default); opening and closing then draw nothing,\n"
    "                     send nothing, leave the display as they found it and\n"
    "                     exit with 0\n"
    "  -h, --help         this text\n"
    "\n"
    "Bad options exit with 2 before anything runs.\n";

namespace {

std::optional<double> parse_number(const std::string& text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number: "1.5x" stops before the end and is refused, as is an empty
    // string. from_chars also reads "inf" and "nan", which the last test turns away.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

ParseResult failure(std::string why) {
    return ParseResult{std::nullopt, std::move(why)};
}

}  // namespace

ParseResult parse_options(const std::vector<std::string>& arguments) {
    RunOptions options;
    if (arguments.empty()) return failure("no command given (try --help)");
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "-h" || argument == "--help") {
            // Help replaces a command already read and skips the checks after the loop, so `run
            // --help` works without a program. A bad word before it is still reported first.
            options.command = "help";
            return ParseResult{options, {}};
        }
        if (argument == "--no-player") {
            options.no_player = true;
            continue;
        }
        if (argument.starts_with("--")) {
            // Every other word with two dashes is taken to need a value, so an unknown option at
            // the very end is reported as lacking one.
            if (i + 1 >= arguments.size()) return failure(argument + " needs a value");
            // The next word is used whatever it looks like: `--data --help` names a folder called
            // --help.
            const std::string& value = arguments[++i];
            if (argument == "--data") {
                options.data_dir = value;
            } else if (argument == "--frames") {
                options.frames_dir = value;
            } else if (argument == "--key-at") {
                const auto seconds = parse_number(value);
                if (!seconds || *seconds < 0 || *seconds > 1e6) {
                    return failure("--key-at: not a time in seconds: " + value);
                }
                // Seconds become dot clock ticks, rounded to the nearest one. Repeated options add
                // up in the order given, without sorting.
                options.key_press_ticks.push_back(static_cast<uint64_t>(
                    std::llround(*seconds * static_cast<double>(machine::kDotClockHz))));
            } else if (argument == "--memory") {
                const auto bytes = parse_number(value);
                // 4294967296 is 2 to the 32nd and is itself allowed, which is why the count is
                // kept in 64 bits. Comparing with floor refuses fractions: 1e6 passes as 1000000,
                // 16.5 does not.
                if (!bytes || *bytes < 0 || *bytes > 4294967296.0 || *bytes != std::floor(*bytes)) {
                    return failure("--memory: not a byte count: " + value);
                }
                options.memory_bytes = static_cast<uint64_t>(*bytes);
            } else {
                return failure("unknown option " + argument);
            }
        } else if (options.command.empty()) {
            // The first bare word has to be the command and the second the program; a third is an
            // error.
            if (argument != "run") return failure("unknown command " + argument);
            options.command = argument;
        } else if (options.program.empty()) {
            if (find_program(argument) == nullptr) return failure("unknown program " + argument);
            options.program = argument;
        } else {
            return failure("unexpected argument " + argument);
        }
    }
    if (options.command == "run" && options.program.empty()) return failure("run: which program?");
    return ParseResult{options, {}};
}

}  // namespace lanterns::apps
