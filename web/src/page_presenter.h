// The page's picture and pacing: the latch sink that keeps the run in step
// with the page's show clock, and hands the canvas, at each of the browser's
// animation frames, the newest latched image that is due when it differs
// from the one shown: mode 13h as its indices and palette, text mode as its
// render. The page's script scales it with the graphics processor.
//
// The sound has to be handed to the browser ahead of the moment it is heard,
// so the machine runs up to `lead` refreshes ahead of the show clock; the
// images of those refreshes wait here until the clock reaches them. While it
// waits the run sleeps, which returns to the browser (the page's build turns
// the sleep into a yield), so the page stays responsive, the browser's clock
// moves on and its animation frames come.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "machine/latched_image.h"
#include "web/src/page_host.h"

namespace lanterns::web {

class PagePresenter : public machine::LatchSink {
  public:
    PagePresenter(PageHost& host, int lead_refreshes);

    void on_latch(const machine::LatchedImage& image, machine::InputPort& input) override;
    // After the run: waits until the last image has been drawn.
    void finish();

    // From the page, while the run sleeps. At an animation frame: draws the
    // newest image that is due, and forgets those before it.
    void animation_frame();
    // Delivered at the next latch.
    void press_key(uint16_t code) { keys_.push_back(code); }
    void request_stop(int exit_code) { stop_code_ = exit_code; }

  private:
    struct Pending {
        uint64_t refresh = 0;
        machine::LatchedImage image;
    };

    // Sleeps until the show clock reaches `refresh`.
    void wait_for(double refresh);
    double show_clock();
    void draw(const machine::LatchedImage& image);

    PageHost& host_;
    int lead_;
    std::deque<Pending> pending_;
    std::vector<Pending> spare_;  // storage of drawn images, reused
    uint64_t latched_ = 0;        // the newest refresh latched
    std::vector<uint16_t> keys_;
    int stop_code_ = -1;
    std::array<uint8_t, 256 * 4> palette_{};  // R, G, B, A
    std::vector<uint8_t> text_rgb_;           // text mode's render, reused
    std::vector<uint8_t> text_rgba_;
    bool drawn_any_ = false;
    machine::LatchedImage last_drawn_;
};

}  // namespace lanterns::web
