// The sample data bundled with the show, made by our own generators: a
// picture of a moor at dusk with lanterns (LANTERNS.05H) and a stroke script
// of lanterns rising into the dark (LANTERNS.04H). Both are the same, byte
// for byte, on every run.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/colour.h"

namespace lanterns::tools {

// The whole picture file, header included.
std::vector<uint8_t> make_sample_picture();

// The same in parts that can be made at once: rows [first_row, first_row +
// row_count) of the scene in linear light, and the picture file from all of
// them in order. make_sample_picture() is the two in one.
std::vector<LinearRgb> render_sample_rows(int first_row, int row_count);
std::vector<uint8_t> sample_picture_from(std::vector<LinearRgb> rows);

// The whole stroke script file.
std::vector<uint8_t> make_sample_script();

}  // namespace lanterns::tools
