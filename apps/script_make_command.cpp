// `lanterns script make`: a stroke script from a clip, a GIF, an image
// sequence or a still image.
#include <cmath>
#include <cstdio>
#include <iostream>
#include <optional>
#include <utility>

#include "apps/commands.h"
#include "base/exit_codes.h"
#include "clips/clip_decoder.h"
#include "files/input_file.h"
#include "files/output_file.h"
#include "files/output_not_input.h"
#include "images/image_files.h"
#include "strokes/stroke_format.h"
#include "tools/clip_timeline.h"
#include "tools/glow_follows.h"
#include "tools/script_check.h"
#include "tools/script_maker.h"

namespace lanterns::apps {

namespace {

// Turns a command line into a stroke script file. The words are parsed, OUT is compared with the
// input and opened, the input's frames are gathered in a ClipTimeline, and the script made from
// them is checked before its bytes are committed. The readers hand back their results along two
// paths: frames go into the timeline passed by reference, while a ReadInput returns the
// description and the end time. Refusals before reading starts give the usage exit code, and later
// failures go through `fail` and give the failure code.
constexpr double kDefaultLengthSeconds = 20;
// Bounds --length only; --from has no upper limit. The message in `parse` spells the number out as
// 600, so the two must change together.
constexpr double kLongestSeconds = 600;

struct MakeOptions {
    tools::Framing framing = tools::Framing::fill;
    double from_seconds = 0;
    double length_seconds = kDefaultLengthSeconds;
    // After a successful `parse` this holds exactly two entries in the order typed: INPUT at 0,
    // OUT at 1.
    std::vector<std::string> paths;
};

int fail(const std::string& why) {
    std::cerr << "lanterns script make: " << why << "\n";
    return base::kExitFailure;
}

// A number of seconds, or NaN for a word that is not one.
double seconds_of(const std::string& word) {
    size_t used = 0;
    double value = 0;
    try {
        // stod throws when no number starts the word or when it is out of range, and both
        // exceptions derive from std::exception.
        value = std::stod(word, &used);
    } catch (const std::exception&) {
        return NAN;
    }
    // stod stops quietly at the first character it cannot use: "12s" gives 12 with 2 of 3
    // characters used, so it is refused here. "inf" is used up whole, which is why finiteness is
    // tested as well.
    return used == word.size() && std::isfinite(value) ? value : NAN;
}

// Empty with a message on standard error when the words are wrong.
std::optional<MakeOptions> parse(const std::vector<std::string>& words) {
    MakeOptions options;
    // Options and paths may come in any order, and a repeated option overrides the earlier one:
    // "--fill --fit" ends as fit.
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word == "--fill") {
            options.framing = tools::Framing::fill;
        } else if (word == "--fit") {
            options.framing = tools::Framing::fit;
        } else if (word == "--from" || word == "--length") {
            // An option that is the last word has no number after it; NaN sends that case to the
            // same message as a malformed number.
            const double value = i + 1 < words.size() ? seconds_of(words[i + 1]) : NAN;
            const bool from = word == "--from";
            // NaN fails both tests.
            if (!(from ? value >= 0 : (value > 0 && value <= kLongestSeconds))) {
                std::cerr << "lanterns script make: " << word << " needs "
                          << (from ? "a number of seconds, 0 or more"
                                   : "a number of seconds above 0, at most 600")
                          << "\n";
                return std::nullopt;
            }
            (from ? options.from_seconds : options.length_seconds) = value;
            // Steps over the number just used; otherwise "--from 5 a b" would count 5 as a third
            // path and be refused.
            ++i;
        } else if (word.starts_with("-") && word.size() > 1) {
            std::cerr << "lanterns script make: unknown option " << word << "\n";
            return std::nullopt;
        } else {
            // A lone "-" also lands here as a path, since the option test asks for more than one
            // character.
            options.paths.push_back(word);
        }
    }
    if (options.paths.size() != 2) {
        std::cerr << "lanterns script make: needs INPUT and OUT (try --help)\n";
        return std::nullopt;
    }
    return options;
}

// What was read: its description, and where it ends (0: it holds).
struct ReadInput {
    std::string kind;
    double end_seconds = 0;
};

Result<ReadInput> read_still(const std::string& input, tools::ClipTimeline& timeline) {
    const Result<tools::RgbImage> image = images::read_rgb_image(input);
    if (!image) return Failure{image.error()};
    // The rows are packed without padding, so the stride is three bytes a pixel: 1920 for a width
    // of 640. The view only borrows the pixels of `image`.
    timeline.add_frame(
        0, tools::PixelView{image->width, image->height, 3, static_cast<size_t>(image->width) * 3,
                            image->rgb.data()});
    return ReadInput{
        "still image " + std::to_string(image->width) + "x" + std::to_string(image->height), 0};
}

// Frames laid into the window on the decoder's workers, kept in order.
clips::FrameSink clip_sink(tools::ClipTimeline& timeline) {
    // Copied out so that the laying step, which runs on the workers, does not touch the timeline.
    // The other two callables hold a reference, so the timeline must outlive the sink.
    const tools::Framing framing = timeline.framing();
    return {[&timeline](double time) { return timeline.wants(time); },
            [framing](const tools::PixelView& frame) { return lay_into_window(frame, framing); },
            [&timeline](double time, tools::WindowImage laid) {
                timeline.add_laid_frame(time, std::move(laid));
            }};
}

