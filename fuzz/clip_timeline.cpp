// Feeds the fuzzer's bytes to the frame timeline as a clip's frame times
// would come (from a container's timestamps, which outside bytes decide): a
// pass's start and length, then frames at the times the bytes give, then the
// frame of every refresh. Every refresh must get a frame of the window's size.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tools/clip_timeline.h"

namespace {

using namespace lanterns::tools;

double number_at(const uint8_t* data) {
    int32_t raw = 0;
    std::memcpy(&raw, data, sizeof raw);
    return raw / 1000.0;  // milliseconds, either way of zero
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6) return 0;
    const double from = std::fabs(number_at(data)) / 100;
    const int refreshes = 3 + data[4] % 200;
    ClipTimeline timeline(from, refreshes, data[5] % 2 ? Framing::fit : Framing::fill);
    double end = 0;
    for (size_t at = 6; at + 4 <= size; at += 4) {
        const double time = number_at(data + at);
        end = std::max(end, time);
        if (!timeline.wants(time)) break;
        WindowImage laid(kWindowPixels, static_cast<uint8_t>(at));
        timeline.add_laid_frame(time, std::move(laid));
    }
    const std::vector<const WindowImage*> frames = timeline.refresh_frames(size % 3 ? end : 0);
    if (!timeline.has_frames()) return 0;
    if (static_cast<int>(frames.size()) != refreshes) __builtin_trap();
    for (const WindowImage* frame : frames) {
        if (frame == nullptr || frame->size() != static_cast<size_t>(kWindowPixels))
            __builtin_trap();
    }
    return 0;
}
