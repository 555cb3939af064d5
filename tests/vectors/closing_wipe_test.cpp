#include "vectors/closing_wipe.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "common/program.h"
#include "vectors_test_support.h"

namespace lanterns::vectors {
namespace {

using testing::HostedMachine;
using testing::refresh_ticks;

constexpr uint64_t kStepPauseTicks = 786 * 2;

// Step k polls at R(k) + its pause, then waits for R(k + 1); a key entering
// at step k's poll ends the program after that step.
TEST(ClosingWipe, EdgesCloseTwoRowsAStepAndAKeyStopsIt) {
    struct Case {
        std::optional<int> key_at_step;
        int last_step;
        uint64_t end_ticks;
    };
    const Case cases[] = {
        {0, 0, kStepPauseTicks},
        {50, 50, refresh_ticks(50) + kStepPauseTicks},
        {std::nullopt, 99, refresh_ticks(100)},
    };
    for (const Case& c : cases) {
        std::vector<uint64_t> keys;
        if (c.key_at_step) keys.push_back(refresh_ticks(*c.key_at_step) + kStepPauseTicks);
        HostedMachine hosted(keys);
        uint8_t* vga = hosted.machine.vga_memory();
        std::memset(vga, 0xEE, 65536);
        const int exit_code = common::run_program(hosted.machine, closing_wipe);
        EXPECT_EQ(exit_code, 0);
        EXPECT_EQ(hosted.machine.now_ticks(), c.end_ticks) << c.last_step;
        const int k = c.last_step;
        for (int y = 0; y < 200; ++y) {
            const bool wiped = y <= k + 1 || y >= 199 - k;
            EXPECT_EQ(vga[y * 320], wiped ? 0 : 0xEE) << "step " << k << " row " << y;
            EXPECT_EQ(vga[y * 320 + 319], wiped ? 0 : 0xEE) << "step " << k << " row " << y;
        }
        // Step 0's bottom fill runs 320 bytes into memory the screen never shows.
        EXPECT_EQ(vga[64000], 0);
        EXPECT_EQ(vga[64319], 0);
        EXPECT_EQ(vga[64320], 0xEE);
        EXPECT_EQ(hosted.machine.vga().mode(), machine::VideoMode::graphics320x200);
    }
}

}  // namespace
}  // namespace lanterns::vectors
