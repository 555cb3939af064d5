// The closing smear on its own: what each step leaves in the work frame and
// on the screen, and where a key ends it.
#include "lenses/closing_smear.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "common/program.h"
#include "machine/timing.h"
#include "support/test_support.h"

namespace lanterns::lenses {
namespace {

struct SmearCase {
    std::optional<uint64_t> key_ticks;
    int steps_shown;
};

// A frame of many colours whose columns 0 and 1 are the background, as the
// lens scene leaves them.
std::vector<uint8_t> striped_frame() {
    std::vector<uint8_t> frame(65536);
    for (size_t i = 0; i < frame.size(); ++i) {
        frame[i] = i % 320 < 2 ? 64 : static_cast<uint8_t>(i * 37 / 5);
    }
    return frame;
}

class ClosingSmearTest : public ::testing::TestWithParam<SmearCase> {};

// After step k, rows 43..158 from column 320 - 2k on hold the colour that
// column 319 - 2k had: the first step writes only columns 318 and 319. Step k
// is copied at R(k - 1), so a key seen there ends the smear after that copy.
TEST_P(ClosingSmearTest, StepsUntilItsEndOrAKey) {
    const SmearCase& smear = GetParam();
    machine::MachineSettings settings = testing::program_settings(".");
    if (smear.key_ticks) settings.key_press_ticks = {*smear.key_ticks};
    machine::Machine machine(settings);
    const std::vector<uint8_t> before = striped_frame();
    std::vector<uint8_t> frame = before;

    EXPECT_EQ(common::run_program(machine,
                                  [&](common::Host& host) { closing_smear(host, frame.data()); }),
              0);

    const int k = smear.steps_shown;
    std::vector<uint8_t> expected = before;
    for (int row = 43; row <= 158; ++row) {
        for (int column = 320 - 2 * k; column < 320; ++column) {
            expected[row * 320 + column] = before[row * 320 + 319 - 2 * k];
        }
    }
    EXPECT_EQ(frame, expected);
    EXPECT_EQ(machine.now_ticks(), machine::refresh_start_ticks(k - 1));
    const uint8_t* vga = machine.vga().memory();
    EXPECT_TRUE(std::equal(vga + 13831, vga + 13831 + 36664, frame.begin() + 13831));
    EXPECT_EQ(std::count(vga, vga + 13831, 0), 13831);
    if (k == 159) {
        for (int row = 43; row <= 158; ++row) {
            EXPECT_EQ(std::count(frame.begin() + row * 320, frame.begin() + row * 320 + 320, 64),
                      320)
                << "row " << row;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Lenses, ClosingSmearTest,
                         ::testing::Values(SmearCase{0, 1},
                                           SmearCase{machine::refresh_start_ticks(5), 6},
                                           SmearCase{std::nullopt, 159}));

}  // namespace
}  // namespace lanterns::lenses
