/*
 * Joins a head made from the score with one separately made block per instrument. Both entry
 * points go through make_tune_part, so joining the parts by hand gives the same bytes.
 */
#include "player/tune/tune_from_score.h"

#include "player/tune/instruments.h"
#include "player/tune/score.h"
#include "player/tune/xm_writer.h"

namespace lanterns::player::tune {

size_t tune_part_count() {
    return 1 + instrument_names().size();
}

std::vector<uint8_t> make_tune_part(const std::string& score, size_t part) {
    // Instrument parts ignore the score, so a bad score fails only in part 0.
    if (part > 0) return write_xm_instrument(make_instrument(part - 1));
    Module module;
    const std::vector<std::string> names = instrument_names();
    read_score(score, names, module);
    return write_xm_head(module, names.size());
}

std::vector<uint8_t> make_tune_from_score(const std::string& score) {
    std::vector<uint8_t> bytes;
    for (size_t part = 0; part < tune_part_count(); ++part) {
        const std::vector<uint8_t> made = make_tune_part(score, part);
        bytes.insert(bytes.end(), made.begin(), made.end());
    }
    return bytes;
}

}  // namespace lanterns::player::tune
