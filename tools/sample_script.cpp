// The sample stroke script: lanterns lit on a dark moor, rising into the
// night.
//
//   bytes 0..986        a spark runs along the ground (played once)
//   bytes 986..135220   three flames kindle and let lanterns go one by one,
//                       swaying as they rise and fade; then the flames die
//                       (played by both passes, so the second pass is a
//                       reprise that ends in the dark)
//   bytes 135220..324102  a bonfire sends a swirl of lanterns up around it,
//                       the near ones large and bright, the far ones small
//   bytes 324102..324104  never read as items: a frame marker
//
// Every stroke lies inside the blur's reach. Each section's byte size is
// fixed by the passes, so whatever its scene leaves of the section's stroke
// budget goes to sparks over the flames and lanterns (one bright pixel that
// glows for a few frames as it rises); strokes without any effect, on canvas
// row 0, make up the last few bytes.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "tools/exact_math.h"
#include "tools/procedural.h"
#include "tools/sample_data.h"
#include "tools/stroke_format.h"

namespace lanterns::tools {

namespace {

using Frame = std::vector<StrokeRecord>;

// Where strokes go: the effect window's rows and columns, less a margin so
// that the glow of a stroke is not cut off at the window's edge.
constexpr int kLeft = 68, kRight = 246, kTop = 8, kGround = 193;

// A point where sparks may fly from in one frame.
struct Hotspot {
    double x, y;
};

struct SceneFrames {
    std::vector<Frame> frames;
    std::vector<std::vector<Hotspot>> hotspots;  // one list per frame
};

uint16_t canvas_offset(int row, int column) { return static_cast<uint16_t>(row * kCanvasWidth + column); }

int clamp_colour(double value) { return std::clamp(static_cast<int>(std::lround(value)), 1, 255); }

// A run of one colour along a row, clipped to the stroke area.
void add_run(Frame& frame, int row, int first, int last, int colour) {
    first = std::max(first, kLeft);
    last = std::min(last, kRight);
    if (row < kTop || row > kGround + 2 || first > last) return;
    StrokeRecord stroke;
    stroke.offset = canvas_offset(row, first);
    stroke.count = static_cast<uint8_t>(last - first + 1);
    stroke.start_colour = static_cast<uint8_t>(colour);
    stroke.direction = 1;
    frame.push_back(stroke);
}

// A lantern: rows of an upright oval, hottest at the bottom where its flame
// is. Only every other row is drawn, the odd rows in one frame and the even
// in the next; the blur fills the gaps, and the alternation makes it flicker.
void add_lantern(Frame& frame, double x, double y, double size, double brightness, int parity) {
    const int half_height = std::max(0, static_cast<int>(std::lround(size)));
    for (int dy = -half_height; dy <= half_height; ++dy) {
        if (half_height > 0 && ((dy + half_height + parity) & 1) != 0) continue;
        const double t = dy / (half_height + 0.75);
        const double half_width = 0.85 * size * std::sqrt(1 - t * t) + 0.6;
        const int row = static_cast<int>(std::lround(y)) + dy;
        const int first = static_cast<int>(std::lround(x - half_width));
        const int last = static_cast<int>(std::lround(x + half_width));
        add_run(frame, row, first, last, clamp_colour(brightness * (1 + 0.18 * t)));
    }
}

// A flame on the ground: a wide dim base and a flickering bright tongue.
void add_flame(Frame& frame, double x, double strength, int frame_number, int seed) {
    if (strength <= 0) return;
    const double flicker = hash_unit(frame_number, seed, 71);
    const double wander = 2 * (hash_unit(frame_number, seed, 72) - 0.5);
    const int half = 2 + static_cast<int>(std::lround(2 * strength));
    add_run(frame, kGround, static_cast<int>(x) - half, static_cast<int>(x) + half,
            clamp_colour(strength * (60 + 40 * flicker)));
    add_run(frame, kGround - 2, static_cast<int>(std::lround(x + wander)) - 1,
            static_cast<int>(std::lround(x + wander)) + 1, clamp_colour(strength * (110 + 90 * flicker)));
}

int frames_fitting(uint32_t bytes, int wanted) {
    // A section of F frames and S strokes has 2F + 8S bytes.
    int frames = wanted;
    while ((bytes - 2 * frames) % kStrokeBytes != 0) ++frames;
    return frames;
}

// The intro: a spark runs along the ground from left to right.
SceneFrames spark_run(int frames) {
    SceneFrames scene;
    for (int f = 0; f < frames; ++f) {
        Frame frame;
        const double head = kLeft + (kRight - kLeft) * (f + 1.0) / frames;
        for (int k = 0; k < 9; ++k) {
            const int x = static_cast<int>(head) - k * 3;
            add_run(frame, kGround - (k & 1), x, x + 1, clamp_colour(220 - 22 * k));
        }
        scene.frames.push_back(frame);
        scene.hotspots.push_back({});
    }
    return scene;
}

// A lantern on its way up.
struct Flight {
    int start;            // frame it leaves the ground
    double x, speed;      // start column, rows a frame
    double sway, period;  // sideways swing: amplitude in columns, frames a swing
    double phase;
};

SceneFrames lantern_release(int frames) {
    SceneFrames scene;
    const double flames[3] = {100, 157, 214};
    std::vector<Flight> flights;
    for (int start = 40, n = 0; start < frames - 230; start += 19 + static_cast<int>(hash3(n, 0, 81) % 9), ++n) {
        const int from = static_cast<int>(hash3(n, 1, 81) % 3);
        flights.push_back(Flight{start, flames[from], 0.8 + 0.25 * hash_unit(n, 2, 81),
                                 2 + 5 * hash_unit(n, 3, 81), 90 + 80 * hash_unit(n, 4, 81),
                                 2 * kPi * hash_unit(n, 5, 81)});
    }
    for (int f = 0; f < frames; ++f) {
        Frame frame;
        std::vector<Hotspot> hotspots;
        for (int i = 0; i < 3; ++i) {
            // Kindled one after another, and put out one after another.
            const double on = smoothstep(8 + 10 * i, 30 + 10 * i, f);
            const double off = 1 - smoothstep(frames - 140 + 20 * i, frames - 90 + 20 * i, f);
            const double strength = on * off;
            add_flame(frame, flames[i], strength, f, i);
            if (strength > 0.5) hotspots.push_back({flames[i], kGround - 4.0});
        }
        for (const Flight& flight : flights) {
            const int age = f - flight.start;
            if (age < 0) continue;
            const double y = kGround - 6 - flight.speed * age;
            const double climbed = (kGround - 6 - y) / (kGround - 6 - kTop);
            if (climbed > 0.92) continue;
            const double swing = flight.sway * exact_sin(2 * kPi * age / flight.period + flight.phase);
            const double x = flight.x + swing * smoothstep(0, 0.15, climbed);
            const double brightness = 150 * (1 - climbed) * smoothstep(0, 0.05, climbed + 0.01) + 8;
            add_lantern(frame, x, y, 2.6 - 1.4 * climbed, brightness, f & 1);
            if (climbed < 0.5) hotspots.push_back({x, y - 3});
        }
        scene.frames.push_back(frame);
        scene.hotspots.push_back(hotspots);
    }
    return scene;
}

SceneFrames lantern_swirl(int frames) {
    SceneFrames scene;
    constexpr double kMiddle = 157;
    struct Swirler {
        int start;
        double angle, speed;
    };
    std::vector<Swirler> swirlers;
    for (int start = 30, n = 0; start < frames - 220; start += 11 + static_cast<int>(hash3(n, 0, 91) % 7), ++n) {
        swirlers.push_back(Swirler{start, 2 * kPi * hash_unit(n, 1, 91), 0.9 + 0.2 * hash_unit(n, 2, 91)});
    }
    for (int f = 0; f < frames; ++f) {
        Frame frame;
        std::vector<Hotspot> hotspots;
        const double fire = smoothstep(0, 40, f) * (1 - smoothstep(frames - 170, frames - 100, f));
        add_flame(frame, kMiddle - 9, fire, f, 10);
        add_flame(frame, kMiddle, fire * 1.2, f, 11);
        add_flame(frame, kMiddle + 9, fire, f, 12);
        if (fire > 0.5) hotspots.push_back({kMiddle, kGround - 5.0});
        for (const Swirler& swirler : swirlers) {
            const int age = f - swirler.start;
            if (age < 0) continue;
            const double y = kGround - 8 - swirler.speed * age;
            const double climbed = (kGround - 8 - y) / (kGround - 8 - kTop);
            if (climbed > 0.93) continue;
            // Round a widening funnel, a turn every 160 frames.
            const double angle = swirler.angle + 2 * kPi * age / 160.0;
            const double radius = 6 + 78 * climbed;
            const double x = kMiddle + radius * exact_cos(angle);
            const double nearness = (1 + exact_sin(angle)) / 2;  // 1 in front, 0 behind
            const double brightness = (40 + 110 * nearness) * (1 - 0.75 * climbed) + 6;
            add_lantern(frame, x, y, 0.8 + 1.6 * nearness * (1 - 0.5 * climbed), brightness, f & 1);
            if (nearness > 0.6 && climbed < 0.6) hotspots.push_back({x, y - 2});
        }
        scene.frames.push_back(frame);
        scene.hotspots.push_back(hotspots);
    }
    return scene;
}

// Fills the section's stroke budget: sparks over the frame's hotspots, at
// most `kMostSparks` a frame, then strokes without effect; returns how many
// of those there were.
int fill_budget(SceneFrames& scene, uint32_t bytes, int seed) {
    constexpr int kMostSparks = 6;
    const int frames = static_cast<int>(scene.frames.size());
    int strokes = 0;
    for (const Frame& frame : scene.frames) strokes += static_cast<int>(frame.size());
    const int budget = static_cast<int>((bytes - 2 * frames) / kStrokeBytes);
    if (strokes > budget) {
        throw std::logic_error("sample script: " + std::to_string(strokes) + " strokes in a section of " +
                               std::to_string(budget));
    }
    int room = 0;
    for (const auto& spots : scene.hotspots) room += spots.empty() ? 0 : kMostSparks;
    const int sparks = std::min(budget - strokes, room);
    // Spread the sparks evenly over the frames that have hotspots.
    int given = 0, seen = 0;
    for (int f = 0; f < frames; ++f) {
        const auto& spots = scene.hotspots[f];
        if (spots.empty()) continue;
        seen += kMostSparks;
        const int due = static_cast<int>(static_cast<long long>(sparks) * seen / std::max(room, 1));
        for (; given < due; ++given) {
            const Hotspot& spot = spots[hash3(f, given, seed) % spots.size()];
            const int x = static_cast<int>(std::lround(spot.x + 8 * (hash_unit(f, given, seed + 1) - 0.5)));
            const int y = static_cast<int>(std::lround(spot.y - 6 * hash_unit(f, given, seed + 2)));
            add_run(scene.frames[f], y, x, x, clamp_colour(140 + 110 * hash_unit(f, given, seed + 3)));
        }
    }
    // Strokes that the blur never reads, spread over the section.
    const int padding = budget - strokes - sparks;
    StrokeRecord nothing;  // one pixel of colour 0 at row 0, column 0
    nothing.count = 1;
    for (int k = 0; k < padding; ++k) {
        scene.frames[static_cast<size_t>(static_cast<long long>(k) * frames / padding)].push_back(nothing);
    }
    return padding;
}

void append_section(std::vector<uint8_t>& script, SceneFrames scene, uint32_t end, int seed) {
    const uint32_t bytes = end - static_cast<uint32_t>(script.size());
    fill_budget(scene, bytes, seed);
    for (const Frame& frame : scene.frames) {
        for (const StrokeRecord& stroke : frame) append_stroke(script, stroke);
        append_frame_marker(script);
    }
    if (script.size() != end) throw std::logic_error("sample script: a section missed its end");
}

}  // namespace

std::vector<uint8_t> make_sample_script() {
    const uint32_t pass2_start = kPasses[1].start, pass2_end = kPasses[1].end, pass1_end = kPasses[0].end;
    std::vector<uint8_t> script;
    script.reserve(kScriptFileBytes);
    append_section(script, spark_run(frames_fitting(pass2_start, 13)), pass2_start, 100);
    append_section(script, lantern_release(frames_fitting(pass2_end - pass2_start, 700)), pass2_end, 200);
    append_section(script, lantern_swirl(frames_fitting(pass1_end - pass2_end, 1000)), pass1_end, 300);
    append_frame_marker(script);
    return script;
}

}  // namespace lanterns::tools
