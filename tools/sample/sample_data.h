// The sample data bundled with the show, made by our own generators: a
// picture of a moor at dusk with lanterns (LANTERNS.05H) and a stroke script
// of lanterns rising into the dark (LANTERNS.04H). Both are the same, byte
// for byte, on every run.
#pragma once

#include <cstdint>
#include <vector>

namespace lanterns::tools {

// The whole picture file, header included.
std::vector<uint8_t> make_sample_picture();

// The whole stroke script file.
std::vector<uint8_t> make_sample_script();

}  // namespace lanterns::tools
