/*
 * Turns latched images and sound into timed calls on the host. A latch asks the schedule which
 * output frames it fills; the newest is held back until the next frame's start, or the end in
 * finish(), gives its length. Once cancelled, later latches and sound are dropped and finish()
 * hands nothing over.
 */
#include "web/src/video_sink.h"

#include "machine/timing.h"

namespace lanterns::web {

namespace {

constexpr uint64_t kMicrosecondsPerSecond = 1000000;

uint64_t ticks_to_us(uint64_t ticks) {
    return (ticks * kMicrosecondsPerSecond + machine::kDotClockHz / 2) / machine::kDotClockHz;
}

}  // namespace

// size_ is declared before painter_ and i420_, so it is ready when both are built from it.
VideoSink::VideoSink(VideoHost& host, present::FrameRate rate, uint64_t run_refreshes)
    : host_(host),
      rate_(rate),
      run_refreshes_(run_refreshes),
      schedule_(rate, {}),
      painter_(size_.width, size_.height),
      i420_(static_cast<size_t>(size_.width) * size_.height * 3 / 2) {}

uint64_t VideoSink::timestamp_us(uint64_t frame) const {
    // Rounded afresh from the frame number, so errors don't add up: at 30 frames per 1 second,
    // frame 1 starts at 33333 and frame 2 at 66667.
    return (frame * rate_.seconds * kMicrosecondsPerSecond + rate_.frames / 2) / rate_.frames;
}

void VideoSink::on_latch(const machine::LatchedImage& image, machine::InputPort& input) {
    if (cancelled_) return;
    const present::FrameSchedule::Frames frames = schedule_.on_latch(image.refresh);
    if (frames.count > 0) {
        if (!sound_.started()) {
            // The sound starts with the first picture.
            sound_.start_at(player::frames_due(*schedule_.origin_ticks()),
                            schedule_.starts_inside_run());
            hand_over_sound();
        }
        for (uint64_t n = frames.first; n < frames.first + frames.count; ++n) {
            // The held frame belongs to the picture the host has now, so it must go before paint()
            // replaces that.
            hand_over_pending(timestamp_us(n));
            if (n == frames.first) paint(image);
            pending_frame_ = n;
        }
    }
    const double progress = run_refreshes_ > 0 ? static_cast<double>(image.refresh) /
                                                     static_cast<double>(run_refreshes_)
                                               : 0.0;
    if (!host_.wait_for_room(progress)) {
        cancelled_ = true;
        input.request_stop(kCancelledExitCode);
    }
}

void VideoSink::on_audio(std::span<const float> stereo) {
    if (cancelled_) return;
    sound_.take(stereo);
    hand_over_sound();
}

void VideoSink::hand_over_sound() {
    sound_.drain(SIZE_MAX, true, [this](std::span<const float> stereo) {
        host_.sound(stereo);
        return true;
    });
}

void VideoSink::hand_over_pending(uint64_t end_us) {
    if (!pending_frame_) return;
    const uint64_t start_us = timestamp_us(*pending_frame_);
    // An end at or before the start gives zero, where the unsigned subtraction would wrap.
    host_.frame(start_us, end_us > start_us ? end_us - start_us : 0);
    pending_frame_.reset();
}

void VideoSink::paint(const machine::LatchedImage& image) {
    // An unchanged picture is the one the browser holds already.
    if (painted_ && painted_->same_picture(image)) return;
    if (!painted_) painted_ = std::make_unique<machine::LatchedImage>();
    *painted_ = image;
    const int width = size_.width;
    const size_t luma_bytes = static_cast<size_t>(width) * size_.height;
    uint8_t* luma = i420_.data();
    // At 1600 x 1200 the blue plane starts at byte 1920000 and the red at 2400000.
    uint8_t* cb = luma + luma_bytes;
    uint8_t* cr = cb + luma_bytes / 4;
    painter_.paint_yuv420_bt709(image, {luma, width}, {cb, width / 2}, {cr, width / 2});
    host_.picture(i420_);
}

uint64_t VideoSink::finish() {
    // Covers a run in which no latch gave a frame, so on_latch() never started the sound.
    sound_.start_if_unknown();
    if (!cancelled_) hand_over_sound();
    const auto origin = schedule_.origin_ticks();
    const auto end = schedule_.end_ticks();
    const uint64_t end_us = origin && end ? ticks_to_us(*end - *origin) : 0;
    if (!cancelled_) hand_over_pending(end_us);
    return end_us;
}

}  // namespace lanterns::web
