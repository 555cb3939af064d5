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
#include <string>

#include "base/invariant.h"
#include "strokes/stroke_format.h"
#include "tools/exact_math.h"
#include "tools/sample/procedural.h"
#include "tools/sample/sample_data.h"

namespace lanterns::tools {

namespace {

using strokes::kRecordBytes;
using strokes::StrokeRecord;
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

uint16_t canvas_offset(int row, int column) {
    return static_cast<uint16_t>(row * strokes::kCanvasRowBytes + column);
}

int clamp_colour(double value) {
    return std::clamp(static_cast<int>(std::lround(value)), 1, 255);
}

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

// A lantern: the solid rows of an upright oval, hottest at the bottom where
// its flame is. Rising one row a frame, as fast as the glow drifts, it keeps
// its glow around it as a round halo.
void add_lantern(Frame& frame, double x, int y, double size, double brightness) {
    const int rows = std::clamp(static_cast<int>(std::lround(1.2 * size)), 2, 5);
    for (int j = 0; j < rows; ++j) {
        const double t = 2 * (j + 0.5) / rows - 1;  // -1 top .. 1 bottom
        const double half_width = 0.5 + 0.62 * size * std::sqrt(1 - 0.7 * t * t);
        const int first = static_cast<int>(std::lround(x - half_width));
        const int last = static_cast<int>(std::lround(x + half_width));
        add_run(frame, y - rows / 2 + j, first, last, clamp_colour(brightness * (1 + 0.15 * t)));
    }
}

// A flame on the ground: a wide dim base, a body and a flickering tongue.
void add_flame(Frame& frame, double x, double strength, int frame_number, int seed) {
    if (strength <= 0) return;
    const double flicker = hash_unit(frame_number, seed, 71);
    const int wander =
        static_cast<int>(std::lround(2.4 * (hash_unit(frame_number, seed, 72) - 0.5)));
    const int middle = static_cast<int>(std::lround(x));
    const int base = 2 + static_cast<int>(std::lround(3 * strength));
    add_run(frame, kGround, middle - base, middle + base,
            clamp_colour(strength * (50 + 30 * flicker)));
    add_run(frame, kGround - 1, middle - base + 2, middle + base - 2,
            clamp_colour(strength * (90 + 50 * flicker)));
    add_run(frame, kGround - 3, middle + wander - 1, middle + wander + 1,
            clamp_colour(strength * (120 + 100 * flicker)));
}

int frames_fitting(uint32_t bytes, int wanted) {
    // A section of F frames and S strokes has 2F + 8S bytes.
    int frames = wanted;
    while ((bytes - 2 * frames) % kRecordBytes != 0) ++frames;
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
    double x;             // start column
    double sway, period;  // sideways swing: amplitude in columns, frames a swing
    double phase;
};

SceneFrames lantern_release(int frames) {
    SceneFrames scene;
    const double flames[3] = {100, 157, 214};
    std::vector<Flight> flights;
    for (int start = 40, n = 0; start < frames - 230;
         start += 21 + static_cast<int>(hash3(n, 0, 81) % 9), ++n) {
        const int from = static_cast<int>(hash3(n, 1, 81) % 3);
        flights.push_back(Flight{start, flames[from], 3 + 6 * hash_unit(n, 3, 81),
                                 110 + 90 * hash_unit(n, 4, 81), 2 * kPi * hash_unit(n, 5, 81)});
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
            const int y = kGround - 7 - age;
            const double climbed = static_cast<double>(age) / (kGround - 7 - kTop);
            if (climbed > 0.92) continue;
            const double swing =
                flight.sway * exact_sin(2 * kPi * age / flight.period + flight.phase);
            const double x = flight.x + swing * smoothstep(0, 0.25, climbed);
            const double brightness = 130 * (1 - climbed) + 10;
            add_lantern(frame, x, y, 4 - 2.2 * climbed, brightness);
            if (climbed < 0.5) hotspots.push_back({x, y - 3.0});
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
        double angle;
    };
    std::vector<Swirler> swirlers;
    for (int start = 30, n = 0; start < frames - 220;
         start += 18 + static_cast<int>(hash3(n, 0, 91) % 8), ++n) {
        // Golden-angle steps spread them all round the funnel.
        swirlers.push_back(Swirler{start, 2.39996 * n + 0.4 * hash_unit(n, 1, 91)});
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
            const int y = kGround - 8 - age;
            const double climbed = static_cast<double>(age) / (kGround - 8 - kTop);
            if (climbed > 0.93) continue;
            // Round a funnel that widens as it rises, never faster sideways
            // than the glow can follow.
            const double radius = 6 + 74 * climbed;
            const double angle = swirler.angle + age / (radius + 14);
            const double x = kMiddle + radius * exact_cos(angle);
            const double nearness = (1 + exact_sin(angle)) / 2;  // 1 in front, 0 behind
            const double brightness = (30 + 110 * nearness) * (1 - 0.7 * climbed) + 8;
            add_lantern(frame, x, y, 1.6 + 2.2 * nearness * (1 - 0.5 * climbed), brightness);
            if (nearness > 0.6 && climbed < 0.6) hotspots.push_back({x, y - 2.0});
        }
        scene.frames.push_back(frame);
        scene.hotspots.push_back(hotspots);
    }
    return scene;
}

int count_strokes(const SceneFrames& scene) {
    int strokes = 0;
    for (const Frame& frame : scene.frames) strokes += static_cast<int>(frame.size());
    return strokes;
}

// Fills the section's stroke budget: sparks over the frame's hotspots, at
// most `kMostSparks` a frame, then strokes without effect; returns how many
// of those there were.
int fill_budget(SceneFrames& scene, uint32_t bytes, int seed) {
    constexpr int kMostSparks = 4;
    const int frames = static_cast<int>(scene.frames.size());
    const int budget = static_cast<int>((bytes - 2 * frames) / kRecordBytes);
    const int strokes = count_strokes(scene);
    // The scene's strokes fit in its section.
    LANTERNS_ASSERT(strokes <= budget);
    int room = 0;
    for (const auto& spots : scene.hotspots) room += spots.empty() ? 0 : kMostSparks;
    // A spark is two strokes.
    const int sparks = std::min((budget - strokes) / 2, room);
    // Spread the sparks evenly over the frames that have hotspots.
    int given = 0, seen = 0;
    for (int f = 0; f < frames; ++f) {
        const auto& spots = scene.hotspots[f];
        if (spots.empty()) continue;
        seen += kMostSparks;
        const int due = static_cast<int>(static_cast<long long>(sparks) * seen / std::max(room, 1));
        for (; given < due; ++given) {
            const Hotspot& spot = spots[hash3(f, given, seed) % spots.size()];
            const int x =
                static_cast<int>(std::lround(spot.x + 8 * (hash_unit(f, given, seed + 1) - 0.5)));
            const int y = static_cast<int>(std::lround(spot.y - 6 * hash_unit(f, given, seed + 2)));
            // Two by two pixels: a single pixel would blur into a hollow ring.
            const int colour = clamp_colour(120 + 100 * hash_unit(f, given, seed + 3));
            add_run(scene.frames[f], y, x, x + 1, colour);
            add_run(scene.frames[f], y + 1, x, x + 1, colour);
        }
    }
    // Strokes that the blur never reads, spread over the section.
    const int padding = budget - count_strokes(scene);
    StrokeRecord nothing;  // one pixel of colour 0 at row 0, column 0
    nothing.count = 1;
    for (int k = 0; k < padding; ++k) {
        scene.frames[static_cast<size_t>(static_cast<long long>(k) * frames / padding)].push_back(
            nothing);
    }
    return padding;
}

void append_section(std::vector<uint8_t>& script, SceneFrames scene, uint32_t end, int seed) {
    const uint32_t bytes = end - static_cast<uint32_t>(script.size());
    fill_budget(scene, bytes, seed);
    for (const Frame& frame : scene.frames) {
        for (const StrokeRecord& stroke : frame) strokes::append_record(script, stroke);
        strokes::append_frame_marker(script);
    }
    LANTERNS_ASSERT(script.size() == end);  // the section ends where it should
}

}  // namespace

std::vector<uint8_t> make_sample_script() {
    const uint32_t pass2_start = strokes::kSecondPass.start_offset,
                   pass2_end = strokes::kSecondPass.end_offset,
                   pass1_end = strokes::kFirstPass.end_offset;
    std::vector<uint8_t> script;
    script.reserve(strokes::kScriptFileBytes);
    append_section(script, spark_run(frames_fitting(pass2_start, 13)), pass2_start, 100);
    append_section(script, lantern_release(frames_fitting(pass2_end - pass2_start, 700)), pass2_end,
                   200);
    append_section(script, lantern_swirl(frames_fitting(pass1_end - pass2_end, 900)), pass1_end,
                   300);
    strokes::append_frame_marker(script);
    return script;
}

}  // namespace lanterns::tools
