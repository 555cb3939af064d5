// What the page asks before it takes a person's file or a URL parameter, so
// that each fact stays where the runner, the programs and the player hold
// it: the size of each data file, whether a file's first bytes may be a
// module and whether the player plays it, and whether the runner takes a
// command line.
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/picture.h"
#include "player/music_source.h"
#include "run/play_options.h"
#include "strokes/stroke_format.h"

namespace {

// The answer of the last call that returns text, kept for the page to read.
std::string& answer() {
    static std::string text;
    return text;
}

}  // namespace

extern "C" {

// The exact size of the data file `name` (its 8.3 name in capitals), or 0
// for a name that is none of them.
EMSCRIPTEN_KEEPALIVE int lanterns_data_file_bytes(const char* name) {
    const std::string_view wanted(name);
    if (wanted == lanterns::common::kPictureFileName) return lanterns::common::kPictureFileBytes;
    if (wanted == lanterns::strokes::kScriptFileName) return lanterns::strokes::kScriptFileBytes;
    return 0;
}

// How many first bytes of a file lanterns_may_be_module wants to see.
EMSCRIPTEN_KEEPALIVE int lanterns_module_header_bytes() {
    return static_cast<int>(lanterns::player::module_header_bytes());
}

EMSCRIPTEN_KEEPALIVE int lanterns_may_be_module(const uint8_t* first_bytes, int size,
                                                double file_bytes) {
    return lanterns::player::may_be_module({first_bytes, static_cast<size_t>(size)},
                                           static_cast<uint64_t>(file_bytes))
               ? 1
               : 0;
}

// Empty when the player plays the module in `bytes`; else one line, "NAME:
// not a module the player can play (why)".
EMSCRIPTEN_KEEPALIVE const char* lanterns_module_problem(const uint8_t* bytes, int size,
                                                         const char* name) {
    auto source = lanterns::player::MusicSource::open({bytes, bytes + size}, name);
    answer() = source ? std::string() : source.error();
    return answer().c_str();
}

// Empty when the runner takes `words` (`count` of them: the command and its
// options, as `lanterns` would get them); else the runner's line for what is
// wrong.
EMSCRIPTEN_KEEPALIVE const char* lanterns_words_problem(int count, const char* const* words) {
    const std::vector<std::string> list(words, words + std::max(count, 0));
    if (list.empty()) {
        answer() = "no command";
    } else {
        answer() =
            lanterns::run::parse_play_options(list[0], {list.begin() + 1, list.end()}).error();
    }
    return answer().c_str();
}

}  // extern "C"
