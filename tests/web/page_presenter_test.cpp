// The page's pacing point, against a host whose clock moves only when the
// presenter sleeps, with the browser's animation frames at 60 a second while
// it does: each frame draws the newest image due half a refresh on, the
// machine runs no further ahead than the lead, and keys from the page enter
// the machine at the next latch.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "machine/timing.h"
#include "web/src/page_presenter.h"

namespace lanterns::web {
namespace {

constexpr double kRefreshesPerMs =
    static_cast<double>(machine::kDotClockHz) / machine::kTicksPerRefresh / 1000.0;
constexpr double kRefreshesPerFrame = kRefreshesPerMs * 1000.0 / 60.0;

struct Draw {
    uint64_t refresh;
    double clock;
    std::array<uint8_t, 4> middle_pixel;  // R, G, B, A
    int width;
};

class FakeHost : public PageHost {
  public:
    double show_clock() override { return clock; }
    void restart_show_clock(double refresh) override {
        restarts.push_back({clock, refresh});
        clock = refresh;
        next_frame = refresh + kRefreshesPerFrame;
    }
    void draw_indexed(std::span<const uint8_t> indices, std::span<const uint8_t> palette,
                      uint64_t refresh) override {
        EXPECT_EQ(indices.size(), 64000u);
        EXPECT_EQ(palette.size(), 1024u);
        const uint8_t index = indices[100 * 320 + 160];
        draws.push_back({refresh,
                         clock,
                         {palette[index * 4], palette[index * 4 + 1], palette[index * 4 + 2],
                          palette[index * 4 + 3]},
                         320});
    }
    void draw_rgba(std::span<const uint8_t> rgba, int w, int h, uint64_t refresh) override {
        EXPECT_EQ(rgba.size(), static_cast<size_t>(w) * h * 4);
        const size_t middle = (static_cast<size_t>(h / 2) * w + w / 2) * 4;
        draws.push_back({refresh,
                         clock,
                         {rgba[middle], rgba[middle + 1], rgba[middle + 2], rgba[middle + 3]},
                         w});
    }
    void sound_ended() override {}
    // The animation frames that come while the run sleeps.
    void sleep(double milliseconds) override {
        const double until = clock + std::max(milliseconds, 0.1) * kRefreshesPerMs;
        for (; next_frame <= until; next_frame += kRefreshesPerFrame) {
            clock = next_frame;
            if (presenter != nullptr) presenter->animation_frame();
        }
        clock = until;
    }

    PagePresenter* presenter = nullptr;
    double clock = 0;
    double next_frame = kRefreshesPerFrame;
    std::vector<Draw> draws;
    std::vector<std::pair<double, double>> restarts;  // from, to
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

TEST(PagePresenter, DrawsTheImageDueAtEachFrameAndRunsAheadByTheLeadOnly) {
    for (const int lead : {0, 6}) {
        FakeHost host;
        FakeInput input;
        PagePresenter presenter(host, lead);
        host.presenter = &presenter;
        for (uint64_t refresh = 1; refresh <= 20; ++refresh) {
            presenter.on_latch(image(refresh, static_cast<uint8_t>(refresh)), input);  // each new
            EXPECT_GE(host.clock, static_cast<double>(refresh) - lead) << lead;
            EXPECT_LT(host.clock, std::max(0.0, static_cast<double>(refresh) - lead) + 0.5) << lead;
        }
        presenter.finish();
        // 20 refreshes at 70.086 Hz are 17 frames at 60 Hz, each with a new
        // image when the machine runs ahead (without, an image cannot be
        // drawn before it is latched); the last is drawn before the run ends.
        ASSERT_GE(host.draws.size(), lead > 0 ? 16u : 10u) << lead;
        EXPECT_EQ(host.draws.back().refresh, 20u) << lead;
        for (size_t i = 0; i < host.draws.size(); ++i) {
            const Draw& draw = host.draws[i];
            EXPECT_LE(static_cast<double>(draw.refresh), draw.clock + 0.5) << lead << " " << i;
            EXPECT_GT(static_cast<double>(draw.refresh), draw.clock - 0.5) << lead << " " << i;
            if (i > 0) {
                EXPECT_GT(draw.refresh, host.draws[i - 1].refresh) << lead << " " << i;
            }
        }
    }
}

TEST(PagePresenter, HandsOverIndicesAndPaletteOrTextsRenderAndOnlyWhatChanged) {
    FakeHost host;
    FakeInput input;
    PagePresenter presenter(host, 0);
    presenter.on_latch(image(1, 1), input);
    host.clock = 1;
    presenter.animation_frame();
    presenter.on_latch(image(2, 1), input);  // the same picture: not drawn again
    host.clock = 2;
    presenter.animation_frame();
    presenter.animation_frame();  // nothing new is due: nothing drawn
    machine::LatchedImage text = image(3, 1);
    text.mode = machine::VideoMode::text80x25;
    text.text.fill({' ', 0x10});  // blank cells on background colour 1
    presenter.on_latch(text, input);
    host.clock = 3;
    presenter.animation_frame();
    ASSERT_EQ(host.draws.size(), 2u);
    // DAC entry 1, (63, 32, 0), as 8-bit levels.
    const std::array<uint8_t, 4> orange{0xFF, 0x82, 0x00, 0xFF};
    EXPECT_EQ(host.draws[0].middle_pixel, orange);
    EXPECT_EQ(host.draws[1].width, 640);
    EXPECT_EQ(host.draws[1].middle_pixel, orange);
}

TEST(PagePresenter, BehindTheClockItSkipsToTheNewestImage) {
    FakeHost host;
    FakeInput input;
    PagePresenter presenter(host, 4);
    for (uint64_t refresh = 1; refresh <= 4; ++refresh)
        presenter.on_latch(image(refresh, refresh), input);
    host.clock = 10;  // the page was busy
    presenter.animation_frame();
    ASSERT_EQ(host.draws.size(), 1u);
    EXPECT_EQ(host.draws[0].refresh, 4u);
}

TEST(PagePresenter, AClockMoreThan100MsPastTheNewestLatchStartsAgainThere) {
    FakeHost host;
    FakeInput input;
    PagePresenter presenter(host, 0);
    presenter.on_latch(image(1, 0), input);
    const double most_behind = 100 * kRefreshesPerMs;  // 7.0086 refreshes
    host.clock = 1 + most_behind - 0.01;
    presenter.animation_frame();
    EXPECT_TRUE(host.restarts.empty());
    host.clock = 1 + most_behind + 0.01;
    presenter.animation_frame();
    ASSERT_EQ(host.restarts.size(), 1u);
    EXPECT_EQ(host.restarts[0].second, 1.0);
    EXPECT_EQ(host.clock, 1.0);
}

TEST(PagePresenter, WithoutAnimationFramesTheRunStillEndsWithItsLastImage) {
    FakeHost host;  // no presenter: no frames come
    FakeInput input;
    PagePresenter presenter(host, 4);
    for (uint64_t refresh = 1; refresh <= 200; ++refresh)
        presenter.on_latch(image(refresh, refresh % 2), input);
    presenter.finish();
    ASSERT_EQ(host.draws.size(), 1u);
    EXPECT_EQ(host.draws[0].refresh, 200u);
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
