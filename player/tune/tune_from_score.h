// The bundled tune from its score: the synthesised instruments and the
// score's notes, written as a module. The build runs it (make_tune), and so
// does the page, which makes the tune when it loads instead of carrying it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lanterns::player::tune {

// The module's bytes; throws (as read_score does) on a score it cannot read.
std::vector<uint8_t> make_tune_from_score(const std::string& score);

// The same bytes in parts that can be made at once and joined in order:
// part 0 the head (the score's patterns), part 1 + i instrument i.
size_t tune_part_count();
std::vector<uint8_t> make_tune_part(const std::string& score, size_t part);

}  // namespace lanterns::player::tune
