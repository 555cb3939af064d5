// The lens scene: two globes side by side on a background of colour 64, each
// reading the tiled picture from its own moving origin through its lens
// table. The left origin slides diagonally at a constant speed; the right one
// climbs one row per frame while it swings from side to side on a sine path.
// A frame is the two tables, one window copy and a key check: no per-pixel
// arithmetic.
#pragma once

#include <array>
#include <cstdint>

#include "common/host.h"
#include "lenses/lens_table.h"

namespace lanterns::lenses {

// The tiled picture: the 640x480 picture two tiles across and two down, 960
// rows of 1280 bytes, so origins can wrap at 640 columns and 480 rows without
// a visible jump.
inline constexpr int kTiledRows = 960;
inline constexpr uint32_t kTiledPictureBytes = kTiledRows * kTiledWidth;  // 1228800
inline constexpr uint32_t kWorkFrameBlockBytes = 65536;
inline constexpr uint32_t kFileBufferBytes = 318500;

inline constexpr uint8_t kBackgroundColour = 64;
// Rows 43 to 157 of the work frame as a linear range of offsets: row 43 from
// column 71 through row 157 column 254. Both discs (rows 44..156) lie inside.
inline constexpr uint32_t kWindowStartOffset = 13831;
inline constexpr uint32_t kWindowBytes = 36664;
inline constexpr uint16_t kLensFrames = 777;

// Copies each picture row to both tiles of its tiled row, with columns 0..4
// and rows 478 and 479 dark (colour 0), then the top 480 tiled rows to the
// bottom 480. The dark strips repeat in every tile: a thin seam every 640
// columns and every 480 rows of the wrapped picture.
void build_tiled_picture(const uint8_t* picture, uint8_t* tiled);

// Column of the right origin, one entry per 1/512 turn:
// floor(200 + 200 sin(2 pi i / 512)), with the top entry 128 at 399 so that
// the values stay within 0..399.
using PathTable = std::array<uint16_t, 512>;
PathTable build_path_table();

struct LensOrigins {
    uint16_t left_column = 80;
    uint16_t left_row = 400;
    uint16_t right_column = 0;
    uint16_t right_row = 52;
    uint16_t path_index_bytes = 0;  // two bytes per path entry

    // The update after each frame: the left origin 5 columns right and 2 rows
    // up, the right origin to the next path column and 1 row up, rows
    // wrapping from 0 to 480 and columns from 640 to 0.
    void advance(const PathTable& path);
};

inline uint32_t origin_offset(uint16_t column, uint16_t row) {
    return uint32_t{row} * kTiledWidth + column;
}

class LensScene {
  public:
    // Builds both lens tables and the path table; the origins start where
    // the first frame reads.
    LensScene();

    // The 777 frames. A key waiting at a frame's check ends the program with
    // code 0 after that frame's window copy.
    void play(common::Host& host, const uint8_t* tiled, uint8_t* work_frame);

    // One frame's drawing, both lenses from the current origins.
    void draw(const uint8_t* tiled, uint8_t* work_frame) const;
    void advance() { origins_.advance(path_); }
    const LensOrigins& origins() const { return origins_; }

  private:
    LensTable left_;
    LensTable right_;
    PathTable path_;
    LensOrigins origins_;
};

}  // namespace lanterns::lenses
