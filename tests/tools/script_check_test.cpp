// `lanterns script check`: what makes a stroke script valid, each fault
// named, and the counts and playing time it reports.
#include <gtest/gtest.h>

#include "strokes/stroke_format.h"
#include "support/test_support.h"
#include "tools/script_check.h"

namespace lanterns::tools {
namespace {

using strokes::kScriptFileBytes;
using strokes::StrokeRecord;

// The smallest valid script: frame markers only.
std::vector<uint8_t> markers_only() {
    // Each marker is two 0xFF bytes, so every even offset is an item boundary. Pass 2's start at
    // byte 986 and both pass ends, 135220 and 324102, are even, so both walks land exactly on
    // them.
    return std::vector<uint8_t>(kScriptFileBytes, 0xFF);
}

// Overwrites eight bytes, the room of four markers, without moving what follows. `at` must be even
// and leave eight bytes before the end, or the markers around the stroke no longer pair up.
void put_stroke(std::vector<uint8_t>& script, uint32_t at, const StrokeRecord& stroke) {
    const auto bytes = strokes::encode_record(stroke);
    std::copy(bytes.begin(), bytes.end(), script.begin() + at);
}

// Direction 1 runs forward from the offset, 0 backward. The offset has 16 bits, so row 204, column
// 255 (65535) is the last that fits; the cast wraps anything beyond.
StrokeRecord stroke_at(int row, int column, int count, uint8_t direction = 1) {
    StrokeRecord stroke;
    stroke.offset = static_cast<uint16_t>(row * 320 + column);
    stroke.count = static_cast<uint8_t>(count);
    stroke.start_colour = 100;
    stroke.direction = direction;
    return stroke;
}

TEST(ScriptCheck, CountsFramesStrokesAndPlayingTime) {
    std::vector<uint8_t> script = markers_only();
    put_stroke(script, 1000, stroke_at(100, 100, 20));      // in pass 2 as well
    put_stroke(script, 200000, stroke_at(0, 10, 5));        // row 0: the blur never reads it
    put_stroke(script, 200008, stroke_at(196, 250, 2, 0));  // backward into column 249: it does
    const ScriptReport report = check_script(script);
    EXPECT_TRUE(report.valid());
    EXPECT_EQ(report.walks[0].strokes, 3);
    // Three strokes take 24 bytes of the pass, and the two-byte markers left make 162039 frames.
    EXPECT_EQ(report.walks[0].frames, (324102 - 24) / 2);
    EXPECT_EQ(report.walks[0].out_of_reach, 1);
    EXPECT_EQ(report.walks[1].strokes, 1);
    // Pass 2 covers bytes 986 to 135220, so it meets only the stroke at 1000: 67113 frames.
    EXPECT_EQ(report.walks[1].frames, (135220 - 986 - 8) / 2);
    const int steps = (324102 - 24) / 2 + (135220 - 986 - 8) / 2 + 20;
    EXPECT_EQ(report.frame_steps(), steps);
    // 162039 + 67113 + 20 is 229172 steps, about 3269.9 seconds.
    EXPECT_NEAR(report.playing_seconds(), steps / 70.0863, 0.01);
    const std::string text = describe(report, "S");
    EXPECT_NE(text.find("1 in pass 1, 0 in pass 2"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 6), "valid\n");
}

TEST(ScriptCheck, NamesEachFault) {
    // `named` may stand anywhere in the report, `verdict` must be in its last line.
    struct Case {
        const char* what;
        std::vector<uint8_t> script;
        std::string named;
        std::string verdict;
    };
    std::vector<uint8_t> truncated = markers_only();
    // The odd size leaves a single byte at 300000, too little for a marker.
    truncated.resize(300001);
    std::vector<uint8_t> inside = markers_only();
    put_stroke(inside, 982, stroke_at(100, 100, 4));  // covers byte 986
    std::vector<uint8_t> off_canvas = markers_only();
    // Row 204, column 200 is offset 65480, and 100 pixels forward end at 65579. Both strokes lie
    // in the bytes that the two passes share, so each pass counts two.
    put_stroke(off_canvas, 5000, stroke_at(204, 200, 100));  // forward past 65535
    put_stroke(off_canvas, 5008, stroke_at(0, 3, 10, 0));    // backward below 0
    std::vector<uint8_t> overrun = markers_only();
    // It fills bytes 135216 to 135223, across pass 2's end at 135220. Pass 1 reads straight on and
    // still meets its own end.
    put_stroke(overrun, 135216, stroke_at(100, 100, 4));  // pass 2's last item crosses its end
    std::vector<uint8_t> longer = markers_only();
    longer.push_back(0xFF);
    const Case cases[] = {
        {"truncated", truncated,
         "300001 bytes; a stroke script has exactly 324104 (24103 short)\n"
         "pass 1 (bytes 0 to 324102): runs out of data at byte 300000 before reaching 324102",
         "wrong size, pass 1 misses its end"},
        {"pass 2 inside an item", inside,
         "its start is not an item boundary: byte 986 lies inside the item that pass 1 reads at "
         "byte 982",
         "pass 2 does not start on an item of pass 1"},
        {"out of canvas", off_canvas,
         "strokes that leave the canvas: 2 in pass 1, 2 in pass 2; the first, at byte 5000, runs "
         "from "
         "offset 65480 forward to 65579",
         "strokes leave the canvas"},
        {"overrun", overrun, "misses 135220: the stroke at byte 135216 ends at byte 135224",
         "pass 2 misses its end"},
        {"one byte too many", longer,
         "324105 bytes; a stroke script has exactly 324104 (1 too many)", "wrong size"},
    };
    for (const Case& c : cases) {
        const std::string text = describe(check_script(c.script), "S");
        EXPECT_NE(text.find(c.named), std::string::npos) << c.what << ":\n" << text;
        // Searching back from the character before the final newline finds the newline that ends
        // the line above, so this takes the last line alone.
        const std::string verdict = text.substr(text.rfind('\n', text.size() - 2) + 1);
        EXPECT_EQ(verdict.rfind("invalid: ", 0), 0u) << c.what;
        EXPECT_NE(verdict.find(c.verdict), std::string::npos) << c.what << ": " << verdict;
    }
}

TEST(ScriptCheck, ExitCodesTellValidInvalidAndUnreadable) {
    lanterns::testing::TempDir dir;
    std::vector<uint8_t> short_script = markers_only();
    // One byte short is enough to make the script invalid.
    short_script.pop_back();
    const auto good = dir.write("GOOD.04H", markers_only());
    const auto bad = dir.write("BAD.04H", short_script);
    std::string output;
    EXPECT_EQ(lanterns::testing::run_lanterns("script check " + good.string(), &output), 0)
        << output;
    EXPECT_EQ(lanterns::testing::run_lanterns("script check " + bad.string(), &output), 1)
        << output;
    EXPECT_EQ(lanterns::testing::run_lanterns("script check " + (dir.path() / "NONE.04H").string(),
                                              &output),
              2);
    EXPECT_EQ(output, "lanterns script: " + (dir.path() / "NONE.04H").string() +
                          ": No such file or directory\n");
    // A folder cannot be read as a script, so it gives 2, not the 1 of an invalid one.
    EXPECT_EQ(lanterns::testing::run_lanterns("script check " + dir.path().string(), &output), 2);
    // The file is valid, so the 2 comes from the unknown subcommand.
    EXPECT_EQ(lanterns::testing::run_lanterns("script verify " + good.string(), &output), 2);
}

}  // namespace
}  // namespace lanterns::tools
