// Feeds the fuzzer's bytes to the data tools' readers of outside files. The
// first byte chooses:
//   0  a stroke script to check: a file of frame markers, 324104 bytes, with
//      the rest of the bytes written where the walks are most delicate (the
//      start of each pass, before the second pass's end, the file's end);
//   1  a PNG: the signature, then the rest of the bytes;
//   2  a JPEG: its start marker, then the rest of the bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "images/image_files.h"
#include "strokes/stroke_format.h"
#include "tools/script_check.h"

namespace {

using namespace lanterns::tools;
using lanterns::strokes::kScriptFileBytes;
using lanterns::strokes::kSecondPass;

void check_script_with(const uint8_t* data, size_t size) {
    std::vector<uint8_t> script(kScriptFileBytes, 0xFF);
    const uint32_t spots[] = {0, kSecondPass.start_offset - 8, kSecondPass.end_offset - 12,
                              kScriptFileBytes - 16};
    for (const uint32_t at : spots) {
        std::copy(data, data + std::min<size_t>(size, kScriptFileBytes - at), script.begin() + at);
    }
    // A last byte that changes the size as well.
    if (size % 2 == 1) script.push_back(data[0]);
    (void)describe(check_script(script), "fuzz");
}

void decode_with(const uint8_t* prefix, size_t prefix_size, const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(prefix, prefix + prefix_size);
    bytes.insert(bytes.end(), data, data + size);
    (void)lanterns::images::decode_rgb_image(bytes, "fuzz");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    static const uint8_t kJpeg[] = {0xFF, 0xD8, 0xFF};
    switch (data[0] % 3) {
        case 0:
            check_script_with(data + 1, size - 1);
            break;
        case 1:
            decode_with(kPng, sizeof kPng, data + 1, size - 1);
            break;
        default:
            decode_with(kJpeg, sizeof kJpeg, data + 1, size - 1);
            break;
    }
    return 0;
}
