// Feeds the fuzzer's bytes to the GIF reader as a GIF (its signature, then
// the bytes): the screen and image sizes, colour tables, LZW codes, control
// extensions and damage anywhere. Every frame is read and looked at.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/gif_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes = {'G', 'I', 'F', '8', '9', 'a'};
    bytes.insert(bytes.end(), data, data + size);
    (void)lanterns::tools::count_gif_images(bytes, 1000);
    lanterns::Result<lanterns::tools::GifReader> reader =
        lanterns::tools::GifReader::open(bytes, "fuzz");
    if (!reader) return 0;
    unsigned sum = 0;
    // A GIF's frames stop at the pass's end in use; a few hundred here.
    for (int frames = 0; frames < 300; ++frames) {
        const lanterns::Result<bool> next = reader->next_frame();
        if (!next || !*next) break;
        const lanterns::tools::PixelView frame = reader->frame();
        sum += frame.data[frame.stride_bytes * static_cast<size_t>(frame.height) - 1];
    }
    return static_cast<int>(sum & 0);
}
