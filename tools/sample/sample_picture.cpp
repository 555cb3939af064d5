// The sample picture: a moor at dusk. A sky from deep indigo to a golden
// horizon, a crescent moon, stars and sky lanterns; far and near hills with a
// cottage; a path that winds into the distance between lantern posts whose
// light pools on the heather; a tarn that mirrors the sky; dark grass in front
// and a tree on the left and right edges, whose trunk hides the dark seam that
// the programs put at columns 0..4 where the picture wraps.
//
// It is drawn in linear light with 2x2 samples a pixel, from colours picked
// among the picture palette's own (blues, lavenders, golds, greens and
// browns), so that little has to be dithered.
#include <cstdint>
#include <vector>

#include "common/picture.h"
#include "tools/exact_math.h"
#include "tools/picture_mapping.h"
#include "tools/sample/sample_data.h"
#include "tools/sample/sample_scene.h"

namespace lanterns::tools {

std::vector<uint8_t> make_sample_picture() {
    constexpr int kWidth = common::kPictureWidth, kHeight = common::kPictureHeight;
    const MoorScene scene;
    LinearImage image{kWidth, kHeight,
                      std::vector<LinearRgb>(static_cast<size_t>(kWidth) * kHeight)};
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            LinearRgb sum;
            for (int sy = 0; sy < 2; ++sy) {
                for (int sx = 0; sx < 2; ++sx) {
                    const LinearRgb sample =
                        scene.colour_at(x + 0.25 + 0.5 * sx, y + 0.25 + 0.5 * sy);
                    sum =
                        LinearRgb{sum.r + sample.r / 4, sum.g + sample.g / 4, sum.b + sample.b / 4};
                }
            }
            image.pixels[static_cast<size_t>(y) * kWidth + x] = sum;
        }
    }
    return picture_file_bytes(map_to_palette(image, true));
}

}  // namespace lanterns::tools
