/*
 * Passes each latched image to the video recorder and then moves the progress bar on by one step.
 * Nothing is built unless the recorder opened its file, so the other methods use the recorder
 * without checking for null. The closing call ends both and reports on standard error, with an
 * exit-style result.
 */
#include "frontend/recording.h"

#include <cstdio>

#include "machine/timing.h"

namespace lanterns::frontend {

std::unique_ptr<Recording> Recording::start(const std::filesystem::path& path,
                                            const VideoSettings& settings, std::string& why) {
    std::unique_ptr<VideoRecorder> recorder = VideoRecorder::open(path, settings, why);
    if (!recorder) return nullptr;
    // The constructor is private, so std::make_unique could not reach it.
    return std::unique_ptr<Recording>(new Recording(std::move(recorder)));
}

Recording::Recording(std::unique_ptr<VideoRecorder> recorder)
    : recorder_(std::move(recorder)), bar_(stderr, shows_bar()) {}

void Recording::on_latch(const machine::LatchedImage& image, machine::InputPort& input) {
    recorder_->on_latch(image, input);
    bar_.step();
}

int Recording::finish() {
    // The bar draws on standard error too, so it is ended before the lines below are printed
    // there.
    bar_.finish();
    const std::string name = recorder_->path().string();
    std::error_code error;
    const std::string where = std::filesystem::absolute(recorder_->path(), error).string();
    // This must come before the counts below are read: frames() is complete only once the recorder
    // has finished.
    if (!recorder_->finish()) {
        std::fprintf(
            stderr,
            "lanterns: --record %s: writing failed (%s); the run stopped and nothing was left at "
            "that name\n",
            name.c_str(), recorder_->failure().c_str());
        return 1;
    }
    const double show_seconds =
        static_cast<double>(recorder_->frames() * machine::kTicksPerRefresh) /
        static_cast<double>(machine::kDotClockHz);
    const double elapsed = bar_.elapsed_seconds();
    // A run with no measured time prints 0.0 rather than dividing by zero.
    std::fprintf(stderr,
                 "lanterns: recorded %llu %s (%s of the show) to %s in %s, %.1f times faster than "
                 "real time\n",
                 static_cast<unsigned long long>(recorder_->frames()),
                 recorder_->frames() == 1 ? "refresh" : "refreshes",
                 clock_text(show_seconds).c_str(), where.c_str(), clock_text(elapsed).c_str(),
                 elapsed > 0 ? show_seconds / elapsed : 0.0);
    return 0;
}

}  // namespace lanterns::frontend
