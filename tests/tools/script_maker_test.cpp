// The stroke-script maker's own code: frames laid into the window, which
// frame each refresh shows, runs that draw their lines, and scripts whose
// played glow follows their input, checked on the program itself.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "machine/machine.h"
#include "strokes/stroke_script.h"
#include "strokes/strokes.h"
#include "support/test_support.h"
#include "tools/clip_timeline.h"
#include "tools/edge_strength.h"
#include "tools/glow_follows.h"
#include "tools/gradient_runs.h"
#include "tools/script_check.h"
#include "tools/script_maker.h"

namespace lanterns::tools {
namespace {

// A white disc going round on black, 160x120 at 30 frames a second.
struct Disc {
    static constexpr int kWidth = 160, kHeight = 120;
    static constexpr double kRadius = 14;
    // Its centre at `seconds`, in pixels of the frame.
    static std::pair<double, double> centre(double seconds) {
        return {80 + 45 * std::sin(seconds * 1.7), 60 + 30 * std::cos(seconds * 1.1)};
    }
    static std::vector<uint8_t> frame(double seconds) {
        const auto [cx, cy] = centre(seconds);
        std::vector<uint8_t> rgb(kWidth * kHeight * 3, 0);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) < kRadius) {
                    std::fill_n(rgb.begin() + (y * kWidth + x) * 3, 3, 255);
                }
            }
        }
        return rgb;
    }
};

PixelView view_of(const std::vector<uint8_t>& rgb, int width, int height) {
    return PixelView{width, height, 3, static_cast<size_t>(width) * 3, rgb.data()};
}

// The input of a pass `seconds` long: the disc for 3 seconds, started over.
std::unique_ptr<ClipTimeline> disc_timeline(double seconds) {
    auto timeline = std::make_unique<ClipTimeline>(0, pass_refreshes(seconds), Framing::fit);
    for (int f = 0; f < 90; ++f) {
        timeline->add_frame(f / 30.0, view_of(Disc::frame(f / 30.0), Disc::kWidth, Disc::kHeight));
    }
    return timeline;
}

// The centre of the bright pixels of the window in a latched screen; (-1, -1)
// when there are none.
std::pair<double, double> bright_centre(const machine::LatchedImage& image) {
    double sum_x = 0, sum_y = 0, count = 0;
    for (int y = 0; y < kWindowHeight; ++y) {
        for (int x = 0; x < kWindowWidth; ++x) {
            const uint8_t index = image.pixels[(kWindowTopRow + y) * 320 + kWindowLeftColumn + x];
            if (index >= 40) {
                sum_x += x;
                sum_y += y;
                ++count;
            }
        }
    }
    return count == 0 ? std::pair{-1.0, -1.0} : std::pair{sum_x / count, sum_y / count};
}

TEST(ScriptMaker, MovingDiscPlaysAsAGlowThatFollowsIt) {
    const auto timeline = disc_timeline(6);
    const std::vector<const WindowImage*> frames = timeline->refresh_frames(3.0);
    const MadeScript made = make_stroke_script(frames);
    const ScriptReport report = check_script(made.bytes);
    ASSERT_TRUE(report.valid()) << describe(report, "made");
    EXPECT_EQ(made.pass1_frames, report.walks[0].frames);
    EXPECT_EQ(made.pass2_frames, report.walks[1].frames);
    EXPECT_EQ(made.strokes + made.filler_strokes, report.walks[0].strokes);
    const GlowFollows glow = glow_follows(made.bytes, frames);
    EXPECT_EQ(glow.frames_compared, made.pass1_frames + made.pass2_frames);
    EXPECT_GT(glow.mean_correlation, 0.85);
    EXPECT_GT(glow.edges_correlation, 0.9);

    // The program itself, played on the machine: in nearly every frame of
    // pass 1 the glow's centre is where the disc is (fitted: the 160x120
    // frame is 183 window pixels wide, 114.4 high, centred).
    lanterns::testing::TempDir folder;
    folder.write(strokes::kScriptFileName, made.bytes);
    machine::Machine machine(lanterns::testing::program_settings(folder.path()));
    lanterns::testing::RecordingSink sink;
    machine.attach_sink(&sink);
    ASSERT_EQ(strokes::run_strokes(machine), 0);
    ASSERT_GE(sink.images.size(), static_cast<size_t>(made.pass1_frames));
    const double scale = 183.0 / Disc::kWidth, top = (190 - Disc::kHeight * scale * 5 / 6) / 2;
    int near = 0;
    for (int f = 0; f < made.pass1_frames; ++f) {
        // Frame step f is latched at the start of refresh f + 1.
        const auto [x, y] = bright_centre(sink.images[f + 1]);
        const auto [cx, cy] = Disc::centre(std::fmod(refresh_seconds(f), 3.0));
        // The window's rows are 6 units high, its columns 5: a frame pixel
        // is `scale` columns wide and scale * 5 / 6 rows high.
        if (std::hypot(x - cx * scale, y - (top + cy * scale * 5 / 6)) < 6) ++near;
    }
    EXPECT_GT(near, made.pass1_frames * 9 / 10) << near << " of " << made.pass1_frames;
}

