// The opening and the closing end to end, with the resident player: every
// latched image is checked against what the clock says the screen shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "player/resident_player.h"
#include "reference_screen.h"
#include "support/test_support.h"
#include "textscreens/closing.h"
#include "textscreens/opening.h"

namespace lanterns::textscreens {
namespace {

using machine::LatchedImage;
using machine::VideoMode;

// The clock of a screen with the player. Commands 0 and 3 take 2000 ticks each
// (t = 4000) and the player then plays; the counter reaches 25 at its 25th
// timer tick, at 25 x 503500 = 12587500. The calls of command 2 end at
// 4000 + 2000n; the first to end at or after that tick is n = 6292, at
// 12588000, which is when the mode is set and the pages begin: between refresh
// starts R(35) = 12572000 and R(36) = 12931200.
constexpr uint64_t kPagesStartTicks = 12'588'000;
constexpr uint64_t kFirstPageRefresh = 36;
constexpr uint64_t kOpeningPauseTicks = 2 * 600000;
constexpr uint64_t kClosingPauseTicks = 2 * 800000;

// What the screen shows at each refresh start R: the start screen (mode 13h,
// black) up to the pages' start; then the first n characters of the page
// sequence, where character i is drawn at start + i x pause (so n counts those
// drawn before R, up to the characters the run draws), each page on a cleared
// grid; after the end, text mode if the program returns to it.
class ScreenTimeline : public machine::LatchSink {
  public:
    ScreenTimeline(std::vector<std::string_view> pages, uint64_t pause_ticks, size_t characters,
                   bool ends_in_text_mode)
        : pages_(std::move(pages)),
          pause_ticks_(pause_ticks),
          characters_(characters),
          ends_in_text_mode_(ends_in_text_mode) {
        std::copy_n(std::array<uint8_t, 9>{0, 0, 0, 20, 0, 20, 50, 0, 50}.begin(), 9,
                    screen_dac_.begin());
    }

    uint64_t end_ticks() const { return kPagesStartTicks + characters_ * pause_ticks_; }

    void on_latch(const LatchedImage& image, machine::InputPort&) override {
        ++images;
        const std::string problem = check(image);
        if (!problem.empty() && !first_problem)
            first_problem = "refresh " + std::to_string(image.refresh) + ": " + problem;
        if (first_page_refresh == 0 && image.mode == VideoMode::graphics320x200 &&
            image.pixels[1280] != 0) {
            first_page_refresh = image.refresh;
        }
    }

    size_t images = 0;
    uint64_t first_page_refresh = 0;
    std::optional<std::string> first_problem;

  private:
    std::string check(const LatchedImage& image) {
        const uint64_t at = machine::refresh_start_ticks(image.refresh);
        if (at <= kPagesStartTicks) {
            const bool black = std::all_of(image.pixels.begin(), image.pixels.end(),
                                           [](uint8_t p) { return p == 0; });
            return image.mode == VideoMode::graphics320x200 && black &&
                           image.dac6 == machine::default_dac6()
                       ? ""
                       : "not the start screen";
        }
        if (at > end_ticks() && ends_in_text_mode_) {
            const bool blank =
                std::all_of(image.text.begin(), image.text.end(),
                            [](const machine::TextCell& c) { return c == machine::TextCell{}; });
            return image.mode == VideoMode::text80x25 && blank ? "" : "not an empty text screen";
        }
        size_t drawn = std::min<size_t>(characters_,
                                        (at - kPagesStartTicks + pause_ticks_ - 1) / pause_ticks_);
        size_t page = 0;
        while (page + 1 < pages_.size() && drawn > pages_[page].size())
            drawn -= pages_[page++].size();
        if (page != expected_page_ || drawn != expected_drawn_ || expected_.empty()) {
            expected_ = testing::grid_picture(testing::page_grid(pages_[page], drawn));
            expected_page_ = page;
            expected_drawn_ = drawn;
        }
        if (image.mode != VideoMode::graphics320x200) return "not mode 13h";
        if (image.dac6 != screen_dac_) return "not the screens' palette";
        if (!std::equal(expected_.begin(), expected_.end(), image.pixels.begin())) {
            return "not page " + std::to_string(page + 1) + " with " + std::to_string(drawn) +
                   " characters";
        }
        return "";
    }

