// The moor at dusk of the sample picture, as a function from a position in
// the 640x480 picture to a colour in linear light.
#pragma once

#include <vector>

#include "tools/colour.h"

namespace lanterns::tools {

class MoorScene {
  public:
    MoorScene();
    LinearRgb colour_at(double x, double y) const;

  private:
    struct Lantern {
        double x, y, size;
    };
    struct Post {
        double ground_x, depth;  // on the ground plane
    };

    LinearRgb sky(double x, double y) const;
    // The moon, the stars and the sky lanterns over the sky's colour.
    LinearRgb with_sky_lights(double x, double y, const LinearRgb& sky_colour) const;
    LinearRgb land(double x, double y) const;
    LinearRgb ground(double x, double y) const;
    LinearRgb posts_in_front(double x, double y, const LinearRgb& behind) const;
    bool in_tree(double x, double y) const;
    bool in_grass(double x, double y) const;
    double far_ridge(double x) const;
    double near_ridge(double x) const;
    bool in_cottage(double x, double y, bool& window) const;

    std::vector<Lantern> sky_lanterns_;
    std::vector<Post> posts_;
};

}  // namespace lanterns::tools