TEST(ScriptMaker, ThreadsDoNotChangeTheScript) {
    // The page runs the painters one after another; the same bytes follow.
    const auto timeline = disc_timeline(2);
    const std::vector<const WindowImage*> frames = timeline->refresh_frames(3.0);
    const MadeScript threaded = make_stroke_script(frames, Running::in_parallel);
    const MadeScript alone = make_stroke_script(frames, Running::one_after_another);
    EXPECT_EQ(threaded.bytes, alone.bytes);
    EXPECT_EQ(threaded.follows.edges_correlation, alone.follows.edges_correlation);
}

TEST(ScriptMaker, PassLengthsLeaveEachStretchWhole) {
    for (const double seconds : {0.01, 1.0, 7.3, 20.0, 600.0}) {
        const int refreshes = pass_refreshes(seconds);
        EXPECT_EQ(refreshes % 4, 3) << seconds;
        EXPECT_GE(refreshes, 3);
        if (seconds >= 1) {
            EXPECT_NEAR(refreshes, seconds * 70.0863, 2.5) << seconds;
        }
    }
}

TEST(ScriptMaker, RefreshesShowTheLastFrameBegunAndShortInputsStartOver) {
    const std::vector<uint8_t> black(4 * 4 * 3, 0);
    ClipTimeline timeline(0, 70, Framing::fill);
    // Frames at 0, 0.1 and 0.2 s; the one at 0.201 hides it (no refresh
    // begins between them).
    for (const double t : {0.0, 0.1, 0.2, 0.201}) timeline.add_frame(t, view_of(black, 4, 4));
    const std::vector<const WindowImage*> shown = timeline.refresh_frames(0.3);
    ASSERT_EQ(shown.size(), 70u);
    const auto frame_at = [&](double seconds) {
        return shown[static_cast<size_t>(std::ceil(seconds * 70.0863))];
    };
    EXPECT_EQ(frame_at(0.0), shown[0]);
    EXPECT_NE(frame_at(0.11), shown[0]);
    EXPECT_NE(frame_at(0.21), frame_at(0.11));
    // 0.3 s on, the input starts over.
    EXPECT_EQ(frame_at(0.32), shown[0]);
    EXPECT_EQ(frame_at(0.44), frame_at(0.11));
    EXPECT_TRUE(timeline.wants(0.99));
    EXPECT_FALSE(timeline.wants(1.0));

    ClipTimeline still(0, 11, Framing::fill);
    still.add_frame(0, view_of(black, 4, 4));
    const std::vector<const WindowImage*> held = still.refresh_frames(0);
    EXPECT_EQ(std::count(held.begin(), held.end(), held[0]), 11);
}

TEST(ScriptMaker, RunsDrawTheirLinesWithinALevel) {
    struct Case {
        LineRun line;
        bool forward;
    };
    const Case cases[] = {
        {{0, 40, 10, 0.37}, true},    // climbing by a fraction
        {{5, 60, 200, -2.6}, false},  // falling: drawn backward
        {{0, 182, 33, 0}, true},      // flat, the width of the window
        {{10, 12, 0, 70}, true},      // steep
        {{0, 30, -20, 1}, true},      // starts below 0: held at 0
        {{0, 30, 240, 1.5}, true},    // ends above 255: held at 255
    };
    for (const Case& c : cases) {
        const strokes::StrokeRecord record = run_record(c.line, 100, 65);
        EXPECT_EQ(record.forward(), c.forward);
        std::vector<uint8_t> canvas(strokes::kCanvasBytes, 0);
        strokes::draw_stroke(strokes::Canvas(canvas.data(), canvas.size()), record);
        // The line from its first to its last pixel, each end held within
        // 0..255.
        const auto end = [&](int p) {
            return std::clamp(c.line.at_zero + c.line.slope * p, 0.0, 255.0);
        };
        const double first = end(c.line.first), last = end(c.line.last);
        for (int p = c.line.first; p <= c.line.last; ++p) {
            const double expected =
                first + (last - first) * (p - c.line.first) / (c.line.last - c.line.first);
            EXPECT_NEAR(canvas[100 * 320 + 65 + p], expected, 1.5)
                << "line from " << c.line.at_zero << " by " << c.line.slope << ", pixel " << p;
        }
    }
}

