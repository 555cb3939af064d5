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
#include <utility>
#include <vector>

#include "common/picture.h"
#include "tools/exact_math.h"
#include "tools/picture_mapping.h"
#include "tools/sample/sample_data.h"
#include "tools/sample/sample_scene.h"

namespace lanterns::tools {

std::vector<LinearRgb> render_sample_rows(int first_row, int row_count) {
    constexpr int kWidth = common::kPictureWidth;
    const MoorScene scene;
    std::vector<LinearRgb> pixels(static_cast<size_t>(kWidth) * row_count);
    for (int row = 0; row < row_count; ++row) {
        const int y = first_row + row;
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
            pixels[static_cast<size_t>(row) * kWidth + x] = sum;
        }
    }
    return pixels;
}

std::vector<uint8_t> sample_picture_from(std::vector<LinearRgb> rows) {
    const LinearImage image{common::kPictureWidth, common::kPictureHeight, std::move(rows)};
    return picture_file_bytes(map_to_palette(image, true));
}

std::vector<uint8_t> make_sample_picture() {
    return sample_picture_from(render_sample_rows(0, common::kPictureHeight));
}

}  // namespace lanterns::tools
