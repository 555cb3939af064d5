// A small GIF writer for the tests: screens, colour tables, graphic control
// extensions and images as the test lays them out, the images compressed
// with a plain LZW encoder (a dictionary of strings, a clear code when it is
// full), so that the reader's decoding meets the codes a real encoder makes.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace lanterns::tools::testing {

struct GifControl {
    int delay_hundredths = 0;
    int disposal = 0;
    int transparent = -1;  // the transparent index, -1 for none
};

struct GifImage {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<uint8_t> indices;      // width x height, in rows top to bottom
    std::vector<uint8_t> local_table;  // RGB triples; empty: the global table
    bool interlaced = false;
    std::optional<GifControl> control;  // none: no extension before it
};

// `global_table`: RGB triples (2, 4, ... 256 of them), empty for none.
std::vector<uint8_t> write_gif(int screen_width, int screen_height,
                               const std::vector<uint8_t>& global_table,
                               const std::vector<GifImage>& images);

}  // namespace lanterns::tools::testing
