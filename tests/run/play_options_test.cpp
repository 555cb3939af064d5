// The runner's words for `show` and `run PROGRAM`, parsed in-process: what
// each good command line asks for, and the one line each bad one is refused
// with (the runner prints it after "lanterns: " and exits with 2, which
// tests/apps/runner_test.cpp checks of the process).
#include "run/play_options.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "machine/timing.h"

namespace lanterns::run {
namespace {

using Words = std::vector<std::string>;

// The words of a command line, the command first.
Result<PlayOptions> parse(const Words& words) {
    // The command is passed apart from its arguments, so the list must hold at least one word.
    return parse_play_options(words.at(0), {words.begin() + 1, words.end()});
}

// Joins with single spaces and no quotes, so a word such as "my data" reads like two. That does no
// harm, as the line serves to name a case when it fails.
std::string line_of(const Words& words) {
    std::string line;
    for (const std::string& word : words) line += (line.empty() ? "" : " ") + word;
    return line;
}

// The fraction of a tick is cut off, not rounded. The tests compare ticks for equality, so the
// parser's own conversion has to come to the same whole number.
constexpr uint64_t ticks_of_seconds(double seconds) {
    return static_cast<uint64_t>(seconds * static_cast<double>(machine::kDotClockHz));
}

TEST(PlayOptions, GoodCommandLinesAskForWhatTheySay) {
    struct Case {
        Words words;
        std::function<void(const PlayOptions&)> check;
    };
    // Each row pairs a command line with a check of the fields it should set, so a row can look at
    // just what its words are about. The first row gives no options and so pins down the defaults.
    const Case cases[] = {
        {{"show"},
         [](const PlayOptions& o) {
             EXPECT_TRUE(o.whole_show);
             EXPECT_EQ(o.data_dir, ".");
             EXPECT_FALSE(o.data_named);
             // 16 shifted left by 20 is 16777216 bytes, or 16 MiB.
             EXPECT_EQ(o.memory_bytes, 16u << 20);
             EXPECT_FALSE(o.headless || o.mute || o.no_player || o.lossless || o.help);
             EXPECT_EQ(o.pacing, present::Pacing::show_clock);
             EXPECT_EQ(o.scaling, present::Scaling::sharp);
             EXPECT_FALSE(o.frames_dir || o.record_path || o.digests_path || o.music_file);
             EXPECT_TRUE(o.key_press_ticks.empty());
         }},
        {{"run", "lenses", "--data", "my data", "--frames=out", "--digests", "d.txt"},
         [](const PlayOptions& o) {
             EXPECT_FALSE(o.whole_show);
             EXPECT_EQ(o.program, "lenses");
             EXPECT_EQ(o.data_dir, "my data");
             EXPECT_TRUE(o.data_named);
             // --frames=out and --digests d.txt use the two ways of giving a value, joined by an
             // equals sign or as the next word; both must end up the same.
             EXPECT_EQ(o.frames_dir, "out");
             EXPECT_EQ(o.digests_path, "d.txt");
         }},
        // Options come before the program as well as after it.
        {{"run", "--headless", "--mute", "strokes", "--key-at", "0", "--key-at=1.5", "--key-at",
          "2e1"},
         [](const PlayOptions& o) {
             // --mute takes no value, so the word after it is free to be the program's name.
             EXPECT_EQ(o.program, "strokes");
             EXPECT_TRUE(o.headless && o.mute);
             // Each --key-at adds a press to the list instead of replacing the one before. The
             // times may be whole, decimal or with an exponent: 2e1 is 20 seconds.
             EXPECT_EQ(o.key_press_ticks,
                       (std::vector<uint64_t>{0, ticks_of_seconds(1.5), ticks_of_seconds(20)}));
         }},
        {{"show", "--pace", "display", "--scale=integer", "--fullscreen", "--memory", "4294967296",
          "--screenshot-at", "1000000"},
         [](const PlayOptions& o) {
             EXPECT_EQ(o.pacing, present::Pacing::display_refresh);
             EXPECT_EQ(o.scaling, present::Scaling::integer);
             EXPECT_TRUE(o.fullscreen);
             // 4294967296 is the largest memory accepted, and one byte more is refused in the
             // table of bad lines. It is 2 to the 32nd, one more than 32 bits can hold, hence the
             // 64-bit constant.
             EXPECT_EQ(o.memory_bytes, uint64_t{1} << 32);
             // A million seconds is likewise the last time accepted; 1000001 is refused below.
             EXPECT_EQ(o.screenshot_at_ticks, ticks_of_seconds(1e6));
         }},
        {{"show", "--record", "show.mkv", "--lossless", "--fps", "30000/1001", "--size",
          "2880x2160", "--from", "10", "--to", "20.5"},
         [](const PlayOptions& o) {
             EXPECT_EQ(o.record_path, "show.mkv");
             EXPECT_TRUE(o.lossless);
             // The rate stays the fraction that was typed. Kept as a decimal, 30000/1001 would
             // have to be rounded.
             EXPECT_EQ(o.media.fps.frames, 30000u);
             EXPECT_EQ(o.media.fps.seconds, 1001u);
             EXPECT_EQ(o.media.size.width, 2880);
             EXPECT_EQ(o.media.size.height, 2160);
             EXPECT_EQ(o.media.clip.from_ticks, ticks_of_seconds(10));
             EXPECT_EQ(o.media.clip.to_ticks, ticks_of_seconds(20.5));
         }},
        {{"run", "opening", "--music", "--tune.xm"},  // a value is taken as it is written
         [](const PlayOptions& o) { EXPECT_EQ(o.music_file, "--tune.xm"); }},
        {{"run", "closing", "--no-player", "--data=a=b"},
         [](const PlayOptions& o) {
             EXPECT_TRUE(o.no_player);
             // The option ends at the first equals sign, and later ones belong to the value.
             EXPECT_EQ(o.data_dir, "a=b");
         }},
        // Help is help wherever it stands, whatever follows it.
        {{"run", "--help", "--bogus"}, [](const PlayOptions& o) { EXPECT_TRUE(o.help); }},
        {{"show", "-h"}, [](const PlayOptions& o) { EXPECT_TRUE(o.help); }},
    };
    for (const Case& c : cases) {
        // The checks sit in lambdas far from this loop, so a failure inside one would not say
        // which command line it was about without the trace.
        SCOPED_TRACE(line_of(c.words));
        const Result<PlayOptions> parsed = parse(c.words);
        // This has to stop the test on failure, because the next line reads the parsed options.
        ASSERT_TRUE(parsed) << parsed.error();
        c.check(*parsed);
    }
}

TEST(PlayOptions, EachBadCommandLineIsRefusedWithTheLineThatNamesItsCulprit) {
    struct Case {
        Words words;
        // The whole message is compared, not a part of it, so a change of wording in the parser
        // has to be made here as well.
        std::string line;
    };
    // Some rows differ by little on purpose. --key-at as the last word lacks a value, while
    // --key-at= has an empty one that is no time. --lossless= counts as giving a value, though
    // nothing follows the sign. -1 after --key-at is taken as its value and refused as a time, not
    // as an unknown option. The times 0x10, inf and nan are forms that C's strtod would read, so
    // they show that the parser is stricter. Rows with a bad --fps, --size or --from also name a
    // --record file, which leaves the value as the sole thing to complain about.
    const Case cases[] = {
        // Programs and plain words.
        {{"run"}, "run: which program?"},
        {{"run", "--headless"}, "run: which program?"},
        {{"run", "nosuch"},
         "unknown program nosuch (the programs: opening, lenses, vectors, strokes, closing)"},
        {{"run", "Lenses"},
         "unknown program Lenses (the programs: opening, lenses, vectors, strokes, closing)"},
        {{"run", "lenses", "vectors"}, "unexpected argument vectors"},
        {{"show", "lenses"}, "unexpected argument lenses"},
        // Options that are not, or are given wrongly.
        {{"run", "lenses", "--bogus"}, "unknown option --bogus"},
        {{"run", "lenses", "--bogus", "1"}, "unknown option --bogus"},
        {{"run", "lenses", "--bogus=1"}, "unknown option --bogus"},
        {{"run", "lenses", "-x"}, "unknown option -x"},
        {{"run", "lenses", "-"}, "unknown option -"},
        {{"show", "--headless=yes"}, "--headless takes no value"},
        {{"show", "--lossless="}, "--lossless takes no value"},
        {{"show", "--data"}, "--data needs a value"},
        {{"show", "--headless", "--key-at"}, "--key-at needs a value"},
        // Values.
        {{"show", "--key-at", "soon"}, "--key-at: not a time in seconds: soon"},
        {{"show", "--key-at", "-1"}, "--key-at: not a time in seconds: -1"},
        {{"show", "--key-at", "1000001"}, "--key-at: not a time in seconds: 1000001"},
        {{"show", "--key-at", "0x10"}, "--key-at: not a time in seconds: 0x10"},
        {{"show", "--key-at", "+1"}, "--key-at: not a time in seconds: +1"},
        {{"show", "--key-at", " 1"}, "--key-at: not a time in seconds:  1"},
        {{"show", "--key-at", "inf"}, "--key-at: not a time in seconds: inf"},
        {{"show", "--key-at", "nan"}, "--key-at: not a time in seconds: nan"},
        {{"show", "--key-at="}, "--key-at: not a time in seconds: "},
        {{"show", "--memory", "-5"}, "--memory: not a byte count: -5"},
        {{"show", "--memory=lots"}, "--memory: not a byte count: lots"},
        {{"show", "--memory", "1.5"}, "--memory: not a byte count: 1.5"},
        {{"show", "--memory", "4294967297"}, "--memory: not a byte count: 4294967297"},
        {{"show", "--pace", "fast"}, "--pace: show or display, not fast"},
        {{"show", "--scale", "blurry"}, "--scale: sharp or integer, not blurry"},
        {{"show", "--screenshot-at", "later"}, "--screenshot-at: not a time in seconds: later"},
        {{"show", "--record", "a.mp4", "--fps", "0"},
         "--fps: not a frame rate from 1 to 1000 (60, 50, 30000/1001): 0"},
        {{"show", "--record", "a.mp4", "--fps", "abc"},
         "--fps: not a frame rate from 1 to 1000 (60, 50, 30000/1001): abc"},
        {{"show", "--record", "a.mp4", "--size", "1601x1200"},
         "--size 1601x1200: width and height must be even (the encoder needs that)"},
        {{"show", "--record", "a.mp4", "--size", "big"},
         "--size: not WIDTHxHEIGHT (1440x1080): big"},
        {{"show", "--record", "a.mp4", "--from", "soon"}, "--from: not a time in seconds: soon"},
        // Options that need others, or exclude them.
        {{"run", "opening", "--lossless"}, "--lossless needs --record FILE"},
        {{"run", "opening", "--no-player", "--music", "x.xm"},
         "--music: the player plays it, and --no-player leaves the player out"},
        {{"show", "--fps", "60"}, "--fps needs --record FILE"},
        {{"show", "--headless", "--size", "800x600"},
         "--size needs --record FILE, --screenshot-at SECONDS or the window"},
        {{"show", "--from", "1"}, "--from needs --record, --frames, --digests or --screenshot-at"},
        {{"show", "--to", "1"}, "--to needs --record, --frames, --digests or --screenshot-at"},
        {{"show", "--record", "a.mp4", "--from", "20", "--to", "10"},
         "--to must come after --from"},
        {{"show", "--record", "a.mp4", "--to", "0.01"},
         "--to: the first picture comes at 0.0143 seconds"},
    };
    // No row stops the loop when it fails, so one run reports every message that has changed. The
    // last row's 0.0143 seconds is one refresh, 1 / 70.086: a clip ending at 0.01 would close
    // before there was a picture to show.
    for (const Case& c : cases) {
        const Result<PlayOptions> parsed = parse(c.words);
        EXPECT_FALSE(parsed) << line_of(c.words);
        EXPECT_EQ(parsed.error(), c.line) << line_of(c.words);
    }
}

}  // namespace
}  // namespace lanterns::run
