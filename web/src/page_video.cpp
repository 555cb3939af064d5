// The page's "save as video" entry point: the run the page would play, unpaced,
// its frames and sound handed to the page's encoders (video_sink.h), with a
// first run that only counts the refreshes, for the progress.
//
// Both runs return to the browser now and then (and at once whenever the
// encoders hold enough), so the page stays responsive and a cancel comes in.
#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "base/exit_codes.h"
#include "present/frame_rate.h"
#include "run/play_plan.h"
#include "web/src/page_outcome.h"
#include "web/src/page_run.h"
#include "web/src/video_sink.h"

namespace lanterns::web {

namespace {

EM_ASYNC_JS(void, js_video_begin, (int audible, double frames, double seconds), {
    await Module.lanternsVideoHost.begin(audible > 0, {frames, seconds});
});
EM_JS(void, js_video_picture, (const uint8_t* bytes, int count),
      { Module.lanternsVideoHost.picture(HEAPU8.subarray(bytes, bytes + count)); });
EM_JS(void, js_video_frame, (double timestamp_us, double duration_us),
      { Module.lanternsVideoHost.frame(timestamp_us, duration_us); });
EM_JS(void, js_video_sound, (const float* samples, int count),
      { Module.lanternsVideoHost.sound(HEAPF32.subarray(samples >> 2, (samples >> 2) + count)); });
EM_JS(int, js_video_busy, (), { return Module.lanternsVideoHost.busy() ? 1 : 0; });
EM_ASYNC_JS(int, js_video_wait, (double progress),
            { return (await Module.lanternsVideoHost.waitForRoom(progress)) ? 1 : 0; });

class BrowserVideoHost : public VideoHost {
  public:
    void picture(std::span<const uint8_t> i420) override {
        js_video_picture(i420.data(), static_cast<int>(i420.size()));
    }
    void frame(uint64_t timestamp_us, uint64_t duration_us) override {
        js_video_frame(static_cast<double>(timestamp_us), static_cast<double>(duration_us));
    }
    void sound(std::span<const float> stereo) override {
        js_video_sound(stereo.data(), static_cast<int>(stereo.size()));
    }
    // Returns to the browser while the encoders are full, and otherwise a
    // few times a second, for the progress bar and the cancel button.
    bool wait_for_room(double progress) override {
        const Clock::time_point now = Clock::now();
        if (js_video_busy() == 0 && now - last_wait_ < kBetweenWaits) return true;
        last_wait_ = now;
        return js_video_wait(progress) != 0;
    }

  private:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kBetweenWaits{100};
    Clock::time_point last_wait_ = Clock::now();
};

// The counting run's only sink: it keeps the page responsive, and stops the
// count when the visitor cancels.
class CountingYield : public machine::LatchSink {
  public:
    explicit CountingYield(VideoHost& host) : host_(host) {}
    void on_latch(const machine::LatchedImage&, machine::InputPort& input) override {
        if (cancelled_ || host_.wait_for_room(0)) return;
        cancelled_ = true;
        input.request_stop(VideoSink::kCancelledExitCode);
    }
    bool cancelled() const { return cancelled_; }

  private:
    VideoHost& host_;
    bool cancelled_ = false;
};

PageOutcome save_video(const std::vector<std::string>& words, const std::string& fps) {
    present::FrameRate rate = present::kShowFrameRate;
    if (!fps.empty()) {
        const Result<present::FrameRate> parsed = present::parse_frame_rate(fps);
        if (!parsed) {
            std::cerr << "lanterns: --fps " << parsed.error() << "\n";
            return {.exit_code = base::kExitUsage,
                    .failures = {{.kind = "words", .detail = "--fps " + parsed.error()}}};
        }
        rate = *parsed;
    }
    Result<run::PlannedRun> planned = plan_page_run(words);
    if (!planned) {
        std::cerr << "lanterns: " << planned.error() << "\n";
        return refused(words, planned.error());
    }
    run::RunPlan& plan = planned->plan;
    auto counting_song = run::song_of(planned->options);
    if (!counting_song) {
        std::cerr << "lanterns: " << counting_song.error() << "\n";
        return refused(words, counting_song.error());
    }

    BrowserVideoHost host;
    js_video_begin(plan.audible ? 1 : 0, rate.frames, rate.seconds);
    CountingYield yield(host);
    const uint64_t refreshes =
        run::count_refreshes(plan.settings, std::move(*counting_song), &yield);
    if (yield.cancelled()) return {.exit_code = VideoSink::kCancelledExitCode};

    VideoSink sink(host, rate, refreshes);
    run::RunWatchers watchers;
    watchers.add_audio(&sink);
    watchers.add(run::Phase::records, &sink);
    const run::RunOutcome outcome = run::play_plan(plan, watchers);
    if (run::report_machine_fault(outcome)) {
        return {.exit_code = base::kExitFailure, .failures = failures_of(outcome)};
    }
    sink.finish();
    return {.exit_code = sink.cancelled() ? VideoSink::kCancelledExitCode : outcome.exit_code,
            .failures = failures_of(outcome)};
}

}  // namespace

}  // namespace lanterns::web

extern "C" {

// `words`: the runner's words, `count` of them, as lanterns_play takes them;
// `fps`: the file's frame rate as --fps takes it, or empty for the show's
// own. Returns the run's outcome as lanterns_play does (exit code 130: the
// visitor cancelled); the file is the page's to finish once this returns.
EMSCRIPTEN_KEEPALIVE const char* lanterns_save_video(int count, const char* const* words,
                                                     const char* fps) {
    static std::string answer;
    answer = lanterns::web::outcome_json(
        lanterns::web::save_video({words, words + std::max(count, 0)}, fps));
    return answer.c_str();
}

}  // extern "C"