    std::vector<std::string_view> pages_;
    uint64_t pause_ticks_;
    size_t characters_;
    bool ends_in_text_mode_;
    machine::Dac6 screen_dac_ = machine::default_dac6();
    std::vector<uint8_t> expected_;
    size_t expected_page_ = 0, expected_drawn_ = 0;
};

struct ScreenCase {
    const char* name;
    int (*run)(machine::Machine&);
    std::vector<uint64_t> key_press_ticks;
    size_t characters;  // drawn before the end
    size_t images;      // latched, the final one included: floor(end / 359200) + 1
    uint64_t first_grid_refresh = kFirstPageRefresh;  // 0: no grid is ever latched
};

std::vector<std::string_view> opening_pages() {
    return {testing::kOpeningPageTexts.begin(), testing::kOpeningPageTexts.end()};
}

std::vector<std::string_view> closing_pages() {  // three passes
    std::vector<std::string_view> pages;
    for (int pass = 0; pass < 3; ++pass)
        pages.insert(pages.end(), testing::kClosingPageTexts.begin(),
                     testing::kClosingPageTexts.end());
    return pages;
}

void run_screen(const ScreenCase& c) {
    SCOPED_TRACE(c.name);
    const bool closing = c.run == run_closing;
    machine::MachineSettings settings = testing::program_settings(".");
    settings.key_press_ticks = c.key_press_ticks;
    machine::Machine machine(settings);
    player::ResidentPlayer music;
    music.install(machine);
    ScreenTimeline timeline(closing ? closing_pages() : opening_pages(),
                            closing ? kClosingPauseTicks : kOpeningPauseTicks, c.characters,
                            closing);
    machine.attach_sink(&timeline);

    EXPECT_EQ(c.run(machine), 0);
    EXPECT_EQ(machine.now_ticks(), timeline.end_ticks());
    EXPECT_EQ(machine.vga().mode(), closing ? VideoMode::text80x25 : VideoMode::graphics320x200);
    machine.finish();
    EXPECT_EQ(timeline.images, c.images);
    EXPECT_FALSE(timeline.first_problem) << *timeline.first_problem;
    EXPECT_EQ(timeline.first_page_refresh, c.first_grid_refresh);
    EXPECT_EQ(machine.bios_key_waiting(), !c.key_press_ticks.empty());
}

TEST(Opening, DrawsItsThreePagesLetterByLetter) {
    // 47 + 50 + 50 characters: the end at 12588000 + 147 x 1200000 = 188988000.
    run_screen({"no key", run_opening, {}, 147, 527});
}

TEST(Opening, AKeyWaitingWhenThePagesBeginLeavesAnEmptyGrid) {
    // The key is not checked while waiting for the player: the end at 12588000.
    run_screen({"key at start", run_opening, {0}, 0, 36});
}

TEST(Opening, AKeyDuringPageTwoLeavesItPartlyDrawn) {
    // Seen at the check before character 57, the eleventh of page 2: the end at
    // 12588000 + 57 x 1200000 = 80988000.
    run_screen(
        {"key in page 2", run_opening, {kPagesStartTicks + 57 * kOpeningPauseTicks - 1}, 57, 226});
}

TEST(Closing, DrawsItsPagesThreeTimesOverAndReturnsToTextMode) {
    // 3 x (47 + 45 + 50) characters: the end at 12588000 + 426 x 1600000 = 694188000.
    run_screen({"no key", run_closing, {}, 426, 1933});
}

TEST(Closing, AKeyInTheFirstPassEndsEveryPassAndStillReturnsToTextMode) {
    // Seen before character 60, in page 2; passes 2 and 3 only clear the grid
    // and end at their first check, with no time passing: the end at
    // 12588000 + 60 x 1600000 = 108588000.
    run_screen(
        {"key in pass 1", run_closing, {kPagesStartTicks + 60 * kClosingPauseTicks - 1}, 60, 303});
    // A key waiting at the start: text mode again at the pages' start, before
    // the grid is ever latched.
    run_screen({"key at start", run_closing, {0}, 0, 36, 0});
}

}  // namespace
}  // namespace lanterns::textscreens
