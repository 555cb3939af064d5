// Feeds the fuzzer's bytes to the clip reader as a file (its reader chosen
// by the content alone, from the allowed list) and its first frames to the
// window, and to the reading of image sequences' names. The first byte
// chooses:
//   0  the rest is a file's content, which is decoded until three frames are
//      kept; what is not a video, GIF or image is one line;
//   1  the rest is two names split at its first NUL, an image sequence's
//      pattern and a file: whether the first is a pattern, and which file of
//      it the second names.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "clips/clip_decoder.h"

namespace {

using namespace lanterns;

// One file for every input of this process, written over each time and
// removed at the end.
struct InputFile {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("lanterns-fuzz-clip-" + std::to_string(std::random_device{}()));
    ~InputFile() {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
};

const std::string& input_path() {
    static const InputFile file;
    static const std::string path = file.path.string();
    return path;
}

void decode_content(const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(input_path().c_str(), "wb");
    if (file == nullptr) return;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    int kept = 0;
    const clips::FrameSink sink{[&kept](double) { return kept < 3; },
                                [](const tools::PixelView& frame) {
                                    return tools::lay_into_window(frame, tools::Framing::fit);
                                },
                                [&kept](double, tools::WindowImage image) {
                                    if (image.size() != static_cast<size_t>(tools::kWindowPixels))
                                        __builtin_trap();
                                    ++kept;
                                }};
    (void)clips::decode_clip(input_path(), 0, sink, clips::DecodeThreads{1, -1});
}

void read_names(const uint8_t* data, size_t size) {
    const std::string words(reinterpret_cast<const char*>(data), size);
    const size_t split = words.find('\0');
    const std::string pattern = words.substr(0, split);
    const std::string file = split == std::string::npos ? std::string() : words.substr(split + 1);
    if (clips::is_sequence_pattern(pattern)) (void)clips::sequence_file_like(pattern, file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    if (data[0] % 2 == 0) {
        decode_content(data + 1, size - 1);
    } else {
        read_names(data + 1, size - 1);
    }
    return 0;
}
