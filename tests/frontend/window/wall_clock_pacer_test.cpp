// The window's pacer on a wall clock of the test's own: when it sleeps, to
// which moment, and when it gives up a backlog and starts again.
#include "frontend/window/wall_clock_pacer.h"

#include <gtest/gtest.h>

#include <vector>

#include "machine/timing.h"

namespace lanterns::frontend {
namespace {

using namespace std::chrono_literals;
using Clock = WallClockPacer::Clock;

// A wall clock that moves only when the test moves it or the pacer sleeps.
struct FakeWall {
    Clock::time_point now = Clock::time_point(1h);
    std::vector<Clock::time_point> slept_until;

    WallClock clock() {
        return {[this] { return now; },
                [this](Clock::time_point until) {
                    slept_until.push_back(until);
                    now = until;
                }};
    }
};

TEST(WallClockPacer, EachRefreshIsDueItsPeriodsAfterTheAnchorWithoutDrift) {
    FakeWall wall;
    WallClockPacer pacer(machine::kRefreshHz, wall.clock());
    pacer.wait_until_due(3);  // the first call anchors and returns
    EXPECT_TRUE(wall.slept_until.empty());
    const Clock::time_point anchor = wall.now;
    // A whole show of refreshes, the machine working 4 ms between latches:
    // each sleep ends when the refresh is due on the show's 70.086 Hz clock,
    // however many came before it.
    for (uint64_t refresh = 4; refresh <= 8124; ++refresh) {
        wall.now += 4ms;
        pacer.wait_until_due(refresh);
        const auto exact = std::chrono::duration<double>(
            static_cast<double>((refresh - 3) * machine::kTicksPerRefresh) /
            static_cast<double>(machine::kDotClockHz));
        ASSERT_EQ(wall.slept_until.size(), refresh - 3);
        ASSERT_LT(std::chrono::abs(wall.slept_until.back() - anchor - exact), 1us) << refresh;
    }
}

// At 64 refreshes a second every period is a whole number of nanoseconds,
// so the moments below are exact.
constexpr double kRate = 64;
constexpr Clock::duration periods(uint64_t count) {
    return count * Clock::duration(15'625'000ns);
}

TEST(WallClockPacer, ARunUpTo100MsBehindCatchesUpAndOneFurtherBehindStartsAgain) {
    struct Case {
        Clock::duration behind;
        bool starts_again;
    };
    const Case cases[] = {
        {0ms, false},        {60ms, false}, {100ms, false},
        {100ms + 1ns, true}, {140ms, true}, {10s, true},  // the process was stopped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.behind.count() << " ns behind");
        FakeWall wall;
        WallClockPacer pacer(kRate, wall.clock());
        pacer.wait_until_due(10);
        const Clock::time_point anchor = wall.now;
        // Refresh 20 comes late, after a long computation: no sleep for it.
        wall.now = anchor + periods(10) + c.behind;
        const Clock::time_point late = wall.now;
        pacer.wait_until_due(20);
        EXPECT_TRUE(wall.slept_until.empty());
        // Refresh 30: due from the old anchor while the backlog is caught up,
        // else ten periods after the late refresh.
        pacer.wait_until_due(30);
        ASSERT_EQ(wall.slept_until.size(), 1u);
        EXPECT_EQ(wall.slept_until[0], c.starts_again ? late + periods(10) : anchor + periods(20));
    }
}

TEST(WallClockPacer, ANewRunCountingFromItsStartIsAnchoredAnew) {
    FakeWall wall;
    WallClockPacer pacer(kRate, wall.clock());
    pacer.wait_until_due(500);
    pacer.wait_until_due(501);
    const Clock::time_point end_of_first = wall.now;
    pacer.wait_until_due(1);  // a refresh before the anchor: no wait for it
    pacer.wait_until_due(2);
    EXPECT_EQ(wall.slept_until, (std::vector{end_of_first, end_of_first + periods(1)}));
}

}  // namespace
}  // namespace lanterns::frontend
