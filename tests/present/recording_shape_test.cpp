// The shape of what a recording writes: its frame rate, its size, the stretch
// of virtual time it covers, and which latched image each frame shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "machine/timing.h"
#include "present/clip_range.h"
#include "present/frame_rate.h"
#include "present/frame_schedule.h"
#include "present/video_size.h"

namespace lanterns::present {
namespace {

// A rate is held as a reduced fraction: 120/2 comes back as 60/1 and 29.97 as 2997/100. 70.086 is
// a special case, read as 125875/1796 and not as the 35043/500 its digits spell. The last check
// multiplies crosswise, ticks per refresh times frames against clock times seconds, so no division
// can round a small drift away.
TEST(FrameRate, ReadsWholeFractionalAndDecimalRatesAndRefusesTheRest) {
    struct Case {
        const char* text;
        uint32_t frames, seconds;  // 0, 0: refused
    };
    // Both ends of the range from 1 to 1000 are accepted, while 1001 and 1/2 fall outside it.
    // Being in range is not enough: 6.0000001 is refused too. The long row of nines does not fit
    // the 32 bits of `frames` and must not wrap round into a good rate.
    const Case cases[] = {
        {"70.086", 125875, 1796},
        {"60", 60, 1},
        {"50", 50, 1},
        {"30", 30, 1},
        {"30000/1001", 30000, 1001},
        {"120/2", 60, 1},
        {"29.97", 2997, 100},
        {"1", 1, 1},
        {"1000", 1000, 1},
        {"0", 0, 0},
        {"abc", 0, 0},
        {"", 0, 0},
        {"60/0", 0, 0},
        {"1001", 0, 0},
        {"1/2", 0, 0},
        {"-60", 0, 0},
        {"60fps", 0, 0},
        {"6.0000001", 0, 0},
        {"/", 0, 0},
        {".", 0, 0},
        {"99999999999999999999", 0, 0},
    };
    for (const Case& c : cases) {
        const Result<FrameRate> rate = parse_frame_rate(c.text);
        // Zero frames marks a row to be refused, and the message must quote the text. The continue
        // is needed because a refused result has no rate for the checks below to read.
        if (c.frames == 0) {
            ASSERT_FALSE(rate) << c.text;
            EXPECT_NE(rate.error().find(c.text), std::string::npos) << rate.error();
            continue;
        }
        ASSERT_TRUE(rate) << c.text << ": " << rate.error();
        EXPECT_EQ(rate->frames, c.frames) << c.text;
        EXPECT_EQ(rate->seconds, c.seconds) << c.text;
    }
    // The show's own rate is one frame per refresh exactly.
    EXPECT_EQ(machine::kTicksPerRefresh * kShowFrameRate.frames,
              machine::kDotClockHz * kShowFrameRate.seconds);
}

TEST(VideoSize, ReadsEvenSizesAndKnowsTheExactMultiples) {
    struct Case {
        const char* text;
        bool good;
        int exact_multiple;
    };
    // The multiple is of 1600x1200, so 3200x2400 gives 2, and a good size that is no whole
    // multiple, such as 1440x1080, gives 0. 8000x6000 is even and five times the base, yet
    // refused, so size has an upper limit as well.
    const Case cases[] = {
        {"1600x1200", true, 1},   {"3200x2400", true, 2},  {"4800x3600", true, 3},
        {"1440x1080", true, 0},   {"2880x2160", true, 0},  {"1920x1080", true, 0},
        {"1600x1000", true, 0},   {"1601x1200", false, 0}, {"1600x1201", false, 0},
        {"1600", false, 0},       {"x1200", false, 0},     {"1600x", false, 0},
        {"0x0", false, 0},        {"8000x6000", false, 0}, {"1600X1200", false, 0},
        {"-1600x1200", false, 0},
    };
    for (const Case& c : cases) {
        const Result<VideoSize> size = parse_video_size(c.text);
        ASSERT_EQ(size.ok(), c.good) << c.text << ": " << size.error();
        if (!c.good) {
            EXPECT_NE(size.error().find(c.text), std::string::npos) << size.error();
            continue;
        }
        // Writing the size out again must give the text it was read from, which also catches width
        // and height changing places.
        EXPECT_EQ(video_size_text(*size), c.text);
        EXPECT_EQ(exact_multiple(*size), c.exact_multiple) << c.text;
    }
    EXPECT_NE(parse_video_size("1601x1200").error().find("even"), std::string::npos);
}

// Cuts off a fraction of a tick instead of rounding. The value must not be negative, since the
// result is unsigned.
uint64_t seconds(double value) {
    return static_cast<uint64_t>(value * machine::kDotClockHz);
}

// Plays `latches` refreshes into a schedule; for each output frame, the
// refresh whose image it shows. `end_ticks` gets where the last frame ends.
std::vector<uint64_t> shown_refreshes(FrameRate rate, ClipRange clip, uint64_t latches,
                                      std::optional<uint64_t>* end_ticks = nullptr) {
    FrameSchedule schedule(rate, clip);
    std::vector<uint64_t> shown;
    for (uint64_t k = 1; k <= latches; ++k) {
        const FrameSchedule::Frames frames = schedule.on_latch(k);
        // The frames of one latch must start where those before it ended, even when this latch
        // yields none. A gap or overlap in the numbering shows up at the refresh that causes it.
        EXPECT_EQ(frames.first, shown.size()) << "refresh " << k;
        // A latch can give no frame, one or several: at 60 frames a second some images are passed
        // over, and at 144 an image can fill two or three frames.
        shown.insert(shown.end(), frames.count, k);
    }
    EXPECT_EQ(schedule.frames(), shown.size());
    if (end_ticks != nullptr) *end_ticks = schedule.end_ticks();
    return shown;
}

TEST(FrameSchedule, EachFrameShowsTheNewestImageLatchedByItsInstant) {
    constexpr uint64_t kLatches = 701;  // a run of ten seconds
    constexpr uint64_t kRefresh = machine::kTicksPerRefresh;
    // The last image stays up for a whole refresh, so the run ends where refresh 702 would begin.
    const uint64_t run_end = machine::refresh_start_ticks(kLatches + 1);
    const FrameRate rates[] = {kShowFrameRate, {60, 1}, {50, 1}, {30, 1}, {30000, 1001}, {144, 1}};
    const ClipRange clips[] = {
        {},
        {seconds(1.0), std::nullopt},
        {seconds(0.5), seconds(2.25)},
        {0, seconds(1.0)},
        {machine::refresh_start_ticks(70), std::nullopt},  // on a latch's instant
        {seconds(3.0), seconds(60.0)},                     // to past the run's end
    };
    for (const FrameRate rate : rates) {
        for (const ClipRange& clip : clips) {
            // Frame n stands at origin + n / rate and shows refresh
            // floor(instant / refresh), while its instant is before the end.
            const uint64_t origin = std::max(clip.from_ticks, machine::refresh_start_ticks(1));
            // A clip may reach past the run, as the one to 60 seconds does; the run's end then
            // cuts it off.
            const uint64_t end = std::min(run_end, clip.to_ticks.value_or(run_end));
            std::vector<uint64_t> expected;
            for (uint64_t n = 0;; ++n) {
                // Instants are kept multiplied by `rate.frames`, which leaves whole numbers
                // throughout. At 60 frames a second a frame lasts about 1.168 refreshes: from
                // refresh 1, frame 5 falls at 6.84 and shows image 6, frame 6 falls at 8.01 and
                // shows image 8, and image 7 is left out.
                const uint64_t scaled =
                    origin * rate.frames + n * rate.seconds * machine::kDotClockHz;
                // The end is exclusive: a frame whose instant falls exactly on it is not written.
                if (scaled >= end * rate.frames) break;
                expected.push_back(scaled / (kRefresh * rate.frames));
            }
            std::optional<uint64_t> last_frame_end;
            EXPECT_EQ(shown_refreshes(rate, clip, kLatches, &last_frame_end), expected)
                << frame_rate_text(rate) << " from " << clip.from_ticks;
            // The last frame lasts until the clip's end or the run's.
            EXPECT_EQ(last_frame_end, end) << frame_rate_text(rate) << " from " << clip.from_ticks;
        }
    }
}

TEST(FrameSchedule, SixtyAFrameLeavesOutAboutOneImageInSevenTheShowsRateNone) {
    constexpr uint64_t kLatches = 7009;  // 100 seconds
    const auto never_shown = [](FrameRate rate) {
        const std::vector<uint64_t> shown = shown_refreshes(rate, {}, kLatches);
        // Refreshes count from 1, so slot 0 stays unused and the count below starts one past it.
        std::vector<bool> seen(kLatches + 1);
        for (const uint64_t k : shown) seen[k] = true;
        return std::count(seen.begin() + 1, seen.end(), false);
    };
    EXPECT_EQ(never_shown(kShowFrameRate), 0);
    // 1 - 60 / 70.086 is about 0.144, and the tolerance allows some seven images in 7009.
    EXPECT_NEAR(static_cast<double>(never_shown({60, 1})) / kLatches, 1.0 - 60 / 70.086, 0.001);
    // As many frames as images, with none left out, means that each image is shown exactly once.
    EXPECT_EQ(shown_refreshes(kShowFrameRate, {}, kLatches).size(), kLatches);
}

TEST(ClipRange, CountsTheRefreshesOnScreenInItAndRefusesAStartPastTheEnd) {
    constexpr uint64_t kLatches = 700;
    const uint64_t r70 = machine::refresh_start_ticks(70);
    struct Case {
        ClipRange clip;
        uint64_t refreshes;
    };
    // Image k is up from the start of refresh k until the start of k + 1, and an image counts even
    // if a single tick of it lies in the clip. From refresh 70 on that leaves images 70 to 700,
    // which is 631.
    const Case cases[] = {
        {{}, kLatches},
        {{r70, std::nullopt}, kLatches - 69},      // from refresh 70 on
        {{r70 + 1, std::nullopt}, kLatches - 69},  // 70 is still on screen
        {{r70 - 1, std::nullopt}, kLatches - 68},  // 69 is, for one tick
        {{0, r70}, 69},                            // up to 69
        {{0, r70 + 1}, 70},                        // 70 for one tick
        {{r70, r70 + machine::kTicksPerRefresh}, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(refreshes_in_clip(c.clip, kLatches), c.refreshes)
            << c.clip.from_ticks << " " << c.clip.to_ticks.value_or(0);
    }
    // Image 1 starts one refresh after zero, so 700 images end at 701 refreshes, or 701 / 70.086 =
    // 10.002 seconds. A clip may start on the last tick before that, but not on the end itself.
    const uint64_t end = run_end_ticks(kLatches);
    EXPECT_TRUE(check_clip_start({end - 1, std::nullopt}, kLatches));
    const Status past_the_end = check_clip_start({end, std::nullopt}, kLatches);
    EXPECT_FALSE(past_the_end);
    EXPECT_NE(past_the_end.error().find("the run ends at 10.002"), std::string::npos)
        << past_the_end.error();
}

}  // namespace
}  // namespace lanterns::present
