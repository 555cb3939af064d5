// How closely the glow a stroke script plays follows an input: the script is
// played as the program plays it (both passes over the same canvas, with the
// program's own walk, strokes, blur and decay), and each frame the window
// shows is compared with the input frame of the same instant by the
// correlation of their brightness. Pass 1's refreshes show the input's
// frames in turn; pass 2 replays the stretch from byte 986, so its frames are
// compared with the input frames that stretch was made from.
//
// The edges figure (edge_strength.h) compares the outlines instead, at
// moments every half second of the first 12 seconds of pass 1: what a
// person sees of the input's shapes and their motion.
#pragma once

#include <cstdint>
#include <span>

#include "tools/stroke_window.h"

namespace lanterns::tools {

struct GlowFollows {
    double mean_correlation = 0;
    int frames_compared = 0;  // frames whose input is not one flat brightness
    double edges_correlation = 0;
    int moments_compared = 0;  // moments whose input has an outline
    // Flashes: refreshes of pass 1 where the window's mean brightness moves
    // by more than kFlashLevels from the refresh before while the input's
    // moves by less than kStillInputMean; and the largest such move.
    int flashes = 0;
    double largest_jump = 0;
};

inline constexpr double kFlashLevels = 6;
inline constexpr double kStillInputMean = 2;

// The moments of the edges figure: every half second, from 0.5 s to 12 s.
inline constexpr double kEdgeMomentSeconds = 0.5;
inline constexpr int kEdgeMoments = 24;

// The refresh of pass 1 that shows moment m (1..kEdgeMoments).
int edge_moment_refresh(int moment);

// Pearson's correlation of two brightness images; 0 when the first is flat.
double brightness_correlation(const WindowImage& shown, const WindowImage& input);

// `frames` holds the input frame of each refresh of pass 1.
GlowFollows glow_follows(std::span<const uint8_t> script,
                         std::span<const WindowImage* const> frames);

}  // namespace lanterns::tools
