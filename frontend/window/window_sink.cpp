/*
 * Carries latched images from the machine's thread to a window thread it owns, and brings keys and
 * stop requests back, through a mailbox under one mutex. Opening starts that thread and waits for
 * its verdict before choosing the pacing rate. After that, each latch delivers the waiting keys,
 * hands over the image, may wait for it to be presented, then sleeps until the refresh is due.
 */
#include "frontend/window/window_sink.h"

#include "frontend/window/window_mailbox.h"
#include "machine/timing.h"

namespace lanterns::frontend {

WindowSink::WindowSink(WindowSettings settings)
    : settings_(std::move(settings)), mailbox_(std::make_unique<WindowMailbox>()) {
    // Started last, because the thread uses settings_ and *mailbox_ by reference; both must
    // outlive it.
    display_thread_ = std::thread([this] { run_window_display(settings_, *mailbox_); });
}

Result<std::unique_ptr<WindowSink>> WindowSink::open(WindowSettings settings) {
    std::unique_ptr<WindowSink> sink(new WindowSink(std::move(settings)));
    WindowMailbox& mailbox = *sink->mailbox_;
    std::unique_lock lock(mailbox.mutex);
    mailbox.changed.wait(lock, [&] { return mailbox.state != WindowMailbox::State::opening; });
    if (mailbox.state == WindowMailbox::State::failed) {
        // Copied while the lock is held, since the mailbox dies with the sink on return.
        Failure failure{mailbox.failure};
        lock.unlock();  // the sink's end takes the mutex to shut the window's thread
        return failure;
    }
    const double refresh_hz = sink->settings_.pacing == present::Pacing::show_clock
                                  ? machine::kRefreshHz
                                  : mailbox.display_refresh_hz;
    sink->sound_ = mailbox.sound;
    sink->pacer_ = std::make_unique<WallClockPacer>(refresh_hz);
    return sink;
}

double WindowSink::show_speed() const {
    // At a 60 Hz display refresh this gives 60 / 70.086, about 0.86.
    return pacer_ ? pacer_->refreshes_per_second() / machine::kRefreshHz : 1.0;
}

WindowSink::~WindowSink() {
    {
        std::lock_guard lock(mailbox_->mutex);
        mailbox_->shut_down = true;
        wake_window_display(*mailbox_);
    }
    // Joined outside the lock: the window's thread needs the mutex to see shut_down.
    display_thread_.join();
}

uint64_t WindowSink::hand_over(const machine::LatchedImage& image, machine::InputPort& input) {
    std::lock_guard lock(mailbox_->mutex);
    // Keys go first, so they arrive even when no image crosses.
    for (uint16_t key : mailbox_->keys) input.press_key(key);
    mailbox_->keys.clear();
    if (mailbox_->stop_code) return 0;
    // In show-clock pacing an image equal to the one before need not cross;
    // in display pacing every image takes its display refresh.
    const bool same = last_handed_ && last_handed_->same_picture(image);
    if (same && settings_.pacing == present::Pacing::show_clock) return 0;
    if (!last_handed_) last_handed_ = std::make_unique<machine::LatchedImage>();
    *last_handed_ = image;
    mailbox_->image = image;
    mailbox_->image_sequence = ++handed_sequence_;
    wake_window_display(*mailbox_);
    return handed_sequence_;
}

void WindowSink::on_latch(const machine::LatchedImage& image, machine::InputPort& input) {
    const uint64_t sequence = hand_over(image, input);
    if (sequence != 0 && settings_.pacing == present::Pacing::display_refresh) {
        std::unique_lock lock(mailbox_->mutex);
        // A stop also ends the wait, as a stopped window may never present this sequence.
        mailbox_->changed.wait(lock, [&] {
            return mailbox_->presented_sequence >= sequence || mailbox_->stop_code.has_value();
        });
    }
    {
        std::lock_guard lock(mailbox_->mutex);
        if (mailbox_->stop_code) {
            input.request_stop(*mailbox_->stop_code);
            return;
        }
    }
    pacer_->wait_until_due(image.refresh);
}

}  // namespace lanterns::frontend