TEST(ScriptMaker, FillCropsAndFitShowsAllOnBlack) {
    // 200x100: the left half white, the right half black.
    std::vector<uint8_t> rgb(200 * 100 * 3, 0);
    for (int y = 0; y < 100; ++y) std::fill_n(rgb.begin() + y * 600, 300, 255);
    const auto at = [](const WindowImage& image, int x, int y) {
        return image[y * kWindowWidth + x];
    };
    // Fill: 2280 units wide on a window of 915, so the halves meet in the
    // middle column and cover every row.
    const WindowImage filled = lay_into_window(view_of(rgb, 200, 100), Framing::fill);
    EXPECT_EQ(at(filled, 0, 0), 255);
    EXPECT_EQ(at(filled, 90, 189), 255);
    EXPECT_EQ(at(filled, 92, 100), 0);
    // Fit: 915 units wide and 457.5 high, 76.25 rows from row 56.875 on:
    // rows 56 and 133 an eighth covered.
    const WindowImage fitted = lay_into_window(view_of(rgb, 200, 100), Framing::fit);
    EXPECT_EQ(at(fitted, 10, 55), 0);
    EXPECT_EQ(at(fitted, 10, 56), 32);
    EXPECT_EQ(at(fitted, 10, 57), 255);
    EXPECT_EQ(at(fitted, 10, 132), 255);
    EXPECT_EQ(at(fitted, 10, 133), 32);
    EXPECT_EQ(at(fitted, 170, 100), 0);
    // Pixels twice as wide as high show the same image as a 400x100 frame.
    const WindowImage wide =
        lay_into_window(PixelView{200, 100, 3, 600, rgb.data(), 2.0}, Framing::fit);
    EXPECT_EQ(at(wide, 10, 70), 0);
    EXPECT_EQ(at(wide, 10, 95), 255);
}

// A window image of a bright square on grey, and the same laid out in other
// ways, for the edges figure.
WindowImage square_on(int background, int square, int left, int top) {
    WindowImage image(kWindowPixels, static_cast<uint8_t>(background));
    for (int y = top; y < top + 40; ++y) {
        for (int x = left; x < left + 40; ++x)
            image[y * kWindowWidth + x] = static_cast<uint8_t>(square);
    }
    return image;
}

TEST(EdgesFollow, SeesOutlinesNotBrightness) {
    const std::vector<double> input = edge_strength(square_on(40, 255, 70, 70));
    ASSERT_TRUE(has_edges(input));
    // The square's rows lit across the whole window: as bright where the
    // square is, but its sides are gone.
    WindowImage streaks(kWindowPixels, 40);
    std::fill(streaks.begin() + 70 * kWindowWidth, streaks.begin() + 110 * kWindowWidth, 255);
    struct Case {
        const char* what;
        WindowImage shown;
        double least, most;
    };
    const Case cases[] = {
        {"the input itself", square_on(40, 255, 70, 70), 0.999, 1.001},
        {"dimmer, on black", square_on(0, 120, 70, 70), 0.999, 1.001},
        {"two pixels up", square_on(40, 255, 70, 68), 0.7, 0.95},
        {"elsewhere", square_on(40, 255, 10, 130), -0.3, 0.1},
        {"rows lit across", streaks, -0.2, 0.5},
        {"nothing shown", WindowImage(kWindowPixels, 0), 0, 0},
    };
    for (const Case& c : cases) {
        const double r = edge_correlation(edge_strength(c.shown), input);
        EXPECT_GE(r, c.least) << c.what;
        EXPECT_LE(r, c.most) << c.what;
    }
    EXPECT_FALSE(has_edges(edge_strength(WindowImage(kWindowPixels, 200))));
}

TEST(EdgesFollow, MomentsAreEveryHalfSecondOfTheFirstTwelve) {
    EXPECT_EQ(edge_moment_refresh(1), 35);  // 0.5 s: refresh 35 begins at 0.4994 s
    EXPECT_EQ(edge_moment_refresh(kEdgeMoments), 841);
    // A pass of 6 seconds compares the 11 moments inside it; a flat input
    // none.
    const auto timeline = disc_timeline(6);
    const std::vector<const WindowImage*> frames = timeline->refresh_frames(3.0);
    const MadeScript made = make_stroke_script(frames);
    EXPECT_EQ(glow_follows(made.bytes, frames).moments_compared, 11);
    const WindowImage grey(kWindowPixels, 90);
    const std::vector<const WindowImage*> flat(frames.size(), &grey);
    EXPECT_EQ(glow_follows(make_stroke_script(flat).bytes, flat).moments_compared, 0);
}

}  // namespace
}  // namespace lanterns::tools
