// The vertex path tables: the screen position of each of the 58 scene
// vertices in each of the 200 frames of a scene, so that the scenes do no
// geometry while they play.
//
// The block is 58 paths packed without gaps, vertex 0 first; a path is 200
// x words (frame 0 first) followed by 200 y words. The values follow from four
// rigid objects turned by angles that grow linearly with the frame, seen
// through one perspective camera centred on the screen; they are computed
// here from that rule once, before the scenes start.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace lanterns::vectors {

inline constexpr int kVertexCount = 58;
inline constexpr int kSceneFrames = 200;
inline constexpr int kPathWords = 2 * kSceneFrames;                 // 400 words per vertex
inline constexpr int kVertexPathWords = kVertexCount * kPathWords;  // 23200

// Vertex numbers of the objects.
inline constexpr int kOuterCubeFirst = 0;
inline constexpr int kMiddleCubeFirst = 8;
inline constexpr int kInnerCubeFirst = 16;
inline constexpr int kHouseFirst = 24;

struct ScreenPoint {
    uint16_t x = 0;
    uint16_t y = 0;
    bool operator==(const ScreenPoint&) const = default;
};

// The projected position before rounding, in screen coordinates.
struct ExactPoint {
    double x = 0;
    double y = 0;
};

// Where vertex `vertex` falls on the screen in frame `frame`, unrounded.
ExactPoint project_vertex(int vertex, int frame);

// Rounds to the nearest whole number; a value halfway between two goes toward
// zero, which after adding the screen centre is toward the centre.
int round_toward_centre(double value);

class VertexPaths {
  public:
    // Computes all 23200 words from the rule.
    VertexPaths();

    ScreenPoint position(int vertex, int frame) const {
        const int path = kPathWords * vertex;
        return {words_[path + frame], words_[path + kSceneFrames + frame]};
    }
    // The block as the scenes index it: x of vertex k at frame f is word
    // 400k + f, y is word 400k + 200 + f.
    const std::vector<uint16_t>& words() const { return words_; }

  private:
    std::vector<uint16_t> words_;
};

}  // namespace lanterns::vectors
