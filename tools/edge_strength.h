// Where a window image has its outlines, and how closely two images share
// them: the "edges follow" figure. Each image is blurred with a Gaussian of
// sigma 2 pixels (its edges held beyond the window), its gradient taken by
// central differences, and the magnitudes of the two compared by Pearson's
// correlation, 3 pixels of border left out. A flat glow of the right
// brightness scores nothing here; the outlines of what the input shows, in
// the right places, score.
#pragma once

#include <vector>

#include "tools/stroke_window.h"

namespace lanterns::tools {

// Pixels of the border that the comparison leaves out on each side.
inline constexpr int kEdgeBorder = 3;

// A window image blurred with the measure's Gaussian (sigma 2 pixels), row
// by row and then column by column.
std::vector<double> measure_blur(const std::vector<double>& image);

// The gradient magnitude of the blurred image at each pixel of the window
// (0 on the border left out).
std::vector<double> edge_strength(const WindowImage& image);

// Pearson's correlation of two edge-strength images over the pixels inside
// the border; 0 when the first is flat, and also when the second is (which
// callers check with has_edges()).
double edge_correlation(const std::vector<double>& shown, const std::vector<double>& input);

// Whether an edge-strength image has any outline at all.
bool has_edges(const std::vector<double>& strength);

}  // namespace lanterns::tools
