/*
 * Builds the tiled picture and the path table, then plays the lens frames. Each frame draws both
 * lenses from the current origins, shows the window, and only then moves the origins on.
 */
#include "lenses/lens_scene.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "common/frame.h"
#include "common/picture.h"

namespace lanterns::lenses {

namespace {

constexpr int kDarkColumns = 5;
constexpr int kFirstDarkRow = 478;
constexpr uint32_t kTileRows = common::kPictureHeight;
constexpr uint32_t kTileWidth = common::kPictureWidth;
// The path index counts bytes, two to an entry: it wraps after 512 entries and moves three at a
// time.
constexpr uint16_t kPathIndexWrapBytes = 1024;
constexpr uint16_t kPathStepBytes = 6;

}  // namespace

void build_tiled_picture(const uint8_t* picture, uint8_t* tiled) {
    for (uint32_t row = 0; row < kTileRows; ++row) {
        uint8_t* tiled_row = tiled + row * kTiledWidth;
        std::memcpy(tiled_row, picture + row * kTileWidth, kTileWidth);
        // The dark parts go in before the row is doubled, so that both copies carry them.
        common::fill(tiled_row, 0, kDarkColumns);
        if (row >= kFirstDarkRow) common::fill(tiled_row, 0, kTileWidth);
        std::memcpy(tiled_row + kTileWidth, tiled_row, kTileWidth);
    }
    // The finished upper half is repeated below, so `tiled` needs room for 2 x kTileRows rows.
    std::memcpy(tiled + kTileRows * kTiledWidth, tiled, kTileRows * kTiledWidth);
}

PathTable build_path_table() {
    PathTable path{};
    for (size_t i = 0; i < path.size(); ++i) {
        const double angle = 2.0 * std::numbers::pi * static_cast<double>(i) / 512.0;
        path[i] = static_cast<uint16_t>(std::floor(200.0 + 200.0 * std::sin(angle)));
    }
    // The sine peaks here and the formula would give 400.
    path[128] = 399;
    return path;
}

void LensOrigins::advance(const PathTable& path) {
    left_column += 5;
    left_row -= 2;
    // The test is for exactly 0, so stepping by 2 needs an even row.
    if (left_row == 0) left_row = 480;
    if (left_column >= 640) left_column -= 640;

    right_column = path[path_index_bytes / 2];
    path_index_bytes += kPathStepBytes;
    // Keeps the remainder: 1020 + 6 becomes 2, so the next lap reads other entries.
    if (path_index_bytes >= kPathIndexWrapBytes) path_index_bytes -= kPathIndexWrapBytes;

    right_row -= 1;
    if (right_row == 0) right_row = 480;
}

LensScene::LensScene() : left_(kLeftLens), right_(kRightLens), path_(build_path_table()) {}

void LensScene::draw(const uint8_t* tiled, uint8_t* work_frame) const {
    left_.apply(tiled + origin_offset(origins_.left_column, origins_.left_row), work_frame);
    right_.apply(tiled + origin_offset(origins_.right_column, origins_.right_row), work_frame);
}

void LensScene::play(common::Host& host, const uint8_t* tiled, uint8_t* work_frame) {
    for (uint16_t frame = 0; frame < kLensFrames; ++frame) {
        draw(tiled, work_frame);
        common::show_window(host.machine(), common::frame_view(work_frame), kWindowStartOffset,
                            kWindowBytes);
        if (host.key_waiting()) host.end();
        advance();
    }
}

}  // namespace lanterns::lenses
