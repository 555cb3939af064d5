/*
 * Turns the words after `lanterns show` or `lanterns run` into a PlayOptions, or into one line
 * naming what is wrong. The parser walks the words once, left to right, and looks each option up
 * in two tables: a flag points at the bool it sets, a valued option at a function that checks the
 * text and stores it. Rules between options are checked after the walk, so they hold in whatever
 * order the options were given. Times become dot-clock ticks here, and the media options share
 * that conversion through time_of_option.
 */
#include "run/play_options.h"

#include <cmath>
#include <cstdlib>
#include <span>
#include <string_view>

#include "common/picture.h"
#include "machine/settings.h"
#include "machine/timing.h"
#include "run/program_table.h"
#include "strokes/stroke_format.h"

namespace lanterns::run {

// The program names, the data file names and the default pool size are put in at each call from
// the code that defines them. The other names, defaults and limits are written out by hand, so a
// change to the option tables below has to be repeated here.
std::string play_usage() {
    return "usage: lanterns show [options]\n"
           "       lanterns run PROGRAM [options]\n"
           "\n"
           "show plays the five parts of the show one after another on one virtual\n"
           "PC, starting in text mode, and stops at the first part that fails.\n"
           "run plays one part on a fresh virtual PC, starting in mode 13h, black.\n"
           "PROGRAM is one of: " +
           program_names() +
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
    // An 'e' is not in the set, so exponents stay allowed: "1e3" is 1000. A minus sign is allowed
    // too, which leaves the range check to the callers.
    if (text.empty() || text.find_first_of(" \t\n\v\f\r+xXpP") != std::string::npos) {
        return std::nullopt;
    }
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // The whole text must have been read, so "12abc" fails. "inf" and "nan" pass the filter above
    // and strtod reads them, as it gives infinity for a number too large for a double; isfinite
    // refuses these.
    if (end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

Failure failure(std::string why) {
    return Failure{std::move(why)};
}

// An option without a value: the setting it turns on.
struct Flag {
    std::string_view name;
    // A pointer to a member, so that the constant table can name a field before there is an
    // object; the parser applies it to the options it is filling.
    bool PlayOptions::*setting;
};

constexpr Flag kFlags[] = {
    {"--no-player", &PlayOptions::no_player},
    {"--lossless", &PlayOptions::lossless},
    {"--mute", &PlayOptions::mute},
    {"--headless", &PlayOptions::headless},
    {"--fullscreen", &PlayOptions::fullscreen},
};

Status set_pace(PlayOptions& options, const std::string& value) {
    if (value != "show" && value != "display")
        return Failure{"--pace: show or display, not " + value};
    // The check above lets only two words through, so whatever is not "show" here is "display". A
    // third pace would need a change in both places.
    options.pacing =
        value == "show" ? present::Pacing::show_clock : present::Pacing::display_refresh;
    return {};
}

Status set_scale(PlayOptions& options, const std::string& value) {
    if (value != "sharp" && value != "integer")
        return Failure{"--scale: sharp or integer, not " + value};
    options.scaling = value == "sharp" ? present::Scaling::sharp : present::Scaling::integer;
    return {};
}

// Given twice, the later time replaces the earlier one, unlike --key-at, which collects its times.
Status set_screenshot_at(PlayOptions& options, const std::string& value) {
    options.screenshot_at_ticks = LANTERNS_TRY(time_of_option("--screenshot-at", value));
    return {};
}

Status add_key_press(PlayOptions& options, const std::string& value) {
    // Presses stay in the order given, neither sorted nor freed of duplicates.
    options.key_press_ticks.push_back(LANTERNS_TRY(time_of_option("--key-at", value)));
    return {};
}

Status set_memory(PlayOptions& options, const std::string& value) {
    const auto bytes = parse_number(value);
    // The upper limit is 2^32, itself allowed. Doubles hold whole numbers of that size exactly, so
    // the floor test finds any fraction and the cast below loses nothing: "1.5" is refused, "1e6"
    // is 1000000 and 0 is accepted.
    if (!bytes || *bytes < 0 || *bytes > 4294967296.0 || *bytes != std::floor(*bytes)) {
        return Failure{"--memory: not a byte count: " + value};
    }
    options.memory_bytes = static_cast<uint64_t>(*bytes);
    return {};
}

// A file or folder, taken as it is written.
template <std::optional<std::filesystem::path> PlayOptions::*path>
Status set_path(PlayOptions& options, const std::string& value) {
    // The field is a template argument, so one body yields a separate plain function for each path
    // option in the table. The disk is not looked at here: a path that does not exist is accepted
    // at this stage.
    options.*path = value;
    return {};
}

Status set_data(PlayOptions& options, const std::string& value) {
    options.data_dir = value;
    // data_dir is "." even without the option, so the path alone cannot tell `--data .` from no
    // --data at all.
    options.data_named = true;
    return {};
}

// What a run writes, shaped by media_options.h.
template <Status (*set)(MediaOptions&, const std::string&)>
Status set_media(PlayOptions& options, const std::string& value) {
    // Gives a setter that knows only MediaOptions the signature the table asks for. The setter is
    // a template argument because a plain function pointer has no room to carry one along.
    return set(options.media, value);
}

// An option with a value, and how it takes the value: set, or refused with
// one line saying what is wrong with it.
struct ValueOption {
    std::string_view name;
    // The parser passes the error text on unchanged, so a function here has to name its option in
    // the message itself.
    Status (*apply)(PlayOptions& options, const std::string& value);
};

// Every option that takes a value: the parser asks this list, and only this
// list, whether a word is one.
constexpr ValueOption kValueOptions[] = {
    {"--data", set_data},
    {"--frames", set_path<&PlayOptions::frames_dir>},
    {"--digests", set_path<&PlayOptions::digests_path>},
    {"--record", set_path<&PlayOptions::record_path>},
    {"--music", set_path<&PlayOptions::music_file>},
    {"--key-at", add_key_press},
    {"--memory", set_memory},
    {"--pace", set_pace},
    {"--scale", set_scale},
    {"--screenshot-at", set_screenshot_at},
    {"--fps", set_media<set_fps>},
    {"--size", set_media<set_size>},
    {"--from", set_media<set_from>},
    {"--to", set_media<set_to>},
};

// The entry of `table` named `name`; null when there is none.
template <typename Option>
const Option* find_option(std::span<const Option> table, std::string_view name) {
    // Names must match in full, so an abbreviation such as --full is not found. The pointer
    // returned leads into the table, which has to outlive it; both tables here are static.
    for (const Option& option : table) {
        if (option.name == name) return &option;
    }
    return nullptr;
}

}  // namespace

std::vector<const Program*> programs_to_play(const PlayOptions& options) {
    // An unknown name would put a null pointer in the list. parse_play_options lets only known
    // names through, but a result with `help` set may hold no name yet, so ask for help before
    // calling this.
    if (!options.whole_show) return {find_program(options.program)};
    std::vector<const Program*> programs;
    // The loop variable has to be a reference: the list keeps the addresses of the table's own
    // entries, and the address of a copy would dangle.
    for (const Program& program : show_programs()) programs.push_back(&program);
    return programs;
}

std::optional<uint64_t> seconds_to_ticks(const std::string& text) {
    const auto seconds = parse_number(text);
    // The range is checked before the conversion, because llround has no specified result for a
    // value that does not fit its return type.
    if (!seconds || *seconds < 0 || *seconds > 1e6) return std::nullopt;
    // Rounded to the nearest tick and not cut off, since a decimal fraction may be held as a
    // double slightly below its true value and would then lose a tick.
    return static_cast<uint64_t>(
        std::llround(*seconds * static_cast<double>(machine::kDotClockHz)));
}

Result<uint64_t> time_of_option(std::string_view option, const std::string& value) {
    const auto ticks = seconds_to_ticks(value);
    if (!ticks) return Failure{std::string(option) + ": not a time in seconds: " + value};
    return *ticks;
}

Result<PlayOptions> parse_play_options(const std::string& command,
                                       const std::vector<std::string>& arguments) {
    PlayOptions options;
    // Any command other than "show" is taken as "run"; refusing other words is left to the caller.
    options.whole_show = command == "show";
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Help ends the parsing at once, so later words are not checked and `run --help` needs no
        // program. A mistake in an earlier word is still reported first.
        if (argument == "-h" || argument == "--help") {
            options.help = true;
            return options;
        }
        if (argument.starts_with("-")) {
            // "--option value" or "--option=value".
            const size_t equals =
                argument.starts_with("--") ? argument.find('=') : std::string::npos;
            // With no '=' the length is npos and the whole word is kept; "--fps=60" gives "--fps".
            // Words with a single dash are not split and end as unknown options, as the names in
            // both tables begin with two.
            const std::string option = argument.substr(0, equals);
            if (const Flag* flag = find_option<Flag>(kFlags, option)) {
                // A flag can only be turned on, so `--mute=0` is refused and not read as on.
                if (equals != std::string::npos) return failure(option + " takes no value");
                options.*flag->setting = true;
                continue;
            }
            const ValueOption* valued = find_option<ValueOption>(kValueOptions, option);
            if (valued == nullptr) return failure("unknown option " + option);
            std::string value;
            if (equals != std::string::npos) {
                // Cut at the first '=' only, so `--data=a=b` gives "a=b". `--data=` hands on an
                // empty value and does not take the next word.
                value = argument.substr(equals + 1);
            } else if (i + 1 < arguments.size()) {
                // Moving the index keeps the loop from reading the value as a word of its own. The
                // next word is taken even when it begins with a dash: `--key-at -1` is refused as
                // a time, not as an unknown option.
                value = arguments[++i];
            } else {
                return failure(option + " needs a value");
            }
            if (const Status applied = valued->apply(options, value); !applied)
                return failure(applied.error());
        } else if (!options.whole_show && options.program.empty()) {
            // Looked up at once, so an unknown name is reported before the words after it are
            // read. Once a name is stored, a second one falls to the last branch, as does any name
            // after `show`.
            if (find_program(argument) == nullptr) {
                return failure("unknown program " + argument +
                               " (the programs: " + program_names() + ")");
            }
            options.program = argument;
        } else {
            return failure("unexpected argument " + argument);
        }
    }
    // From here on all words are known, so --lossless may stand before the --record it needs. When
    // several rules are broken, the first one checked is reported.
    if (!options.whole_show && options.program.empty()) return failure("run: which program?");
    if (options.lossless && !options.record_path) return failure("--lossless needs --record FILE");
    if (options.no_player && options.music_file) {
        return failure("--music: the player plays it, and --no-player leaves the player out");
    }
    if (const Status agreed = check_media_options(options); !agreed) return failure(agreed.error());
    return options;
}

}  // namespace lanterns::run
