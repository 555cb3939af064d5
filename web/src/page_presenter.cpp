#include "web/src/page_presenter.h"

#include <algorithm>

#include "frontend/screen_layout.h"
#include "machine/timing.h"

namespace lanterns::web {

namespace {

// 0xAARRGGBB words to the canvas's byte order R, G, B, A (little-endian
// words 0xAABBGGRR).
void to_canvas_order(std::vector<uint32_t>& pixels) {
    for (uint32_t& pixel : pixels) {
        pixel = (pixel & 0xFF00FF00u) | (pixel >> 16 & 0xFFu) | (pixel & 0xFFu) << 16;
    }
}

// The longest sleep between two looks at the clock: short enough that an
// image is drawn within a few milliseconds of its time.
constexpr double kLongestSleepMs = 4;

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
    wait_for(static_cast<double>(image.refresh) - lead_);
    // Keys from the page enter the buffer at this instant, as in the window.
    for (uint16_t key : keys_) input.press_key(key);
    keys_.clear();
    if (stop_code_ >= 0) input.request_stop(stop_code_);
}

void PagePresenter::finish() {
    if (!pending_.empty()) wait_for(static_cast<double>(pending_.back().refresh));
}

void PagePresenter::wait_for(double refresh) {
    const uint64_t reached = pending_.empty() ? 0 : pending_.back().refresh;
    for (;;) {
        const double clock = host_.show_clock(reached);
        draw_due(clock);
        if (clock >= refresh || stop_code_ >= 0) return;
        // Until the next image is due or the wait is over, whichever is sooner.
        double until = refresh;
        if (!pending_.empty())
            until = std::min(until, static_cast<double>(pending_.front().refresh));
        const double ms =
            (until - clock) * 1000.0 * machine::kTicksPerRefresh / machine::kDotClockHz;
        host_.sleep(std::clamp(ms, 0.0, kLongestSleepMs));
    }
}

void PagePresenter::draw_due(double clock) {
    // The newest image that is due; older ones are skipped, as a display
    // would show only the last of several that came within one of its frames.
    const Pending* newest = nullptr;
    for (const Pending& pending : pending_) {
        if (static_cast<double>(pending.refresh) > clock) break;
        newest = &pending;
    }
    const int width = host_.canvas_width();
    const int height = host_.canvas_height();
    const bool resized = width != canvas_width_ || height != canvas_height_;
    if (newest != nullptr) {
        if (resized || !drawn_any_ || !newest->image.same_picture(last_drawn_)) {
            draw(newest->image);
        }
        while (!pending_.empty() && &pending_.front() != newest) {
            spare_.push_back(std::move(pending_.front()));
            pending_.pop_front();
        }
        spare_.push_back(std::move(pending_.front()));
        pending_.pop_front();
    } else if (resized && drawn_any_) {
        draw(last_drawn_);
    }
}

void PagePresenter::draw(const machine::LatchedImage& image) {
    canvas_width_ = host_.canvas_width();
    canvas_height_ = host_.canvas_height();
    if (canvas_width_ <= 0 || canvas_height_ <= 0) return;
    frontend::render_argb(image, picture_);
    const frontend::ScreenLayout layout = frontend::layout_screen(
        canvas_width_, canvas_height_, picture_.width, picture_.height, frontend::Scaling::sharp);
    canvas_.resize(static_cast<size_t>(canvas_width_) * canvas_height_);
    scaler_.scale(picture_, layout, canvas_.data(), canvas_width_, canvas_height_, canvas_width_);
    to_canvas_order(canvas_);
    host_.draw(canvas_, canvas_width_, canvas_height_, image.refresh);
    last_drawn_ = image;
    drawn_any_ = true;
}

}  // namespace lanterns::web
