#include "tools/sample/sample_scene.h"

#include <cmath>

#include "tools/exact_math.h"
#include "tools/sample/procedural.h"

namespace lanterns::tools {

namespace {

// The camera: the ground plane's horizon lies on row kEye; a ground point
// `ground_x` to the side and `depth` away (in eye heights) is seen at column
// 320 + kFocal * ground_x / depth, row kEye + kFocal / depth.
constexpr double kEye = 250;
constexpr double kFocal = 60;
constexpr double kWidth = 640;

double depth_of_row(double y) {
    return kFocal / (y - kEye);
}
double row_of_depth(double depth) {
    return kEye + kFocal / depth;
}
double column_of(double ground_x, double depth) {
    return 320 + kFocal * ground_x / depth;
}
double ground_x_of(double x, double depth) {
    return (x - 320) * depth / kFocal;
}

// The path's middle, in eye heights to the side, at a depth.
double path_middle(double depth) {
    return 0.6 * exact_sin(1.3 * depth + 0.2) + 0.12 * depth - 0.05;
}

// Column offset from `centre` the short way round the wrap, in -320..320.
double across(double x, double centre) {
    const double d = x - centre;
    return d - kWidth * std::floor((d + 320) / kWidth);
}
double from_wrap(double x) {
    return across(x, 0);
}

double wave(double x, double cycles, double phase) {
    return exact_sin(2 * kPi * cycles * x / kWidth + phase);
}

// A soft light that falls off with the square of the distance over `radius`.
double glow(double dx, double dy, double radius) {
    const double d2 = (dx * dx + dy * dy) / (radius * radius);
    return d2 > 60 ? 0 : 1 / (1 + d2);
}

const LinearRgb kLanternLight = rgb6(63, 44, 18);

}  // namespace

MoorScene::MoorScene() {
    // A loose stream of sky lanterns, rising from the far end of the path
    // towards the moon and getting smaller as they go; size is in pixels.
    sky_lanterns_ = {{338, 236, 3.5}, {354, 222, 4}, {328, 206, 5},   {373, 196, 5.5},
                     {346, 178, 6},   {394, 168, 5}, {362, 150, 7.5}, {414, 138, 6},
                     {386, 118, 9},   {440, 106, 7}, {302, 128, 5.5}, {472, 84, 8},
                     {424, 66, 10},   {276, 94, 6},  {507, 120, 5}};
    // Posts along the path, on alternate sides.
    const double depths[] = {0.42, 0.7, 1.05, 1.5, 2.2, 3.2};
    for (int i = 0; i < 6; ++i) {
        const double side = i % 2 == 0 ? 0.42 : -0.42;
        posts_.push_back(Post{path_middle(depths[i]) + side, depths[i]});
    }
}

double MoorScene::far_ridge(double x) const {
    return 247 + 5 * wave(x, 2, 1.0) + 3 * wave(x, 5, 2.1) +
           6 * (fractal_noise(x / 40, 0.5, 3, 11, 16) - 0.5);
}

double MoorScene::near_ridge(double x) const {
    return 259 + 6 * wave(x, 3, 0.4) + 3 * wave(x, 7, 1.7) +
           6 * (fractal_noise(x / 32, 3.5, 3, 12, 20) - 0.5);
}

LinearRgb MoorScene::sky(double x, double y) const {
    struct Stop {
        double row;
        LinearRgb colour;
    };
    static const Stop kStops[] = {
        {0, rgb6(15, 14, 27)},   {80, rgb6(21, 21, 39)},  {150, rgb6(28, 28, 49)},
        {200, rgb6(36, 35, 50)}, {228, rgb6(44, 40, 44)}, {244, rgb6(52, 45, 37)},
        {256, rgb6(58, 52, 33)}, {270, rgb6(61, 56, 38)},
    };
    LinearRgb colour = kStops[0].colour;
    for (size_t i = 1; i < std::size(kStops); ++i) {
        if (y < kStops[i].row) {
            const double t = (y - kStops[i - 1].row) / (kStops[i].row - kStops[i - 1].row);
            colour = mix(kStops[i - 1].colour, kStops[i].colour, smoothstep(0, 1, t));
            break;
        }
        colour = kStops[i].colour;
    }
    // Where the sun went down the horizon still burns.
    const double sun = glow(across(x, 430), (y - 262) * 3.2, 150);
    colour = add(colour, scale(rgb6(40, 26, 8), 0.5 * sun * smoothstep(120, 262, y)));
    // Long thin clouds low in the sky, lit from below.
    const double band = smoothstep(188, 205, y) * (1 - smoothstep(236, 250, y));
    const double cloud = smoothstep(0.52, 0.72, fractal_noise(x / 80, y / 6, 4, 21, 8)) * band;
    const LinearRgb cloud_colour = mix(rgb6(25, 22, 33), rgb6(44, 33, 30), smoothstep(200, 240, y));
    return mix(colour, cloud_colour, 0.85 * cloud);
}

LinearRgb MoorScene::with_sky_lights(double x, double y, const LinearRgb& sky_colour) const {
    LinearRgb light = sky_colour;
    // Stars, thinning towards the horizon, none near the moon.
    const int cell_x = static_cast<int>(std::floor(x / 9)),
              cell_y = static_cast<int>(std::floor(y / 9));
    const double odds = 0.22 * (1 - smoothstep(40, 200, y));
    if (hash_unit(cell_x % 72, cell_y, 31) < odds) {
        const double sx = cell_x * 9 + 1 + 7 * hash_unit(cell_x % 72, cell_y, 32);
        const double sy = cell_y * 9 + 1 + 7 * hash_unit(cell_x % 72, cell_y, 33);
        const double brightness = 0.25 + 0.75 * hash_unit(cell_x % 72, cell_y, 34);
        const double dx = x - sx, dy = y - sy;
        const double d2 = dx * dx + dy * dy;
        if (d2 < 1.2) light = add(light, scale(rgb6(60, 60, 63), brightness * (1 - d2 / 1.2)));
    }
    // The crescent moon, its lit side towards the set sun.
    const double mx = x - 560, my = y - 62;
    const double moon = mx * mx + my * my;
    if (moon < 18 * 18) {
        const double bx = mx - 8, by = my + 5;
        const bool lit = bx * bx + by * by > 16.5 * 16.5;
        return lit ? rgb6(62, 61, 52) : add(sky_colour, scale(rgb6(20, 20, 24), 0.3));
    }
    light = add(light, scale(rgb6(40, 40, 46), 0.1 * glow(mx, my, 40)));
    for (const Lantern& lantern : sky_lanterns_) {
        const double dx = x - lantern.x, dy = y - lantern.y;
        const double w = 0.36 * lantern.size, h = 0.5 * lantern.size;
        const double body = (dx * dx) / (w * w) + (dy * dy) / (h * h);
        if (body < 1) {
            // Hottest at the flame at the bottom.
            const double heat = smoothstep(-h, h, dy) * (1 - body);
            return mix(rgb6(56, 40, 20), rgb6(63, 61, 50), heat);
        }
        light = add(light, scale(kLanternLight, 0.3 * glow(dx, dy, 1.4 * lantern.size)));
    }
    return light;
}

bool MoorScene::in_cottage(double x, double y, bool& window) const {
    const double left = 158, right = 182;
    const double base = near_ridge(170) + 4;
    window = false;
    if (x < left - 2 || x > right + 2 || y > base || y < base - 24) return false;
    const double eaves = base - 10;
    if (y >= eaves && x >= left && x <= right) {
        window = x > 166 && x < 170 && y > eaves + 3 && y < eaves + 6;
        return true;
    }
    const double middle = (left + right) / 2;
    if (y < eaves && std::abs(x - middle) < (y - (eaves - 8)) * 1.7) return true;  // roof
    return x > 175 && x < 178 && y > eaves - 9 && y < eaves;                       // chimney
}

bool MoorScene::in_tree(double x, double y) const {
    const double dx = from_wrap(x);
    // A trunk, leaning a little, wide enough to hide the wrap.
    const double lean = 2 * smoothstep(470, 150, y);
    const double half_width = 10 + 4 * smoothstep(300, 470, y) - 1.5 * smoothstep(300, 160, y);
    if (y > 150 && std::abs(dx - lean) < half_width) return true;
    // Two boughs.
    for (const double side : {-1.0, 1.0}) {
        const double t = (230 - y) / 90;
        if (t >= 0 && t <= 1) {
            const double bough = lean + side * 55 * t * (1.2 - 0.4 * t);
            if (std::abs(dx - bough) < 3.5 - 2 * t) return true;
        }
    }
    // A ragged crown with the sky showing through.
    const double cx = (dx - 4) / 80, cy = (y - 118) / 74;
    const double shape = cx * cx + cy * cy;
    if (shape > 1.3) return false;
    if (shape < 1 && std::abs(dx - lean) < 12) return true;  // solid round the trunk
    const double leaves = fractal_noise((x + 40) / 14, y / 12, 4, 41, 0);
    return leaves > 0.38 + 0.32 * shape;
}

bool MoorScene::in_grass(double x, double y) const {
    if (y < 420) return false;
    const int first = static_cast<int>(std::floor((x - 30) / 3)),
              last = static_cast<int>(std::floor((x + 30) / 3));
    for (int cell = first; cell <= last; ++cell) {
        const int wrapped = ((cell % 214) + 214) % 214;
        const double base_x = cell * 3 + 3 * hash_unit(wrapped, 0, 51);
        const double height = 18 + 52 * hash_unit(wrapped, 0, 52) * hash_unit(wrapped, 0, 53);
        const double bend = 26 * (hash_unit(wrapped, 0, 54) - 0.5);
        const double base_y = 482 + 6 * hash_unit(wrapped, 0, 55);
        const double t = (base_y - y) / height;
        if (t < 0 || t > 1) continue;
        const double blade_x = base_x + bend * t * t;
        if (std::abs(x - blade_x) < 1.6 * (1 - t)) return true;
    }
    return false;
}

LinearRgb MoorScene::ground(double x, double y) const {
    const double depth = depth_of_row(y);
    const double gx = ground_x_of(x, depth);
    // Heather, grass, bracken and peat in patches, with tussocks that show
    // near by and fade into the distance.
    const double patches = fractal_noise(gx * 3 + 50, depth * 4, 4, 61, 0);
    const double near_by = 1 - smoothstep(0.4, 2.5, depth);
    const double tufts = fractal_noise(gx * 28 + 50, depth * 34, 3, 62, 0);
    const double detail = 0.5 + (tufts - 0.5) * (0.35 + 0.65 * near_by);
    LinearRgb albedo = mix(rgb6(9, 21, 6), rgb6(16, 30, 10), smoothstep(0.3, 0.7, detail));
    albedo = mix(albedo, mix(rgb6(20, 12, 20), rgb6(30, 19, 29), detail),
                 smoothstep(0.48, 0.6, patches));                                  // heather
    albedo = mix(albedo, rgb6(28, 17, 8), smoothstep(0.64, 0.72, patches) * 0.8);  // bracken
    albedo = mix(albedo, rgb6(11, 8, 5), smoothstep(0.3, 0.24, patches));          // peat
    albedo = scale(albedo, 0.75 + 0.5 * detail);
    // The path, with ragged edges.
    const double from_path = std::abs(gx - path_middle(depth));
    const double edge = 0.22 + 0.05 * (fractal_noise(depth * 18, 7, 2, 63, 0) - 0.5);
    const double on_path = smoothstep(edge + 0.03, edge - 0.02, from_path);
    albedo = mix(albedo, mix(rgb6(30, 25, 19), rgb6(36, 31, 24), detail), on_path);
    // The tarn mirrors the sky, rippled.
    const double pond_x = (gx + 0.95) / 0.6, pond_z = (depth - 0.92) / 0.14;
    const double pond = pond_x * pond_x + pond_z * pond_z;
    if (pond < 1) {
        const double ripple = 3 * (value_noise(x / 5, y * 1.5, 64) - 0.5);
        const double mirrored = 2 * kEye - y;
        LinearRgb water =
            scale(with_sky_lights(x + ripple, mirrored, sky(x + ripple, mirrored)), 0.6);
        // Ripples catch the light of the horizon.
        const double glint = smoothstep(0.72, 0.9, value_noise(x / 9, y * 0.9, 65));
        water = mix(water, rgb6(50, 44, 38), 0.5 * glint);
        const double shore = smoothstep(0.7, 1.0, pond);
        return mix(water, rgb6(7, 9, 5), shore);
    }
    // Cool light from the sky, warm light from the lanterns.
    LinearRgb light = mix(rgb6(34, 34, 42), rgb6(48, 44, 40), smoothstep(1.5, 5, depth));
    for (const Post& post : posts_) {
        const double dx = gx - post.ground_x, dz = depth - post.depth;
        light = add(light, scale(kLanternLight, 1.1 * glow(dx, dz, 0.2)));
    }
    LinearRgb colour = modulate(albedo, light);
    // Far away the moor fades into the haze of the ridge.
    return mix(colour, rgb6(20, 19, 26), smoothstep(1.8, 7, depth));
}

LinearRgb MoorScene::posts_in_front(double x, double y, const LinearRgb& behind) const {
    LinearRgb colour = behind;
    // Far posts first, so that near ones cover them.
    for (auto post = posts_.rbegin(); post != posts_.rend(); ++post) {
        const double unit = kFocal / post->depth;  // pixels per eye height there
        const double px = column_of(post->ground_x, post->depth), base = row_of_depth(post->depth);
        const double top = base - 0.55 * unit;
        const double dx = x - px;
        if (std::abs(dx) < 0.018 * unit + 0.4 && y > top && y < base) colour = rgb6(6, 5, 4);
        // The lantern on top: a frame around glowing panes.
        const double ly = top - 0.07 * unit;
        const double hw = 0.05 * unit, hh = 0.07 * unit;
        const double ax = std::abs(dx), ay = std::abs(y - ly);
        if (ax < hw && ay < hh) {
            const bool frame = ax > hw - 0.012 * unit - 0.5 || ay > hh - 0.012 * unit - 0.5;
            colour = frame ? rgb6(8, 6, 4) : mix(rgb6(63, 61, 48), rgb6(58, 43, 20), ax / hw);
        } else if (ay < hh + 0.03 * unit && ax < hw * 0.5 && y < ly) {
            colour = rgb6(8, 6, 4);  // its cap
        } else {
            colour = add(colour, scale(kLanternLight, 0.45 * glow(dx, y - ly, 0.16 * unit)));
        }
    }
    return colour;
}

LinearRgb MoorScene::land(double x, double y) const {
    const double near = near_ridge(x);
    bool window = false;
    if (in_cottage(x, y, window)) return window ? rgb6(62, 52, 26) : rgb6(13, 12, 15);
    if (y < near) return mix(rgb6(27, 25, 35), rgb6(22, 21, 30), smoothstep(far_ridge(x), near, y));
    return ground(x, y);
}

LinearRgb MoorScene::colour_at(double x, double y) const {
    if (in_tree(x, y) || in_grass(x, y)) return rgb6(4, 5, 3);
    LinearRgb colour;
    if (y < far_ridge(x)) {
        colour = with_sky_lights(x, y, sky(x, y));
        const double cx = x - 170, cy = y - near_ridge(170);
        colour = add(colour, scale(kLanternLight, 0.1 * glow(cx, cy, 10)));
    } else {
        colour = land(x, y);
    }
    return posts_in_front(x, y, colour);
}

}  // namespace lanterns::tools
