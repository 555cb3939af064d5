// The page's entry points, called by its script: play a run (live or in
// check mode), and the keys and stop requests of a live run.
//
// A run takes the runner's own options, parsed by the runner's parser, so
// that a URL parameter means what the option of that name means to
// `lanterns run` and `lanterns show`. The page's folders in the browser's
// file system: /data, the person's own files, which stand where the runner's
// current folder does, with /sample (the bundled sample data) for whatever
// they lack; and whatever folder `--data` names (the page's data URL), taken
// as it is, as the runner takes it.
#include <emscripten.h>

#include <algorithm>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "base/exit_codes.h"
#include "present/digest_log.h"
#include "present/key_table.h"
#include "present/screen_layout.h"
#include "run/play_plan.h"
#include "web/src/check_yield.h"
#include "web/src/page_audio.h"
#include "web/src/page_outcome.h"
#include "web/src/page_presenter.h"
#include "web/src/page_run.h"

namespace lanterns::web {

namespace {

EM_JS(double, js_show_clock, (), { return Module.lanternsPage.showClock(); });
EM_JS(void, js_restart_show_clock, (double refresh),
      { Module.lanternsPage.restartShowClock(refresh); });
// The images go as offsets into the module's memory, which the page reads
// in place.
EM_JS(void, js_draw_indexed, (const uint8_t* indices, const uint8_t* palette, double refresh),
      { Module.lanternsPage.drawIndexed(HEAPU8, indices, palette, refresh); });
EM_JS(void, js_draw_rgba, (const uint8_t* rgba, int width, int height, double refresh),
      { Module.lanternsPage.drawRgba(HEAPU8, rgba, width, height, refresh); });
EM_JS(void, js_sound_ended, (), { Module.lanternsPage.soundEnded(); });
EM_JS(void, js_audio, (const float* samples, int count),
      { Module.lanternsPage.audio(HEAPF32.slice(samples >> 2, (samples >> 2) + count)); });

class BrowserHost : public PageHost {
  public:
    double show_clock() override { return js_show_clock(); }
    void restart_show_clock(double refresh) override { js_restart_show_clock(refresh); }
    void draw_indexed(std::span<const uint8_t> indices, std::span<const uint8_t> palette,
                      uint64_t refresh) override {
        js_draw_indexed(indices.data(), palette.data(), static_cast<double>(refresh));
    }
    void draw_rgba(std::span<const uint8_t> rgba, int width, int height,
                   uint64_t refresh) override {
        js_draw_rgba(rgba.data(), width, height, static_cast<double>(refresh));
    }
    void sound_ended() override { js_sound_ended(); }
    void sleep(double milliseconds) override {
        emscripten_sleep(static_cast<unsigned>(milliseconds + 0.5));
    }
};

// The one run playing, for the calls of the page that come while it sleeps:
// animation frames, keys and stop requests.
struct Page {
    PagePresenter* live = nullptr;
    std::string outcome;  // the last run's, as JSON
};

Page& page() {
    static Page the_page;
    return the_page;
}

PageOutcome play(const std::vector<std::string>& words, bool check, bool with_sound,
                 int lead_refreshes) {
    Result<run::PlannedRun> planned = plan_page_run(words);
    if (!planned) {
        std::cerr << "lanterns: " << planned.error() << "\n";
        return refused(words, planned.error());
    }
    run::RunPlan& plan = planned->plan;
    with_sound = with_sound && !check && plan.audible;

    BrowserHost host;
    present::DigestLog digests;
    CheckYield yield(host);
    PageAudio audio;
    PagePresenter presenter(host, with_sound ? lead_refreshes : 0);
    run::RunWatchers watchers;
    // Every run keeps its digests, the live one too: they show that pacing
    // (a pause, a hidden tab, an animation frame missed) never changes what
    // the machine latches.
    watchers.add(run::Phase::observes, &digests);
    if (check) {
        watchers.add(run::Phase::paces, &yield);
    } else {
        if (with_sound) watchers.add_audio(&audio);
        watchers.add(run::Phase::paces, &presenter);
        page().live = &presenter;
    }
    const run::RunOutcome outcome = run::play_plan(plan, watchers);
    if (!check) {
        host.sound_ended();
        presenter.finish();
    }
    page().live = nullptr;
    const int exit_code =
        run::report_machine_fault(outcome) ? base::kExitFailure : outcome.exit_code;
    return {.exit_code = exit_code, .failures = failures_of(outcome), .digests = digests.text()};
}

}  // namespace

void PageAudio::on_audio(std::span<const float> stereo) {
    js_audio(stereo.data(), static_cast<int>(stereo.size()));
}

}  // namespace lanterns::web

extern "C" {

// `words`: the runner's words, `count` of them ("run", "lenses",
// "--key-at", "3"), each a string of UTF-8 of its own, so that no word
// becomes two whatever it holds. `check`: headless, as fast as it goes,
// keeping the digests. With `sound`, the machine runs `lead_refreshes` ahead
// of the show clock, so that the audio output has the sound of those
// refreshes queued (its own latency and a cushion against running dry
// between two latches). Returns the run's outcome as JSON (page_outcome.h),
// with the run's digest lines; the text stays until the next run.
EMSCRIPTEN_KEEPALIVE const char* lanterns_play(int count, const char* const* words, int check,
                                               int sound, int lead_refreshes) {
    std::string& answer = lanterns::web::page().outcome;
    answer = lanterns::web::outcome_json(lanterns::web::play(
        {words, words + std::max(count, 0)}, check != 0, sound != 0, lead_refreshes));
    return answer.c_str();
}

// A key press of the live run, by the browser's name of the key; false
// (nothing sent) for a key that alone puts nothing in the BIOS buffer.
EMSCRIPTEN_KEEPALIVE int lanterns_key(const char* name, int shift, int ctrl, int caps_lock) {
    lanterns::web::PagePresenter* live = lanterns::web::page().live;
    const auto code = lanterns::present::bios_key_code(
        lanterns::present::usage_of_key_name(name),
        {.shift = shift != 0, .ctrl = ctrl != 0, .caps_lock = caps_lock != 0});
    if (!code) return 0;
    if (live != nullptr) live->press_key(*code);
    return 1;
}

// At each of the browser's animation frames, while a live run plays.
EMSCRIPTEN_KEEPALIVE void lanterns_animation_frame() {
    if (lanterns::web::page().live != nullptr) lanterns::web::page().live->animation_frame();
}

// Where a picture of the source's size goes on a canvas, as in the window
// (sharp scaling): into `layout`, six numbers: the picture's x, y, width and
// height, and the whole-number prescale across and down.
EMSCRIPTEN_KEEPALIVE void lanterns_layout(int canvas_width, int canvas_height, int source_width,
                                          int source_height, int* layout) {
    const lanterns::present::ScreenLayout screen =
        lanterns::present::layout_screen(canvas_width, canvas_height, source_width, source_height,
                                         lanterns::present::Scaling::sharp);
    const int numbers[6] = {screen.picture.x,      screen.picture.y,  screen.picture.width,
                            screen.picture.height, screen.prescale_x, screen.prescale_y};
    std::copy(std::begin(numbers), std::end(numbers), layout);
}

EMSCRIPTEN_KEEPALIVE void lanterns_stop(int exit_code) {
    if (lanterns::web::page().live != nullptr) lanterns::web::page().live->request_stop(exit_code);
}

}  // extern "C"
