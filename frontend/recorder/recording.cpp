/*
 * Ties the video recorder and the progress bar into one sink: start opens the recorder and builds
 * the bar only once that has worked, on_latch feeds both, and finish completes the file and
 * reports on it. The recorder gets every latch and picks its own frames; the bar steps only for
 * refreshes inside the clip, so its total is worked out from the same clip.
 */
#include "frontend/recorder/recording.h"

#include <cstdio>

#include "machine/timing.h"

namespace lanterns::frontend {

std::optional<std::string> lossless_note(present::VideoSize size) {
    if (exact_multiple(size) != 0) return std::nullopt;
    return "--lossless at " + video_size_text(size) +
           ": the file keeps every pixel of the scaled picture exactly; each pixel of the show "
           "is an exact block only at 1600x1200 and its whole multiples (3200x2400)";
}

Result<std::unique_ptr<Recording>> Recording::start(const std::filesystem::path& path,
                                                    const VideoSettings& settings) {
    auto recorder = VideoRecorder::open(path, settings);
    if (!recorder) return Failure{recorder.error()};
    if (settings.lossless) {
        if (const auto note = lossless_note(settings.size)) {
            std::fprintf(stderr, "lanterns: %s\n", note->c_str());
        }
    }
    // The constructor is private, which std::make_unique could not reach.
    return std::unique_ptr<Recording>(new Recording(std::move(*recorder), settings));
}

Recording::Recording(std::unique_ptr<VideoRecorder> recorder, const VideoSettings& settings)
    : recorder_(std::move(recorder)), settings_(settings), bar_(stderr, shows_bar()) {}

void Recording::set_run_refreshes(uint64_t latched_refreshes) {
    bar_.set_total(present::refreshes_in_clip(settings_.clip, latched_refreshes));
}

void Recording::on_latch(const machine::LatchedImage& image, machine::InputPort& input) {
    recorder_->on_latch(image, input);
    if (present::clip_shows_refresh(settings_.clip, image.refresh)) bar_.step();
}

Status Recording::finish() {
    // Ends the bar's line first, so that what is printed afterwards starts on a line of its own.
    bar_.finish();
    const std::string name = recorder_->path().string();
    std::error_code error;
    // With an error code this reports trouble instead of throwing.
    const std::string where = std::filesystem::absolute(recorder_->path(), error).string();
    if (const Status done = recorder_->finish(); !done) {
        return Failure{"--record " + name + ": writing failed (" + done.error() +
                       "); the run stopped and nothing was left at that name"};
    }
    const present::FrameRate rate = settings_.rate;
    // One frame lasts rate.seconds / rate.frames: at the show's rate that is 359200 / 25175000 s,
    // about 14.27 ms, so 700 frames give about 9.99 s.
    const double show_seconds =
        static_cast<double>(recorder_->frames()) * rate.seconds / static_cast<double>(rate.frames);
    const double elapsed = bar_.elapsed_seconds();
    const bool one = recorder_->frames() == 1;
    const std::string counted = rate == present::kShowFrameRate
                                    ? (one ? " refresh" : " refreshes")
                                    : (one ? " frame" : " frames") + std::string(" at ") +
                                          present::frame_rate_text(rate) + " fps";
    // A short clip can take longer to make than it plays.
    const double speed = elapsed > 0 ? show_seconds / elapsed : 0.0;
    char pace[64];
    // Ten seconds of show made in four give "2.5 times faster than real time"; below 1 no figure
    // is printed.
    if (speed >= 1) {
        std::snprintf(pace, sizeof pace, "%.1f times faster than real time", speed);
    } else {
        std::snprintf(pace, sizeof pace, "slower than real time");
    }
    std::fprintf(stderr, "lanterns: recorded %llu%s (%s of the show) to %s in %s, %s\n",
                 static_cast<unsigned long long>(recorder_->frames()), counted.c_str(),
                 clock_text(show_seconds).c_str(), where.c_str(), clock_text(elapsed).c_str(),
                 pace);
    return {};
}

}  // namespace lanterns::frontend
