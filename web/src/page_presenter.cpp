#include "web/src/page_presenter.h"

#include <algorithm>

#include "machine/timing.h"
#include "present/dac_colours.h"
#include "present/pacing.h"
#include "present/text_render.h"

namespace lanterns::web {

namespace {

// The longest sleep between two looks at the clock: keys and a stop reach
// the run at the next latch, so it should not sleep much past one.
constexpr double kLongestSleepMs = 20;

constexpr double kDueEarlyRefreshes = 0.5;

// How long after its refresh the last image waits for an animation frame.
constexpr double kLastFrameWaitRefreshes = 7;

constexpr double kMsPerRefresh = 1000.0 * machine::kTicksPerRefresh / machine::kDotClockHz;

}  // namespace

PagePresenter::PagePresenter(PageHost& host, int lead_refreshes)
    : host_(host), lead_(lead_refreshes) {}

void PagePresenter::on_latch(const machine::LatchedImage& image, machine::InputPort& input) {
    Pending pending;
    if (!spare_.empty()) {
        pending = std::move(spare_.back());
        spare_.pop_back();
    }
    pending.refresh = image.refresh;
    pending.image = image;
    pending_.push_back(std::move(pending));
    latched_ = image.refresh;
    // Of the images already due only the newest is still to be drawn: the
    // queue stays short even while no animation frames come.
    const double clock = show_clock() + kDueEarlyRefreshes;
    while (pending_.size() >= 2 && static_cast<double>(pending_[1].refresh) <= clock) {
        spare_.push_back(std::move(pending_.front()));
        pending_.pop_front();
    }
    wait_for(static_cast<double>(image.refresh) - lead_);
    // Keys from the page enter the buffer at this instant, as in the window.
    for (uint16_t key : keys_) input.press_key(key);
    keys_.clear();
    if (stop_code_ >= 0) input.request_stop(stop_code_);
}

void PagePresenter::finish() {
    // The animation frames draw what is left as it falls due; should none
    // come while the clock runs on, the last image is drawn here.
    while (!pending_.empty() && stop_code_ < 0) {
        const double last = static_cast<double>(pending_.back().refresh);
        const double clock = show_clock();
        if (clock >= last + kLastFrameWaitRefreshes) {
            draw(pending_.back().image);
            pending_.clear();
            return;
        }
        host_.sleep(std::clamp((last - clock) * kMsPerRefresh, 0.0, kLongestSleepMs));
    }
}

double PagePresenter::show_clock() {
    const double clock = host_.show_clock();
    // A clock well past the newest latch starts again from there instead of
    // racing to catch up, as the window's pacer does.
    const double reached = static_cast<double>(latched_);
    if (clock > reached + present::kMostBehindSeconds * machine::kRefreshHz) {
        host_.restart_show_clock(reached);
        return reached;
    }
    return clock;
}

void PagePresenter::wait_for(double refresh) {
    for (;;) {
        const double clock = show_clock();
        if (clock >= refresh || stop_code_ >= 0) return;
        host_.sleep(std::clamp((refresh - clock) * kMsPerRefresh, 0.0, kLongestSleepMs));
    }
}

void PagePresenter::animation_frame() {
    // The newest image that is due; older ones are skipped, as a display
    // shows only the last of several that come within one of its frames.
    // Due half a refresh early: the picture is seen a little after this
    // frame begins (it is drawn, then composited), and so, on average, in
    // the middle of its refresh.
    const double clock = show_clock() + kDueEarlyRefreshes;
    const Pending* newest = nullptr;
    for (const Pending& pending : pending_) {
        if (static_cast<double>(pending.refresh) > clock) break;
        newest = &pending;
    }
    if (newest == nullptr) return;
    if (!drawn_any_ || !newest->image.same_picture(last_drawn_)) draw(newest->image);
    while (&pending_.front() != newest) {
        spare_.push_back(std::move(pending_.front()));
        pending_.pop_front();
    }
    spare_.push_back(std::move(pending_.front()));
    pending_.pop_front();
}

void PagePresenter::draw(const machine::LatchedImage& image) {
    if (image.mode == machine::VideoMode::graphics320x200) {
        const present::DacColours colours = present::dac_colours(image.dac6);
        for (size_t i = 0; i < colours.size(); ++i) {
            palette_[i * 4] = colours[i].red;
            palette_[i * 4 + 1] = colours[i].green;
            palette_[i * 4 + 2] = colours[i].blue;
            palette_[i * 4 + 3] = 0xFF;
        }
        host_.draw_indexed(image.pixels, palette_, image.refresh);
    } else {
        present::render_text_rgb8(image, text_rgb_);
        text_rgba_.resize(text_rgb_.size() / 3 * 4);
        for (size_t in = 0, out = 0; in < text_rgb_.size(); in += 3, out += 4) {
            text_rgba_[out] = text_rgb_[in];
            text_rgba_[out + 1] = text_rgb_[in + 1];
            text_rgba_[out + 2] = text_rgb_[in + 2];
            text_rgba_[out + 3] = 0xFF;
        }
        host_.draw_rgba(text_rgba_, present::kTextRenderWidth, present::kTextRenderHeight,
                        image.refresh);
    }
    last_drawn_ = image;
    drawn_any_ = true;
}

}  // namespace lanterns::web
