// The error of what the stroke window shows against what it should show, as
// the edges figure (edge_strength.h) weighs it, for the maker to steer by.
//
// The figure blurs both pictures with a Gaussian G of sigma 2 and compares
// the lengths of their gradients D. Two errors follow it:
//
// - outlines: E(s) = |m(s) - b m(t)|^2, where m is the gradient length
//   |D G .| at each pixel, s the shown window, t the input and b a scale
//   (the figure does not mind scale). It does not mind which side of an
//   edge is the bright one either, so an outline drawn in light on black
//   serves as well as the input's own shading. Its slope at s, taken with
//   the gradient's direction held (Gauss and Newton's way), is
//   G D' (n (m(s) - b m(t))), n the unit direction of s's gradient (of t's
//   where s has none).
// - shading: E(s) = |D G (s - t)|^2 + w |G (s - t)|^2, the gradients
//   themselves and a share of the blurred brightness, with the slope
//   G^2 (D'D + w) (s - t).
//
// Both are summed over the pixels the figure compares (3 pixels of border
// left out). The maker moves canvas pixels along the slope.
#pragma once

#include <vector>

#include "tools/stroke_window.h"

namespace lanterns::tools {

enum class Painting { outlines, shading };

class OutlineError {
  public:
    OutlineError(Painting painting, double scale);

    // An input frame as the error sees it: its levels on the shown
    // window's scale (row-major window pixels) and their gradients.
    struct Target {
        std::vector<float> levels, across, down, length;
    };
    Target target(const std::vector<float>& levels);

    // The error's slope at the shown window `shown` (row-major), one value
    // a window pixel.
    void slope(const Target& target, const std::vector<float>& shown, std::vector<float>& out);

    // What E grows by, per pixel and per squared level, when one canvas row
    // is raised by the same amount along a long run: the blur spreads a
    // canvas row over three rows of the window (3/8, 2/8, 3/8 of it).
    double run_curvature() const { return run_curvature_; }

  private:
    void gradients(const std::vector<float>& image, std::vector<float>& across,
                   std::vector<float>& down);

    Painting painting_;
    double scale_;
    double run_curvature_;
    std::vector<float> across_, down_, field_, blurred_, scratch_;
};

}  // namespace lanterns::tools