Result<ReadInput> read_clip(const std::string& input, double from_seconds,
                            tools::ClipTimeline& timeline) {
    const Result<clips::ClipSummary> summary =
        clips::decode_clip(input, from_seconds, clip_sink(timeline));
    if (!summary) return Failure{summary.error()};
    char length[64];
    std::snprintf(length, sizeof length, "%.2f s", summary->end_seconds);
    const std::string kind = summary->kind + " " + std::to_string(summary->width) + "x" +
                             std::to_string(summary->height) +
                             (summary->reached_end ? std::string(", ") + length : std::string());
    // An end exactly at the start counts as nothing to show: a clip ending at 5 s, read from 5 s,
    // is refused even if the timeline holds a frame.
    if (!timeline.has_frames() || (summary->reached_end && summary->end_seconds <= from_seconds)) {
        return Failure{input + ": nothing to show from " + std::to_string(from_seconds) +
                       " s on; it ends at " + length};
    }
    // When decoding stopped before the clip's end, 0 is returned, the same value a still image
    // gives.
    return ReadInput{kind, summary->reached_end ? summary->end_seconds : 0};
}

Result<ReadInput> read_input(const std::string& input, double from_seconds,
                             tools::ClipTimeline& timeline) {
    // A sequence pattern skips the look at the head bytes and goes straight to the clip decoder.
    if (!clips::is_sequence_pattern(input)) {
        const Result<std::vector<uint8_t>> head =
            files::read_input_head(input, images::kStillImageHeadBytes);
        if (!head) return Failure{head.error()};
        // The choice between still and clip rests on the file's first bytes, not on its extension.
        if (images::is_still_image(*head)) return read_still(input, timeline);
    }
    return read_clip(input, from_seconds, timeline);
}

void print_made(const MakeOptions& options, const ReadInput& read, const tools::MadeScript& made,
                const tools::GlowFollows& glow, const tools::ScriptReport& report) {
    char line[700];
    // The length shown is worked back from the frames of pass 1 rather than copied from --length.
    // The arguments must stay in step with the format's conversions.
    std::snprintf(line, sizeof line,
                  "%s: stroke script from %s (%s; %s, %.2f s from %.2f s)\n"
                  "  pass 1 %d frames, pass 2 %d frames; %d strokes, %d records without effect; "
                  "playing time %.2f s\n"
                  "  edges follow the input: mean edge correlation %.3f over %d moments; "
                  "mean brightness correlation %.3f over %d frames\n"
                  "  flashes: %d refreshes whose mean brightness jumps by more than 6 levels "
                  "(largest jump %.1f) where the input's holds\n",
                  options.paths[1].c_str(), options.paths[0].c_str(), read.kind.c_str(),
                  options.framing == tools::Framing::fill ? "filled" : "fitted",
                  tools::refresh_seconds(made.pass1_frames), options.from_seconds,
                  made.pass1_frames, made.pass2_frames, made.strokes, made.filler_strokes,
                  report.playing_seconds(), glow.edges_correlation, glow.moments_compared,
                  glow.mean_correlation, glow.frames_compared, glow.flashes, glow.largest_jump);
    std::cout << line;
    const std::string note = tools::long_pass_note(made, tools::refresh_seconds(made.pass1_frames),
                                                   report.playing_seconds());
    if (!note.empty()) std::cout << "  detail falls: " << note << "\n";
}

// The input itself, or for an image sequence the file of it that OUT would
// replace, is never written over.
Status output_is_not_input(const std::string& out, const std::string& input) {
    if (const Status distinct = files::output_is_not_input(out, input); !distinct) return distinct;
    // For a sequence the pattern itself is not the file at risk, so the same check is repeated on
    // the member that OUT matches.
    if (const std::optional<std::string> member = clips::sequence_file_like(input, out))
        return files::output_is_not_input(out, *member);
    return {};
}

}  // namespace

int script_make_command(const std::vector<std::string>& words) {
    const std::optional<MakeOptions> options = parse(words);
    if (!options) return base::kExitUsage;
    // OUT is looked at before any work, as `lanterns picture` does.
    if (const Status distinct = output_is_not_input(options->paths[1], options->paths[0]);
        !distinct) {
        std::cerr << "lanterns script make: " << distinct.error() << "\n";
        return base::kExitUsage;
    }
    // Opened only after the check above, so an OUT that names the input is refused first, and
    // before decoding, so an OUT that cannot be created costs no work.
    Result<files::OutputFile> output = files::OutputFile::create(options->paths[1]);
    if (!output) {
        std::cerr << "lanterns script make: " << output.error() << "\n";
        return base::kExitUsage;
    }
    const int refreshes = tools::pass_refreshes(options->length_seconds);
    tools::ClipTimeline timeline(options->from_seconds, refreshes, options->framing);
    const Result<ReadInput> read = read_input(options->paths[0], options->from_seconds, timeline);
    if (!read) return fail(read.error());
    // Asked for only once reading is over, because it needs the end time. The result is plain
    // pointers that own nothing, so the timeline stays in scope while the script is made.
    const std::vector<const tools::WindowImage*> frames =
        timeline.refresh_frames(read->end_seconds);
    const tools::MadeScript made = tools::make_stroke_script(frames);
    const tools::ScriptReport report = tools::check_script(made.bytes);
    // Checked before the commit, so a script that fails the check is never committed to OUT.
    if (!report.valid()) return fail("internal error: the script made is not valid");
    if (const Status written = output->commit_bytes(made.bytes); !written)
        return fail(written.error());
    // Comes last, so the report appears only for a script that was written.
    print_made(*options, *read, made, made.follows, report);
    return 0;
}

}  // namespace lanterns::apps
