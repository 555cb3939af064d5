// Feeds the fuzzer's bytes to the runner's option parser as the words of a
// command line. The first byte chooses `run` or `show`; the rest are words
// separated by 0 bytes. A word whose first byte is C0h or more starts with a
// word of the parser's own (an option, a program, a value) chosen by that
// byte, followed by the word's other bytes, so that inputs reach every option
// without the fuzzer having to spell it.
//
// What must hold, beyond not crashing: a command line is either refused with
// a line saying why or accepted with nothing to say, and what is accepted is
// what the parser promises the runner.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "machine/timing.h"
#include "run/play_options.h"
#include "run/program_table.h"

namespace {

using namespace lanterns;

const char* const kWords[] = {
    "--data",
    "--frames",
    "--digests",
    "--record",
    "--lossless",
    "--fps",
    "--size",
    "--from",
    "--to",
    "--key-at",
    "--memory",
    "--no-player",
    "--music",
    "--mute",
    "--headless",
    "--fullscreen",
    "--pace",
    "--scale",
    "--screenshot-at",
    "--help",
    "-h",
    "opening",
    "lenses",
    "vectors",
    "strokes",
    "closing",
    "show",
    "display",
    "sharp",
    "integer",
    "=",
    "0",
    "1.5",
    "1e6",
    "4294967296",
    "60",
    "30000/1001",
    "70.086",
    "1600x1200",
    "x.mp4",
    "x.mkv",
};

std::vector<std::string> words_of(const uint8_t* data, size_t size) {
    std::vector<std::string> words;
    std::string word;
    for (size_t i = 0; i <= size; ++i) {
        if (i < size && data[i] != 0) {
            word.push_back(static_cast<char>(data[i]));
            continue;
        }
        const auto first = static_cast<unsigned char>(word.empty() ? 0 : word[0]);
        if (first >= 0xC0) word = kWords[(first - 0xC0) % std::size(kWords)] + word.substr(1);
        words.push_back(word);
        word.clear();
    }
    return words;
}

void require(bool holds) {
    if (!holds) std::abort();
}

void check_accepted(const std::string& command, const run::PlayOptions& options) {
    if (options.help) return;
    require(options.whole_show == (command == "show"));
    require(options.whole_show ? options.program.empty()
                               : run::find_program(options.program) != nullptr);
    for (const run::Program* program : run::programs_to_play(options)) require(program != nullptr);
    require(options.memory_bytes <= (uint64_t{1} << 32));
    const uint64_t most_ticks = 1'000'000 * machine::kDotClockHz;
    for (const uint64_t ticks : options.key_press_ticks) require(ticks <= most_ticks);
    require(!options.lossless || options.record_path);
    require(!(options.no_player && options.music_file));
    const present::ClipRange& clip = options.media.clip;
    require(!clip.to_ticks || *clip.to_ticks > clip.from_ticks);
    require(!options.media.fps_given || options.record_path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string command = data[0] % 2 == 0 ? "run" : "show";
    const Result<run::PlayOptions> parsed = run::parse_play_options(
        command, size > 1 ? words_of(data + 1, size - 1) : std::vector<std::string>{});
    if (parsed) {
        require(parsed.error().empty());
        check_accepted(command, *parsed);
    } else {
        require(!parsed.error().empty());
    }
    return 0;
}
