#include "tools/script_check.h"

#include <cstdio>
#include <vector>

#include "machine/timing.h"

namespace lanterns::tools {

namespace {

bool inside_reach(int offset) {
    return offset >= 0 && offset < kCanvasBytes &&
           kBlurReach.contains(offset / kCanvasWidth, offset % kCanvasWidth);
}

// Whether any pixel of the run feeds the blur.
bool reaches_blur(const StrokeRecord& stroke) {
    const int step = stroke.forward() ? 1 : -1;
    for (int k = 0, at = stroke.offset; k < stroke.pixels(); ++k, at += step) {
        if (inside_reach(at)) return true;
    }
    return false;
}

bool leaves_canvas(const StrokeRecord& stroke) {
    const int last = stroke.last_offset();
    return last < 0 || last >= kCanvasBytes;
}

std::string number(uint64_t value) {
    return std::to_string(value);
}

std::string pass_line(const PassWalk& walk, int which, const ScriptReport& report) {
    std::string line = "pass " + number(which + 1) + " (bytes " + number(walk.pass.start) + " to " +
                       number(walk.pass.end) + "): ";
    if (which == 1) {
        if (report.pass2_start_on_item) {
            line += "starts on an item of pass 1; ";
        } else if (report.item_over_pass2_start) {
            line += "its start is not an item boundary: byte " + number(walk.pass.start) +
                    " lies inside the item that pass 1 reads at byte " +
                    number(*report.item_over_pass2_start) + "; ";
        } else {
            line += "pass 1 never reaches its start; ";
        }
    }
    switch (walk.ending) {
        case PassWalk::Ending::met_end:
            line += "meets " + number(walk.pass.end) + " exactly";
            break;
        case PassWalk::Ending::overran:
            line += "misses " + number(walk.pass.end) + ": the " +
                    (walk.last_item_is_stroke ? "stroke" : "frame marker") + " at byte " +
                    number(walk.last_item) + " ends at byte " + number(walk.stop);
            break;
        case PassWalk::Ending::ran_out:
            line += "runs out of data at byte " + number(walk.stop) + " before reaching " +
                    number(walk.pass.end);
            break;
    }
    return line + "; " + number(walk.frames) + " frames, " + number(walk.strokes) + " strokes";
}

std::string canvas_line(const ScriptReport& report) {
    if (!report.leaves_canvas()) return "strokes that leave the canvas: none";
    std::string line = "strokes that leave the canvas: " + number(report.walks[0].leaving_canvas) +
                       " in pass 1, " + number(report.walks[1].leaving_canvas) + " in pass 2";
    const PassWalk& first = report.walks[0].first_leaving_at ? report.walks[0] : report.walks[1];
    const StrokeRecord& stroke = first.first_leaving;
    return line + "; the first, at byte " + number(*first.first_leaving_at) +
           ", runs from offset " + number(stroke.offset) +
           (stroke.forward() ? " forward" : " backward") + " to " +
           std::to_string(stroke.last_offset());
}

}  // namespace

bool ScriptReport::valid() const {
    return size_right() && pass2_start_on_item && !leaves_canvas() &&
           walks[0].ending == PassWalk::Ending::met_end &&
           walks[1].ending == PassWalk::Ending::met_end;
}

double ScriptReport::playing_seconds() const {
    return static_cast<double>(frame_steps()) * machine::kTicksPerRefresh / machine::kDotClockHz;
}

PassWalk walk_pass(std::span<const uint8_t> script, ScriptPass pass) {
    PassWalk walk;
    walk.pass = pass;
    uint32_t at = pass.start;
    while (at != pass.end) {
        if (at > pass.end) {
            walk.ending = PassWalk::Ending::overran;
            break;
        }
        walk.last_item = at;
        if (at + kMarkerBytes > script.size()) {
            walk.ending = PassWalk::Ending::ran_out;
            break;
        }
        if ((script[at] | (script[at + 1] << 8)) == kFrameMarker) {
            walk.last_item_is_stroke = false;
            ++walk.frames;
            at += kMarkerBytes;
            continue;
        }
        if (at + kStrokeBytes > script.size()) {
            walk.ending = PassWalk::Ending::ran_out;
            break;
        }
        const StrokeRecord stroke = read_stroke(script.data() + at);
        walk.last_item_is_stroke = true;
        ++walk.strokes;
        if (leaves_canvas(stroke)) {
            if (walk.leaving_canvas++ == 0) {
                walk.first_leaving_at = at;
                walk.first_leaving = stroke;
            }
        } else if (!reaches_blur(stroke)) {
            ++walk.out_of_reach;
        }
        at += kStrokeBytes;
    }
    walk.stop = at;
    return walk;
}

ScriptReport check_script(std::span<const uint8_t> script) {
    ScriptReport report;
    report.size = script.size();
    for (int i = 0; i < 2; ++i) report.walks[i] = walk_pass(script, kPasses[i]);
    // Where pass 1's items lie around the start of pass 2.
    const uint32_t target = kPasses[1].start;
    uint32_t at = kPasses[0].start;
    while (at < target && at + kMarkerBytes <= script.size()) {
        const bool marker = (script[at] | (script[at + 1] << 8)) == kFrameMarker;
        const uint32_t next = at + (marker ? kMarkerBytes : kStrokeBytes);
        if (next > target) report.item_over_pass2_start = at;
        at = next;
    }
    report.pass2_start_on_item = at == target;
    return report;
}

std::string describe(const ScriptReport& report, const std::string& name) {
    std::vector<std::string> lines;
    std::string size_line = name + ": " + number(report.size) + " bytes";
    if (report.size_right()) {
        size_line += ", the size of a stroke script";
    } else {
        const long long difference = static_cast<long long>(report.size) - kScriptFileBytes;
        size_line += "; a stroke script has exactly " + number(kScriptFileBytes) + " (" +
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
    std::snprintf(time, sizeof time,
                  "playing time: %d frame steps (%d + %d + %d ending), %.2f s at one frame step a "
                  "refresh (70.086 Hz)",
                  report.frame_steps(), report.walks[0].frames, report.walks[1].frames,
                  kEndingFrames, report.playing_seconds());
    lines.push_back(time);
    std::vector<std::string> problems;
    if (!report.size_right()) problems.push_back("wrong size");
    if (report.walks[0].ending != PassWalk::Ending::met_end)
        problems.push_back("pass 1 misses its end");
    if (!report.pass2_start_on_item)
        problems.push_back("pass 2 does not start on an item of pass 1");
    if (report.walks[1].ending != PassWalk::Ending::met_end)
        problems.push_back("pass 2 misses its end");
    if (report.leaves_canvas()) problems.push_back("strokes leave the canvas");
    std::string verdict = problems.empty() ? "valid" : "invalid: ";
    for (size_t i = 0; i < problems.size(); ++i) verdict += (i ? ", " : "") + problems[i];
    lines.push_back(verdict);
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

}  // namespace lanterns::tools
