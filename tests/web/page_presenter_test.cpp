// The page's pacing point, against a host whose clock moves only when the
// presenter sleeps: each image is drawn when the show clock reaches its
// refresh, the machine runs no further ahead than the lead, and keys from
// the page enter the machine at the next latch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "machine/timing.h"
#include "web/src/page_presenter.h"

namespace lanterns::web {
namespace {

constexpr double kRefreshesPerMs =
    static_cast<double>(machine::kDotClockHz) / machine::kTicksPerRefresh / 1000.0;

struct Draw {
    uint64_t refresh;
    double clock;
    uint32_t middle_pixel;
    int width;
};

class FakeHost : public PageHost {
  public:
    double show_clock(uint64_t) override { return clock; }
    int canvas_width() override { return width; }
    int canvas_height() override { return height; }
    void draw(std::span<const uint32_t> rgba, int w, int h, uint64_t refresh) override {
        EXPECT_EQ(rgba.size(), static_cast<size_t>(w) * h);
        draws.push_back({refresh, clock, rgba[static_cast<size_t>(h / 2) * w + w / 2], w});
    }
    void sound_ended() override {}
    void sleep(double milliseconds) override {
        clock += std::max(milliseconds, 0.1) * kRefreshesPerMs;
    }

    double clock = 0;
    int width = 640;
    int height = 480;
    std::vector<Draw> draws;
};

class FakeInput : public machine::InputPort {
  public:
    void press_key(uint16_t key) override { keys.push_back(key); }
    void request_stop(int exit_code) override { stop = exit_code; }
    std::vector<uint16_t> keys;
    int stop = -1;
};

// A mode 13h image all of colour `colour`, entry 1 of the DAC being (63, 32, 0).
machine::LatchedImage image(uint64_t refresh, uint8_t colour) {
    machine::LatchedImage latched;
    latched.refresh = refresh;
    latched.mode = machine::VideoMode::graphics320x200;
    latched.pixels.fill(colour);
    latched.dac6[3] = 63;
    latched.dac6[4] = 32;
    return latched;
}

TEST(PagePresenter, DrawsEachImageAtItsRefreshAndRunsAheadByTheLeadOnly) {
    for (const int lead : {0, 6}) {
        FakeHost host;
        FakeInput input;
        PagePresenter presenter(host, lead);
        for (uint64_t refresh = 1; refresh <= 20; ++refresh) {
            presenter.on_latch(image(refresh, refresh % 2), input);
            EXPECT_GE(host.clock, static_cast<double>(refresh) - lead) << lead;
            EXPECT_LT(host.clock, std::max(0.0, static_cast<double>(refresh) - lead) + 0.5) << lead;
        }
        presenter.finish();
        ASSERT_EQ(host.draws.size(), 20u) << lead;
        for (size_t i = 0; i < host.draws.size(); ++i) {
            EXPECT_EQ(host.draws[i].refresh, i + 1) << lead;
            EXPECT_GE(host.draws[i].clock, static_cast<double>(i + 1)) << lead;
            EXPECT_LT(host.draws[i].clock, static_cast<double>(i + 1) + 0.5) << lead;
        }
    }
}

TEST(PagePresenter, DrawsInCanvasByteOrderAndOnlyWhatChanged) {
    FakeHost host;
    FakeInput input;
    PagePresenter presenter(host, 0);
    presenter.on_latch(image(1, 1), input);
    presenter.on_latch(image(2, 1), input);  // the same picture: not drawn again
    host.width = 800;                        // a new canvas size: the picture again
    presenter.on_latch(image(3, 1), input);
    ASSERT_EQ(host.draws.size(), 2u);
    // R, G, B, A in memory: 0xFF, 0x82, 0x00, 0xFF.
    EXPECT_EQ(host.draws[0].middle_pixel, 0xFF0082FFu);
    EXPECT_EQ(host.draws[1].width, 800);
    EXPECT_EQ(host.draws[1].middle_pixel, 0xFF0082FFu);
}

TEST(PagePresenter, BehindTheClockItSkipsToTheNewestImage) {
    FakeHost host;
    FakeInput input;
    PagePresenter presenter(host, 4);
    for (uint64_t refresh = 1; refresh <= 3; ++refresh)
        presenter.on_latch(image(refresh, refresh), input);
    host.clock = 10;  // the page was busy
    presenter.on_latch(image(4, 4), input);
    ASSERT_EQ(host.draws.size(), 1u);
    EXPECT_EQ(host.draws[0].refresh, 4u);
}

TEST(PagePresenter, KeysAndAStopFromThePageEnterAtTheNextLatch) {
    FakeHost host;
    FakeInput input;
    PagePresenter presenter(host, 0);
    presenter.on_latch(image(1, 0), input);
    presenter.press_key(0x1E61);
    EXPECT_TRUE(input.keys.empty());
    presenter.request_stop(0);
    const double before = host.clock;
    presenter.on_latch(image(50, 0), input);
    EXPECT_EQ(input.keys, std::vector<uint16_t>{0x1E61});
    EXPECT_EQ(input.stop, 0);
    EXPECT_EQ(host.clock, before);  // a stopping run does not wait
}

}  // namespace
}  // namespace lanterns::web
