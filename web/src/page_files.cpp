// What the page asks before it takes a person's file or a URL parameter, so
// that each fact stays where the runner, the programs and the player hold
// it: whether a file's first bytes may be a module and whether the player
// plays it, and whether the runner takes a command line. (The data files'
// sizes are among the facts, page_facts.cpp.)
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "player/music_source.h"
#include "run/play_options.h"

namespace {

// The answer of the last call that returns text, kept for the page to read.
std::string& answer() {
    static std::string text;
    return text;
}

}  // namespace

extern "C" {

// Whether a file of `file_bytes` whose first bytes (facts.moduleHeaderBytes
// of them, or fewer) are these may be a module.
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
