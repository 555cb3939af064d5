// The first section of `vectors`: six wireframe scenes (three nested cubes
// turning, a house with a door, a figure and a bench turning) drawn in glow
// lines from the vertex path tables, with a sweep line that wipes the glow
// like a clock hand, and the transitions between them.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "common/host.h"
#include "vectors/glow_lines.h"
#include "vectors/next_section.h"
#include "vectors/vertex_paths.h"

namespace lanterns::vectors {

struct Edge {
    uint8_t from;
    uint8_t to;
};

// The order and direction of the edges are part of the picture: the walk
// chooses its pixels by direction.
extern const std::array<Edge, 36> kCubeEdges;
extern const std::array<Edge, 39> kHouseEdges;

// Entry 0 black; then an amber ramp, one step of red every four entries and
// one of green every six, up to (63, 42, 0) from entry 197 on.
std::array<uint8_t, 768> scene_palette();

// The far end of the sweep line: it walks the screen border clockwise, one
// pixel per scene frame, each corner taking two frames; 1040 frames a circuit.
struct SweepPoint {
    enum Edge : uint8_t { top, right, bottom, left };
    uint16_t x = 160;
    uint16_t y = 199;
    Edge edge = bottom;
    void step();
};

enum class ScriptStep : uint8_t {
    buffer_reset,
    cube_scene,
    house_scene,
    row_fill_colour_0,
    row_fill_colour_1,
    scene_reset,
    checkerboard_reveal,
    split_background,
};

// The cube and the house on plain colour 1, on the checkerboard and on the
// split background, with a row fill after each scene.
extern const std::array<ScriptStep, 22> kSceneScript;

class VectorScenes {
  public:
    // Allocates the scene frame (65570 bytes) and the plot record list
    // (30000 bytes).
    explicit VectorScenes(common::Host& host);

    // Polls the keyboard, puts the colour cycle and the sweep in their start
    // state, loads the scene palette and plays the script. Returns when the
    // script has played or a poll found a key.
    Next play();
    Next play_step(ScriptStep step);
    // Frames from the current frame number to 199 of one scene.
    Next wireframe_scene(std::span<const Edge> edges);

    const SweepPoint& sweep() const { return sweep_; }
    const ColourCycle& colour_cycle() const { return cycle_; }
    int frame_number() const { return frame_number_; }
    uint8_t* frame() { return frame_; }

  private:
    common::Host& host_;
    uint8_t* frame_;
    GlowPlotter plotter_;
    VertexPaths paths_;
    ColourCycle cycle_;
    SweepPoint sweep_;
    int frame_number_ = 0;
};

// The first section as the program runs it; it returns to hand over to the
// picture roller.
void play_vector_scenes(common::Host& host);

}  // namespace lanterns::vectors
