/*
 * Plays a fixed script of steps over one frame buffer that outlives each step, so a scene draws on
 * whatever background and glow the steps before it left there. Each scene frame looks up both ends
 * of every edge in the precomputed vertex paths, draws the glow lines, cuts one sweep line through
 * the buffer and then shows the result. The frame number, colour cycle and sweep are members
 * shared between steps, and a key found by a poll travels up as Next::picture_roller and ends the
 * script.
 */
#include "vectors/vector_scenes.h"

#include <algorithm>

#include "common/frame.h"
#include "vectors/transitions.h"

namespace lanterns::vectors {

namespace {

constexpr uint32_t kSceneFrameBlockBytes = 65570;
constexpr uint16_t kSweepCentreX = 160;
constexpr uint16_t kSweepCentreY = 100;

// The 12 edges of the cube whose first vertex is n: near face, far face, then
// the four edges from near to far.
constexpr std::array<Edge, 12> cube_edges(uint8_t n) {
    // The casts are needed because n + 1 is an int, which braces will not narrow to uint8_t. With
    // n = 8 the list runs from {8, 9} to {11, 15}.
    return {{{n, uint8_t(n + 1)},
             {uint8_t(n + 1), uint8_t(n + 2)},
             {uint8_t(n + 2), uint8_t(n + 3)},
             {uint8_t(n + 3), n},
             {uint8_t(n + 4), uint8_t(n + 5)},
             {uint8_t(n + 5), uint8_t(n + 6)},
             {uint8_t(n + 6), uint8_t(n + 7)},
             {uint8_t(n + 7), uint8_t(n + 4)},
             {n, uint8_t(n + 4)},
             {uint8_t(n + 1), uint8_t(n + 5)},
             {uint8_t(n + 2), uint8_t(n + 6)},
             {uint8_t(n + 3), uint8_t(n + 7)}}};
}

constexpr std::array<Edge, 36> all_cube_edges() {
    std::array<Edge, 36> edges{};
    const uint8_t firsts[] = {kOuterCubeFirst, kMiddleCubeFirst, kInnerCubeFirst};
    for (int cube = 0; cube < 3; ++cube) {
        const std::array<Edge, 12> one = cube_edges(firsts[cube]);
        // Cubes are stored whole, one after another: the middle cube takes entries 12 to 23,
        // starting with {8, 9}.
        for (int i = 0; i < 12; ++i) edges[cube * 12 + i] = one[i];
    }
    return edges;
}

}  // namespace

const std::array<Edge, 36> kCubeEdges = all_cube_edges();

// The numbers are path table vertices, so the house starts at 24 (kHouseFirst) and ends at 57.
// Reordering the house model's points means renumbering these edges as well.
const std::array<Edge, 39> kHouseEdges{{
    {24, 25}, {25, 26}, {26, 27}, {27, 24},                      // box, front face
    {28, 29}, {29, 30}, {30, 31}, {31, 28},                      // box, back face
    {30, 26}, {31, 27}, {29, 25}, {28, 24},                      // box, back to front
    {24, 32}, {25, 32}, {28, 32}, {29, 32},                      // roof
    {33, 34}, {34, 35}, {35, 36},                                // door
    {37, 38}, {38, 39}, {39, 40},                                // door frame
    {41, 43}, {42, 43}, {43, 44}, {44, 45}, {44, 46}, {44, 47},  // legs, body, arms, neck
    {47, 48}, {48, 49}, {49, 47},                                // head
    {50, 51}, {51, 52}, {52, 53}, {53, 50},                      // bench top
    {50, 54}, {51, 55}, {52, 56}, {53, 57},                      // bench legs
}};

// A scene_reset must stand between two scenes: a finished scene leaves the frame number at 200,
// and the next would otherwise draw no frames. The backgrounds come after the row fill because
// they overwrite the whole frame.
const std::array<ScriptStep, 22> kSceneScript{{
    ScriptStep::buffer_reset,      ScriptStep::cube_scene,          ScriptStep::row_fill_colour_1,
    ScriptStep::scene_reset,       ScriptStep::house_scene,         ScriptStep::row_fill_colour_0,
    ScriptStep::scene_reset,       ScriptStep::checkerboard_reveal, ScriptStep::cube_scene,
    ScriptStep::row_fill_colour_0, ScriptStep::scene_reset,         ScriptStep::checkerboard_reveal,
    ScriptStep::house_scene,       ScriptStep::row_fill_colour_1,   ScriptStep::scene_reset,
    ScriptStep::split_background,  ScriptStep::cube_scene,          ScriptStep::row_fill_colour_1,
    ScriptStep::scene_reset,       ScriptStep::split_background,    ScriptStep::house_scene,
    ScriptStep::row_fill_colour_0,
}};

std::array<uint8_t, 768> scene_palette() {
    std::array<uint8_t, 768> palette{};
    for (int i = 1; i < 256; ++i) {
        // Integer division makes the steps: entry 196 gives (62, 41) and entry 197 (63, 42).
        // Without the caps, entry 255 would reach 77 and 51, and red would pass the 63 that a VGA
        // colour register holds. Blue stays 0.
        palette[i * 3] = static_cast<uint8_t>(std::min(63, 14 + (i - 1) / 4));
        palette[i * 3 + 1] = static_cast<uint8_t>(std::min(42, 9 + (i + 1) / 6));
    }
    return palette;
}

void SweepPoint::step() {
    // Unsigned 16-bit: going below 0 wraps to 65535.
    switch (edge) {
        case top:
            // The step that would leave the screen only changes the edge: from (319, 0) x reaches
            // 320 and is put back to 319, and the next step moves y to 1.
            if (++x == 320) {
                x = 319;
                edge = right;
            }
            break;
        case right:
            if (++y == 200) {
                y = 199;
                edge = bottom;
            }
            break;
        case bottom:
            if (--x == 0xFFFF) {
                x = 0;
                edge = left;
            }
            break;
        case left:
            if (--y == 0xFFFF) {
                y = 0;
                edge = top;
            }
            break;
    }
}

// The plotter draws into the block held by frame_, so frame_ has to stay declared before plotter_:
// members are initialised in declaration order, whatever the order of this list.
VectorScenes::VectorScenes(common::Host& host)
    : host_(host),
      frame_(host.allocate_block(kSceneFrameBlockBytes)),
      plotter_(common::block_bytes<kSceneFrameBlockBytes>(frame_),
               host.allocate_block(kPlotRecordBlockBytes), kPlotRecordBlockBytes) {}

Next VectorScenes::play() {
    // Polled before anything is touched, so a key already waiting skips the section with the
    // palette and the frame unchanged.
    if (host_.key_waiting()) return Next::picture_roller;
    // The frame number is not reset here; the script's first step, buffer_reset, does that and
    // clears the frame.
    cycle_.reset();
    sweep_ = SweepPoint{};
    common::load_palette(host_.machine(), scene_palette());
    for (const ScriptStep step : kSceneScript) {
        if (play_step(step) == Next::picture_roller) return Next::picture_roller;
    }
    return Next::carry_on;
}

Next VectorScenes::play_step(ScriptStep step) {
    switch (step) {
        case ScriptStep::buffer_reset:
            common::fill(frame_, 1, common::kFrameBytes);
            frame_number_ = 0;
            return Next::carry_on;
        case ScriptStep::cube_scene:
            return wireframe_scene(kCubeEdges);
        case ScriptStep::house_scene:
            return wireframe_scene(kHouseEdges);
        case ScriptStep::row_fill_colour_0:
            return row_fill(host_, frame_, 0);
        case ScriptStep::row_fill_colour_1:
            return row_fill(host_, frame_, 1);
        case ScriptStep::scene_reset:
            // The sweep is left out on purpose of the reset's scope: it carries on from scene to
            // scene, since its circuit of 1040 frames is longer than the 200 of one scene.
            cycle_.reset();
            frame_number_ = 0;
            return Next::carry_on;
        case ScriptStep::checkerboard_reveal:
            checkerboard_reveal(host_.machine(), frame_);
            return Next::carry_on;
        case ScriptStep::split_background:
            split_background(frame_);
            return Next::carry_on;
    }
    return Next::carry_on;
}

Next VectorScenes::wireframe_scene(std::span<const Edge> edges) {
    // Counts in the member, not a local, so the scene starts wherever the last reset or scene left
    // it. A key returns before the increment, leaving the number of the frame just shown.
    for (; frame_number_ < kSceneFrames; ++frame_number_) {
        plotter_.clear_records();
        for (const Edge& edge : edges) {
            const ScreenPoint from = paths_.position(edge.from, frame_number_);
            const ScreenPoint to = paths_.position(edge.to, frame_number_);
            plotter_.glow_line(from.x, from.y, to.x, to.y);
        }
        // Cut after the frame's own lines, so they keep their glow values and
        // the sweep takes away only the history.
        plotter_.erase_line(kSweepCentreX, kSweepCentreY, sweep_.x, sweep_.y);
        // Stepped after the cut, so the first frame after play() starts cuts to (160, 199),
        // straight down from the centre.
        sweep_.step();
        if (frame_show(host_, plotter_, cycle_) == Next::picture_roller) {
            return Next::picture_roller;
        }
    }
    return Next::carry_on;
}

void play_vector_scenes(common::Host& host) {
    // Construction computes the whole vertex path table, so that work is done before the first
    // poll or frame.
    VectorScenes scenes(host);
    // Both ends, the script played out or a key found, hand over the same way.
    static_cast<void>(scenes.play());
}

}  // namespace lanterns::vectors
