/*
 * Counts refreshes and draws how far the run has come as one line that is rewritten in place.
 * Stepping always counts, but draws only on a terminal and only when enough time has passed since
 * the last drawing; finishing draws regardless of that interval. The text comes from free
 * functions that depend on their arguments alone.
 */
#include "frontend/recorder/progress_bar.h"

#include <unistd.h>
#include <algorithm>
#include <cmath>

namespace lanterns::frontend {

namespace {

constexpr int kBarWidth = 30;
constexpr std::chrono::milliseconds kRedrawInterval{100};

}  // namespace

bool stderr_is_terminal() {
    return isatty(STDERR_FILENO) == 1;
}

ProgressBar::ProgressBar(std::FILE* out, bool terminal)
    : out_(out), terminal_(terminal), start_(std::chrono::steady_clock::now()) {}

double ProgressBar::elapsed_seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void ProgressBar::step() {
    const auto now = std::chrono::steady_clock::now();
    if (done_ == 0) start_ = now;  // the time before the first refresh is set-up
    ++done_;
    if (!terminal_) return;
    // The first step draws at once, because nothing has been drawn yet and the last drawing time
    // means nothing until then.
    if (drawn_ && now - last_draw_ < kRedrawInterval) return;
    last_draw_ = now;
    draw();
}

void ProgressBar::draw() {
    // Back to the start of the line, the bar, then clear what a longer line
    // before it left.
    std::fprintf(out_, "\rlanterns: %s\x1b[K",
                 progress_line(done_, total_, elapsed_seconds()).c_str());
    std::fflush(out_);
    drawn_ = true;
}

void ProgressBar::finish() {
    if (!terminal_) return;
    draw();
    std::fputc('\n', out_);
    std::fflush(out_);
}

std::string clock_text(double seconds) {
    // Rounded before it is split, so 59.6 seconds reads "1:00" and never "0:60". Negative times
    // show as zero.
    const long total = std::max(0L, std::lround(seconds));
    char text[32];
    if (total >= 3600) {
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60,
                      total % 60);
    } else {
        std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    }
    return text;
}

std::string progress_line(uint64_t done, uint64_t total, double elapsed_seconds) {
    char text[160];
    const auto count = [](uint64_t n) { return static_cast<unsigned long long>(n); };
    if (total == 0) {
        std::snprintf(text, sizeof text, "%llu refreshes  %s elapsed", count(done),
                      clock_text(elapsed_seconds).c_str());
        return text;
    }
    // The bar and percentage stop at full even when more refreshes arrive than were expected; the
    // printed count still shows the real number.
    const uint64_t shown = std::min(done, total);
    char bar[kBarWidth + 1];
    // Rounds down: 50 of 200 gives 7 of the 30 cells, and the bar is full only at the total.
    const uint64_t filled = shown * kBarWidth / total;
    for (uint64_t i = 0; i < kBarWidth; ++i) bar[i] = i < filled ? '#' : '-';
    bar[kBarWidth] = '\0';
    const int written =
        std::snprintf(text, sizeof text, "[%s] %3d%%  %llu/%llu refreshes  %s elapsed", bar,
                      static_cast<int>(shown * 100 / total), count(done), count(total),
                      clock_text(elapsed_seconds).c_str());
    std::string line(text, static_cast<size_t>(std::max(written, 0)));
    if (done > 0) {
        // Assumes the rest goes at the average pace so far: 50 of 200 done in 10 seconds leaves 10
        // * 150 / 50 = 30 seconds. With nothing done there is no pace, so no estimate is added.
        const double left =
            elapsed_seconds * static_cast<double>(total - shown) / static_cast<double>(done);
        line += ", " + clock_text(left) + " left";
    }
    return line;
}

}  // namespace lanterns::frontend
