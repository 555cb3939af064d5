/*
 * Walks a stroke script's items as playback would and turns what it finds into a text report and a
 * verdict. check_script walks each pass through walk_pass, whose callbacks tally items into a
 * PassWalk while strokes::walk_pass decides where the walk stops. It then makes a third, short
 * walk to see how pass 1's items lie around the start of pass 2. The resulting ScriptReport holds
 * plain findings; valid(), the timing methods and describe only read it, so they need a report
 * that check_script has filled.
 */
#include "tools/script_check.h"

#include <cstdio>
#include <vector>

#include "machine/timing.h"
#include "strokes/frame_step.h"
#include "strokes/strokes.h"

namespace lanterns::tools {

namespace {

using strokes::PassEnding;
using strokes::StrokeRecord;

// Signed copies, because a backward run can reach offsets below 0, which a comparison with an
// unsigned limit would turn into huge positive numbers.
constexpr int kCanvasBytes = static_cast<int>(strokes::kCanvasBytes);
constexpr int kCanvasRowBytes = static_cast<int>(strokes::kCanvasRowBytes);

// What the blur reads: the eight neighbours of its centres, so one row and
// column around them; nothing else of the canvas ever reaches the screen.
bool inside_reach(int offset) {
    if (offset < 0 || offset >= kCanvasBytes) return false;
    const int row = offset / kCanvasRowBytes, column = offset % kCanvasRowBytes;
    return row >= strokes::kBlurFirstRow - 1 && row <= strokes::kBlurLastRow + 1 &&
           column >= strokes::kBlurFirstColumn - 1 && column <= strokes::kBlurLastColumn + 1;
}

// Whether any pixel of the run feeds the blur.
bool reaches_blur(const StrokeRecord& stroke) {
    const int step = stroke.forward() ? 1 : -1;
    const int pixels = static_cast<int>(stroke.pixels());
    // Each pixel is tested, since both ends of a run can lie outside while its middle is read: 200
    // pixels forward from column 60 start left of column 65 and end past column 249.
    for (int k = 0, at = stroke.offset; k < pixels; ++k, at += step) {
        if (inside_reach(at)) return true;
    }
    return false;
}

// Only the far end is tested, which relies on the start lying inside the canvas. A forward run can
// leave at the top of the range, a backward one below 0.
bool leaves_canvas(const StrokeRecord& stroke) {
    const int last = stroke.last_offset();
    return last < 0 || last >= kCanvasBytes;
}

// For values that can't be negative: -1 would print as 18446744073709551615. That is why
// canvas_line passes last_offset() to std::to_string directly.
std::string number(uint64_t value) {
    return std::to_string(value);
}

// `which` counts from 0. Pass 2 gets an extra clause about its start, because its items are the
// ones pass 1 reads only if it begins on one of their boundaries.
std::string pass_line(const PassWalk& walk, int which, const ScriptReport& report) {
    const uint32_t start = walk.pass.start_offset, end = walk.pass.end_offset;
    std::string line =
        "pass " + number(which + 1) + " (bytes " + number(start) + " to " + number(end) + "): ";
    if (which == 1) {
        if (report.pass2_start_on_item) {
            line += "starts on an item of pass 1; ";
        } else if (report.item_over_pass2_start) {
            line += "its start is not an item boundary: byte " + number(start) +
                    " lies inside the item that pass 1 reads at byte " +
                    number(*report.item_over_pass2_start) + "; ";
        } else {
            line += "pass 1 never reaches its start; ";
        }
    }
    // Passing the end is a failure like stopping short of it: an eight-byte stroke at byte 135216
    // ends at 135224, so a pass that should end at 135220 has overrun.
    switch (walk.stop.ending) {
        case PassEnding::met_end:
            line += "meets " + number(end) + " exactly";
            break;
        case PassEnding::overran:
            line += "misses " + number(end) + ": the " +
                    (walk.last_item_is_stroke ? "stroke" : "frame marker") + " at byte " +
                    number(walk.last_item) + " ends at byte " + number(walk.stop.position);
            break;
        case PassEnding::ran_out:
            line += "runs out of data at byte " + number(walk.stop.position) + " before reaching " +
                    number(end);
            break;
    }
    return line + "; " + number(walk.frames) + " frames, " + number(walk.strokes) + " strokes";
}

std::string canvas_line(const ScriptReport& report) {
    if (!report.leaves_canvas()) return "strokes that leave the canvas: none";
    std::string line = "strokes that leave the canvas: " + number(report.walks[0].leaving_canvas) +
                       " in pass 1, " + number(report.walks[1].leaving_canvas) + " in pass 2";
    // Pass 1's stroke is preferred. The early return above ensures that one of the walks counted
    // such a stroke, and walk_pass sets first_leaving_at with the first one counted, so the
    // optional holds a value here.
    const PassWalk& first = report.walks[0].first_leaving_at ? report.walks[0] : report.walks[1];
    const StrokeRecord& stroke = first.first_leaving;
    return line + "; the first, at byte " + number(*first.first_leaving_at) +
           ", runs from offset " + number(stroke.offset) +
           (stroke.forward() ? " forward" : " backward") + " to " +
           std::to_string(stroke.last_offset());
}

}  // namespace

// Tests the same five conditions as the problem list in describe; change both together, or the
// exit code and the printed verdict will disagree. Strokes out of the blur's reach don't make a
// script invalid.
bool ScriptReport::valid() const {
    return size_right() && pass2_start_on_item && !leaves_canvas() &&
           walks[0].stop.ending == PassEnding::met_end &&
           walks[1].stop.ending == PassEnding::met_end;
}

int ScriptReport::frame_steps() const {
    return walks[0].frames + walks[1].frames + strokes::kEndingFrameSteps;
}

// The step count becomes a double before the multiplication, so neither the product nor the
// division is done in integers. At 70.086 refreshes a second, 7009 steps take about 100 s.
double ScriptReport::playing_seconds() const {
    return static_cast<double>(frame_steps()) * machine::kTicksPerRefresh / machine::kDotClockHz;
}

PassWalk walk_pass(std::span<const uint8_t> script, strokes::ScriptPass pass) {
    PassWalk walk;
    walk.pass = pass;
    const auto on_marker = [&](uint32_t at) {
        walk.last_item = at;
        walk.last_item_is_stroke = false;
        ++walk.frames;
    };
    const auto on_stroke = [&](uint32_t at, const StrokeRecord& stroke) {
        walk.last_item = at;
        walk.last_item_is_stroke = true;
        ++walk.strokes;
        // The two tallies never overlap: a stroke that leaves the canvas isn't also counted as out
        // of reach, even if the blur reads none of its pixels.
        if (leaves_canvas(stroke)) {
            if (walk.leaving_canvas++ == 0) {
                walk.first_leaving_at = at;
                walk.first_leaving = stroke;
            }
        } else if (!reaches_blur(stroke)) {
            ++walk.out_of_reach;
        }
    };
    walk.stop = strokes::walk_pass(script, pass, on_marker, on_stroke);
    return walk;
}

ScriptReport check_script(std::span<const uint8_t> script) {
    ScriptReport report;
    report.size = script.size();
    // ScriptReport has two slots for walks, so kPasses must not grow beyond two entries without
    // it.
    for (size_t i = 0; i < strokes::kPasses.size(); ++i) {
        report.walks[i] = walk_pass(script, strokes::kPasses[i]);
    }
    // Where pass 1's items lie around the start of pass 2: walked up to it,
    // they meet it exactly, or the last of them covers it.
    const uint32_t target = strokes::kSecondPass.start_offset;
    // With the target at 986, a stroke at byte 980 ends at 988 and is recorded as covering it; one
    // at 978 ends at 986 exactly and is not.
    const auto over_target = [&](uint32_t at, uint32_t bytes) {
        if (at + bytes > target) report.item_over_pass2_start = at;
    };
    // If the data runs out before the target, the flag stays false and the optional stays empty,
    // which pass_line reports as a start never reached.
    const strokes::PassStop stop = strokes::walk_pass(
        script, {strokes::kFirstPass.start_offset, target},
        [&](uint32_t at) { over_target(at, strokes::kMarkerBytes); },
        [&](uint32_t at, const StrokeRecord&) { over_target(at, strokes::kRecordBytes); });
    report.pass2_start_on_item = stop.ending == PassEnding::met_end;
    return report;
}

std::string describe(const ScriptReport& report, const std::string& name) {
    std::vector<std::string> lines;
    std::string size_line = name + ": " + number(report.size) + " bytes";
    if (report.size_right()) {
        size_line += ", the size of a stroke script";
    } else {
        // Subtracted as signed numbers so that a short file gives a negative difference: 324000
        // bytes against 324104 gives -104, printed as "104 short".
        const long long difference =
            static_cast<long long>(report.size) - strokes::kScriptFileBytes;
        size_line += "; a stroke script has exactly " + number(strokes::kScriptFileBytes) + " (" +
                     number(difference < 0 ? -difference : difference) +
                     (difference < 0 ? " short)" : " too many)");
    }
    lines.push_back(size_line);
    for (int i = 0; i < 2; ++i) lines.push_back(pass_line(report.walks[i], i, report));
    lines.push_back(canvas_line(report));
    lines.push_back("strokes outside the blur's reach (no effect on the screen): " +
                    number(report.walks[0].out_of_reach) + " in pass 1, " +
                    number(report.walks[1].out_of_reach) + " in pass 2");
    char time[200];
    // The refresh rate is written out in the text, while the seconds come from the machine's
    // timing constants, so a change to those needs a change here too.
    std::snprintf(time, sizeof time,
                  "playing time: %d frame steps (%d + %d + %d ending), %.2f s at one frame step a "
                  "refresh (70.086 Hz)",
                  report.frame_steps(), report.walks[0].frames, report.walks[1].frames,
                  strokes::kEndingFrameSteps, report.playing_seconds());
    lines.push_back(time);
    std::vector<std::string> problems;
    if (!report.size_right()) problems.push_back("wrong size");
    if (report.walks[0].stop.ending != PassEnding::met_end)
        problems.push_back("pass 1 misses its end");
    if (!report.pass2_start_on_item)
        problems.push_back("pass 2 does not start on an item of pass 1");
    if (report.walks[1].stop.ending != PassEnding::met_end)
        problems.push_back("pass 2 misses its end");
    if (report.leaves_canvas()) problems.push_back("strokes leave the canvas");
    std::string verdict = problems.empty() ? "valid" : "invalid: ";
    // Joins the problems with commas but puts none before the first, as in "invalid: wrong size,
    // pass 2 misses its end". With no problems the verdict stays "valid".
    for (size_t i = 0; i < problems.size(); ++i) verdict += (i ? ", " : "") + problems[i];
    lines.push_back(verdict);
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

}  // namespace lanterns::tools
