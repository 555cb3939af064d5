// The clock as software sees it: retrace waits, the present limiter, latches.
#include <gtest/gtest.h>

#include <vector>

#include "machine/machine.h"
#include "machine/run_end.h"
#include "support/test_support.h"

namespace lanterns::machine {
namespace {

constexpr uint64_t P = kTicksPerRefresh;

TEST(Clock, RetraceBitFollowsTheRefresh) {
    Machine machine;
    EXPECT_TRUE(machine.in8(kPortInputStatus) & kRetraceBit);  // t = 0 starts refresh 0
    machine.busy_wait(kRetraceTicks / 2 - 1);                  // t = 1598
    EXPECT_TRUE(machine.in8(kPortInputStatus) & kRetraceBit);
    machine.busy_wait(1);  // t = 1600
    EXPECT_FALSE(machine.in8(kPortInputStatus) & kRetraceBit);
}

TEST(Clock, RetraceWaitEndsAtTheNextRefreshStartFromInsideOrOutsideARetrace) {
    Machine machine;
    machine.wait_for_retrace();  // called during the retrace of refresh 0
    EXPECT_EQ(machine.now_ticks(), P);
    machine.busy_wait(50000);  // outside any retrace
    machine.wait_for_retrace();
    EXPECT_EQ(machine.now_ticks(), 2 * P);
}

TEST(Clock, PresentLimiterWaitsOnlyForASecondCopyInOneRefresh) {
    Machine machine;
    std::vector<uint8_t> frame(65536, 9);
    machine.present_to_vga(frame, 0, 64000);
    EXPECT_EQ(machine.now_ticks(), 0u);  // first copy: no wait
    machine.present_to_vga(frame, 0, 64000);
    EXPECT_EQ(machine.now_ticks(), P);  // same refresh: waits for R(1)
    machine.wait_for_retrace();
    machine.present_to_vga(frame, 0, 64000);
    EXPECT_EQ(machine.now_ticks(), 2 * P);  // right after a retrace wait: no wait
}

// Marks VGA byte 0 with the time it was written, one refresh apart.
TEST(Clock, EachLatchHoldsTheStateJustBeforeItsInstant) {
    Machine machine;
    testing::RecordingSink sink;
    machine.attach_sink(&sink);
    machine.vga_memory()[0] = 1;
    machine.busy_wait(P / 2);  // to exactly R(1): latched before the next write
    machine.vga_memory()[0] = 2;
    machine.wait_for_retrace();  // R(2)
    machine.vga_memory()[0] = 3;
    machine.finish();  // the final latch at R(3)
    ASSERT_EQ(sink.images.size(), 3u);
    for (uint64_t k = 0; k < 3; ++k) {
        EXPECT_EQ(sink.images[k].refresh, k + 1);
        EXPECT_EQ(sink.images[k].pixels[0], k + 1);
    }
}

TEST(Clock, FinishAlwaysLatchesOnceMore) {
    Machine machine;
    testing::RecordingSink sink;
    machine.attach_sink(&sink);
    machine.wait_for_retrace();  // exactly at R(1): latched there
    machine.finish();            // moves on to R(2)
    ASSERT_EQ(sink.images.size(), 2u);
    EXPECT_EQ(sink.images.back().refresh, 2u);
    EXPECT_EQ(machine.now_ticks(), 2 * P);
}

TEST(Clock, BusyWaitsLatchEveryRefreshTheyCross) {
    Machine machine;
    testing::RecordingSink sink;
    machine.attach_sink(&sink);
    machine.busy_wait(600000);  // 1.2 million ticks: R(1)..R(3)
    EXPECT_EQ(machine.now_ticks(), 1200000u);
    EXPECT_EQ(sink.images.size(), 3u);
}

TEST(Clock, TimersFireAtWholeMultiplesAfterALatchOfTheSameInstant) {
    Machine machine;
    std::vector<uint64_t> fired;
    testing::RecordingSink sink;
    machine.attach_sink(&sink);
    machine.install_timer(P, [&](Machine& m, uint64_t j) {
        EXPECT_EQ(sink.images.size(), j);  // the latch of R(j) came first
        fired.push_back(m.now_ticks());
    });
    machine.busy_wait(P);  // to 2P
    EXPECT_EQ(fired, (std::vector<uint64_t>{P, 2 * P}));
}

TEST(Clock, AStopRequestedInALatchUnwindsTheRun) {
    struct Stopper : LatchSink {
        void on_latch(const LatchedImage& image, InputPort& input) override {
            if (image.refresh == 2) input.request_stop(130);
        }
    } stopper;
    Machine machine;
    machine.attach_sink(&stopper);
    try {
        machine.busy_wait(10 * P);
        FAIL() << "the run went on";
    } catch (const RunStopped& stopped) {
        EXPECT_EQ(stopped.exit_code, 130);
        EXPECT_EQ(machine.now_ticks(), 2 * P);
    }
}

}  // namespace
}  // namespace lanterns::machine
