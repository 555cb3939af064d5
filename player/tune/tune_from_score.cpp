#include "player/tune/tune_from_score.h"

#include "player/tune/instruments.h"
#include "player/tune/score.h"
#include "player/tune/xm_writer.h"

namespace lanterns::player::tune {

size_t tune_part_count() {
    return 1 + instrument_names().size();
}

std::vector<uint8_t> make_tune_part(const std::string& score, size_t part) {
    if (part > 0) return write_xm_instrument(make_instrument(part - 1));
    Module module;
    const std::vector<std::string> names = instrument_names();
    read_score(score, names, module);
    return write_xm_head(module, names.size());
}

size_t tune_part_voice_count(size_t part) {
    return part == 0 ? 1 : instrument_voice_count(part - 1);
}

std::vector<float> make_tune_part_voice(size_t part, size_t voice) {
    return make_instrument_voice(part - 1, voice);
}

std::vector<uint8_t> tune_part_from_voices(size_t part,
                                           const std::vector<std::vector<float>>& voices) {
    return write_xm_instrument(instrument_from_voices(part - 1, voices));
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
