// The program `strokes`: plays the stroke script twice over a canvas that is
// blurred, shown and fed back darker at every frame marker, then lets the
// glow die down for 20 frames and ends.
#pragma once

#include <cstdint>

#include "common/host.h"
#include "machine/machine.h"
#include "strokes/stroke_script.h"

namespace lanterns::strokes {

inline constexpr uint8_t kEndingFrameSteps = 20;

// The state of one run: its three blocks and the host they came from.
class StrokesRun {
  public:
    // Allocates the script buffer, the canvas and the output buffer, in that
    // order; a failure takes the allocation failure path.
    explicit StrokesRun(common::Host& host);

    // Where the script file goes: file byte n at offset n.
    ScriptBuffer script_buffer() { return ScriptBuffer(script_, kScriptBufferBytes); }
    Canvas canvas() { return Canvas(canvas_, kCanvasBytes); }
    const uint8_t* output() const { return output_; }

    // Clears the canvas and the output buffer, plays both passes over the
    // script buffer and the 20 frame steps of the ending.
    void play();

    // Blur, decay, show the output buffer, and end the program if a key waits.
    void frame_step();

  private:
    common::Host& host_;
    uint8_t* script_;
    uint8_t* canvas_;
    uint8_t* output_;
};

int run_strokes(machine::Machine& machine);

}  // namespace lanterns::strokes
