/*
 * Strokes go into the canvas, and each frame step blurs it into the output buffer, shows that, and
 * writes a darker version back for the next strokes to land on. Old strokes therefore fade over
 * several frames. The script has to be loaded before play() walks it.
 */
#include "strokes/strokes.h"

#include "common/frame.h"
#include "common/program.h"
#include "strokes/frame_step.h"

namespace lanterns::strokes {

namespace {

constexpr uint32_t kOutputBytes = 65536;

}  // namespace

StrokesRun::StrokesRun(common::Host& host)
    : host_(host),
      script_(host.allocate_block(kScriptBufferBytes)),
      canvas_(host.allocate_block(kCanvasBytes)),
      output_(host.allocate_block(kOutputBytes)) {}

void StrokesRun::play() {
    common::fill(canvas_, 0, common::kFrameBytes);
    common::fill(output_, 0, common::kFrameBytes);
    // The buffer holds 324112 bytes; the walk is given just the 324104 of the file.
    const std::span<const uint8_t> script(script_, kScriptFileBytes);
    const auto step = [this] { frame_step(); };
    // Nothing is cleared between the passes: the second starts on what the
    // first left.
    play_script_pass(script, kFirstPass, canvas(), step);
    play_script_pass(script, kSecondPass, canvas(), step);
    for (uint8_t remaining = kEndingFrameSteps; remaining != 0; --remaining) frame_step();
}

void StrokesRun::frame_step() {
    blur_canvas(canvas_, output_);
    decay_into_canvas(output_, canvas_);
    common::show_whole_frame(host_.machine(), common::frame_view(output_));
    if (host_.key_waiting()) host_.end();
}

int run_strokes(machine::Machine& machine) {
    return common::run_program(machine, [](common::Host& host) {
        StrokesRun run(host);
        // A key already waiting ends the program before the script file is opened.
        if (host.key_waiting()) host.end();
        load_script(host, run.script_buffer());
        common::load_palette(host.machine(), stroke_palette());
        run.play();
        host.end();
    });
}

}  // namespace lanterns::strokes
