/*
 * Checks the data and state behind the wireframe scenes: the point that circles the screen border,
 * the script that plays scenes and transitions in order, the edge lists and the palette. One
 * scenes object lives through the whole script, so its sweep point carries over from scene to
 * scene while the frame number and line colour start again. No key is ever queued, so every step
 * must run to its end.
 */
#include "vectors/vector_scenes.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "vectors_test_support.h"

namespace lanterns::vectors {
namespace {

using testing::HostedMachine;

TEST(SweepPoint, WalksTheBorderClockwiseTakingEachCornerTwice) {
    // Frame number since the start -> the point that frame's sweep line uses.
    const std::map<int, ScreenPoint> cases = {
        {0, {160, 199}},   {159, {1, 199}},    {160, {0, 199}},  {161, {0, 199}}, {162, {0, 198}},
        {360, {0, 0}},     {361, {0, 0}},      {680, {319, 0}},  {681, {319, 0}}, {880, {319, 199}},
        {881, {319, 199}}, {1040, {160, 199}}, {1199, {1, 199}},
    };
    SweepPoint sweep;
    // A lap is 320 + 200 + 320 + 200 = 1040 frames, because each side counts both of its corners.
    // Frame 1199 is therefore at the same point as frame 159.
    for (int frame = 0; frame <= 1199; ++frame) {
        const auto it = cases.find(frame);
        if (it != cases.end()) {
            EXPECT_EQ((ScreenPoint{sweep.x, sweep.y}), it->second) << "frame " << frame;
        }
        // Steps after the comparison, since frame 0 uses the starting point itself.
        sweep.step();
    }
}

TEST(SceneScript, EachSceneStartsFreshWhileTheSweepRunsOn) {
    HostedMachine hosted;
    VectorScenes scenes(hosted.host);
    const std::vector<ScreenPoint> expected_sweeps = {{160, 199}, {0, 160},   {39, 0},
                                                      {239, 0},   {319, 119}, {200, 199}};
    std::vector<ScreenPoint> sweeps;
    std::vector<ScriptStep> scene_kinds;
    for (const ScriptStep step : kSceneScript) {
        if (step == ScriptStep::cube_scene || step == ScriptStep::house_scene) {
            // Noted before the scene plays. Each scene moves the sweep 200 frames on, so the
            // second starts at (0, 160), 39 steps above the corner left at frame 161.
            sweeps.push_back({scenes.sweep().x, scenes.sweep().y});
            scene_kinds.push_back(step);
            EXPECT_EQ(scenes.frame_number(), 0);
            // Without a reset, 200 frames of three steps each would leave the colour at 5.
            EXPECT_EQ(scenes.colour_cycle().line_colour(), 1);
        }
        ASSERT_EQ(scenes.play_step(step), Next::carry_on);
    }
    EXPECT_EQ(sweeps, expected_sweeps);
    const std::vector<ScriptStep> alternating = {ScriptStep::cube_scene, ScriptStep::house_scene,
                                                 ScriptStep::cube_scene, ScriptStep::house_scene,
                                                 ScriptStep::cube_scene, ScriptStep::house_scene};
    EXPECT_EQ(scene_kinds, alternating);
    // 1200 scene frames, 600 row fill frames and 40 board copies, one refresh
    // each; the last row fill leaves every pixel 0.
    EXPECT_EQ(hosted.machine.now_ticks(), testing::refresh_ticks(1839));
    EXPECT_EQ(std::count(scenes.frame(), scenes.frame() + 64000, 0), 64000);
}

TEST(SceneScript, EdgeListsJoinEveryCubeCornerToThreeOthers) {
    EXPECT_EQ(kCubeEdges.front().from, 0);
    EXPECT_EQ(kCubeEdges.front().to, 1);
    EXPECT_EQ(kCubeEdges.back().from, 19);
    EXPECT_EQ(kCubeEdges.back().to, 23);
    std::map<int, int> degree;
    for (const Edge& edge : kCubeEdges) {
        ++degree[edge.from];
        ++degree[edge.to];
        // Vertices 0 to 23 are three cubes of eight, so equal quotients mean the same cube.
        EXPECT_EQ(edge.from / 8, edge.to / 8);  // within one cube
        // Corners 0..3 and 4..7 are two faces in the same order: an edge
        // stays on a face or joins a corner to its partner.
        const int a = edge.from % 8;
        const int b = edge.to % 8;
        // Adding 4 keeps the left side of the remainder from going negative: the edge that closes
        // a face, 3 to 0, gives (0 - 3 + 4) % 4 = 1.
        EXPECT_TRUE(a / 4 == b / 4 ? (b - a + 4) % 4 == 1 : b == a + 4) << a << "->" << b;
    }
    // The map holds only vertices that some edge touches, so this size shows that no corner is
    // left out.
    EXPECT_EQ(degree.size(), 24u);
    for (const auto& [vertex, count] : degree) EXPECT_EQ(count, 3) << vertex;
    // The house's vertices follow straight after the 24 cube corners.
    EXPECT_EQ(kHouseEdges.front().from, 24);
    EXPECT_EQ(kHouseEdges.back().to, 57);
}

TEST(ScenePalette, BlackThenAnAmberRamp) {
    const std::array<uint8_t, 768> palette = scene_palette();
    // The values fit red = 14 + (entry - 1) / 4 in whole numbers, held at 63, the most a VGA
    // colour channel takes, with green two thirds of red rounded down. Entry 64 gives 14 + 15 = 29
    // and 19.
    const std::pair<int, std::array<uint8_t, 3>> cases[] = {
        {0, {0, 0, 0}},    {1, {14, 9, 0}},    {4, {14, 9, 0}},    {5, {15, 10, 0}},
        {64, {29, 19, 0}}, {196, {62, 41, 0}}, {197, {63, 42, 0}}, {255, {63, 42, 0}},
    };
    for (const auto& [entry, rgb] : cases) {
        EXPECT_EQ(palette[entry * 3], rgb[0]) << entry;
        EXPECT_EQ(palette[entry * 3 + 1], rgb[1]) << entry;
        EXPECT_EQ(palette[entry * 3 + 2], rgb[2]) << entry;
    }
}

}  // namespace
}  // namespace lanterns::vectors
