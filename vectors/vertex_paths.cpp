#include "vectors/vertex_paths.h"

#include <cmath>
#include <numbers>

namespace lanterns::vectors {

namespace {

struct ModelPoint {
    double x, y, z;
};

// Angles in degrees: start + rate x frame, the rate counted in steps of
// 0.36 degrees (a thousandth of a turn) so that every angle is computed from
// whole numbers.
struct Turning {
    double start_degrees;
    int rate_thousandths;
    double at(int frame) const {
        return start_degrees + static_cast<double>(rate_thousandths * frame * 36) / 100.0;
    }
};

struct ObjectMotion {
    Turning about_x, about_y, about_z;
};

constexpr ObjectMotion kOuterCube{{90, 4}, {65, 2}, {-178, 2}};
constexpr ObjectMotion kMiddleCube{{0, 2}, {0, 0}, {0, -6}};
constexpr ObjectMotion kInnerCube{{-30, -2}, {-60, -6}, {-90, -4}};
constexpr ObjectMotion kHouse{{0, 3}, {0, -2}, {0, 1}};

// A box 120 wide, 90 high and 90 deep with a pyramid roof, floor at y = 45 and
// front wall at z = -45; a door and its frame on the front wall, a stick
// figure in the middle of the floor and a bench along the left wall.
constexpr std::array<ModelPoint, kVertexCount - kHouseFirst> kHouseModel{{
    {-60, -45, -45},  {60, -45, -45}, {60, 45, -45},  {-60, 45, -45},   // box front
    {-60, -45, 45},   {60, -45, 45},  {60, 45, 45},   {-60, 45, 45},    // box back
    {0, -87, 0},                                                        // roof apex
    {-45, 45, -45},   {-45, 15, -45}, {-15, 15, -45}, {-15, 45, -45},   // door
    {-48, 45, -45},   {-48, 12, -45}, {-12, 12, -45}, {-12, 45, -45},   // door frame
    {-9, 45, 0},      {9, 45, 0},                                       // figure feet
    {0, 37.5, 0},     {0, 31.5, 0},                                     // hip, shoulders
    {-9, 30, 0},      {9, 30, 0},                                       // hands
    {0, 25.5, 0},     {-7.5, 18, 0},  {7.5, 18, 0},                     // chin, head top
    {-52.5, 30, -39}, {-39, 30, -39}, {-39, 30, 39},  {-52.5, 30, 39},  // bench top
    {-52.5, 45, -39}, {-39, 45, -39}, {-39, 45, 39},  {-52.5, 45, 39},  // bench feet
}};

// Corner i of a cube of half-size s: 0..3 the near face, 4..7 the far face,
// each top left, top right, bottom right, bottom left.
ModelPoint cube_corner(double s, int i) {
    const double x = (i % 4 == 1 || i % 4 == 2) ? s : -s;
    const double y = (i % 4 >= 2) ? s : -s;
    const double z = i < 4 ? -s : s;
    return {x, y, z};
}

void model_of(int vertex, ModelPoint& point, ObjectMotion& motion) {
    if (vertex < kMiddleCubeFirst) {
        point = cube_corner(50, vertex - kOuterCubeFirst);
        motion = kOuterCube;
    } else if (vertex < kInnerCubeFirst) {
        point = cube_corner(37, vertex - kMiddleCubeFirst);
        motion = kMiddleCube;
    } else if (vertex < kHouseFirst) {
        point = cube_corner(24, vertex - kInnerCubeFirst);
        motion = kInnerCube;
    } else {
        point = kHouseModel[vertex - kHouseFirst];
        motion = kHouse;
    }
}

double radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

}  // namespace

ExactPoint project_vertex(int vertex, int frame) {
    ModelPoint p{};
    ObjectMotion motion{};
    model_of(vertex, p, motion);
    const double a = radians(motion.about_x.at(frame));
    const double b = radians(motion.about_y.at(frame));
    const double c = radians(motion.about_z.at(frame));
    // About X, then about Y, then about Z; X right, Y down, Z away.
    const double y1 = p.y * std::cos(a) - p.z * std::sin(a);
    const double z1 = p.y * std::sin(a) + p.z * std::cos(a);
    const double x2 = p.x * std::cos(b) + z1 * std::sin(b);
    const double z2 = -p.x * std::sin(b) + z1 * std::cos(b);
    const double screen_x = x2 * std::cos(c) - y1 * std::sin(c);
    const double screen_y = x2 * std::sin(c) + y1 * std::cos(c);
    // Focal length 200, the viewer 200 units in front of the origin.
    const double depth = z2 + 200.0;
    return {160.0 + 200.0 * screen_x / depth, 100.0 + 200.0 * screen_y / depth};
}

int round_toward_centre(double value) {
    // Trigonometry in doubles lands an exact half within far less than a
    // millionth of it; anything that close is taken as the half it stands for.
    constexpr double kHalfTolerance = 1e-6;
    const double whole = std::trunc(value);
    if (std::abs(std::abs(value - whole) - 0.5) < kHalfTolerance) return static_cast<int>(whole);
    return static_cast<int>(std::lround(value));
}

VertexPaths::VertexPaths() : words_(kVertexPathWords) {
    for (int vertex = 0; vertex < kVertexCount; ++vertex) {
        for (int frame = 0; frame < kSceneFrames; ++frame) {
            const ExactPoint exact = project_vertex(vertex, frame);
            // Rounded as offsets from the centre, so halves go toward it.
            const int x = 160 + round_toward_centre(exact.x - 160.0);
            const int y = 100 + round_toward_centre(exact.y - 100.0);
            words_[kPathWords * vertex + frame] = static_cast<uint16_t>(x);
            words_[kPathWords * vertex + kSceneFrames + frame] = static_cast<uint16_t>(y);
        }
    }
}

}  // namespace lanterns::vectors
