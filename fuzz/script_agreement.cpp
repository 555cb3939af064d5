// Holds that `lanterns script check` and the program `strokes` agree on every
// script: for the pass the first four bytes give (start and end offsets, 16
// bits each, little-endian) and for the program's two passes, over the rest of
// the bytes, the checker's walk and the program's play stop at the same offset
// for the same reason, see the same frame markers and strokes, and a script
// whose strokes the checker finds all outside the blur's reach leaves that
// part of the canvas untouched when the program draws it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "strokes/frame_step.h"
#include "strokes/stroke_script.h"
#include "tools/script_check.h"

namespace {

using namespace lanterns;

struct Played {
    strokes::PassStop stop;
    uint32_t frame_steps = 0;
};

Played play(std::span<const uint8_t> script, strokes::ScriptPass pass,
            std::vector<uint8_t>& canvas) {
    Played played;
    played.stop = strokes::play_script_pass(script, pass,
                                            strokes::Canvas(canvas.data(), strokes::kCanvasBytes),
                                            [&] { ++played.frame_steps; });
    return played;
}

bool in_blur_reach(uint32_t offset) {
    const int row = static_cast<int>(offset / strokes::kCanvasRowBytes);
    const int column = static_cast<int>(offset % strokes::kCanvasRowBytes);
    return row >= strokes::kBlurFirstRow - 1 && row <= strokes::kBlurLastRow + 1 &&
           column >= strokes::kBlurFirstColumn - 1 && column <= strokes::kBlurLastColumn + 1;
}

void agree(std::span<const uint8_t> script, strokes::ScriptPass pass) {
    const tools::PassWalk walk = tools::walk_pass(script, pass);
    // Two canvases of different fills: a byte the program writes differs from
    // its fill in at least one of them.
    std::vector<uint8_t> zeros(strokes::kCanvasBytes, 0), ones(strokes::kCanvasBytes, 1);
    const Played played = play(script, pass, zeros);
    if (!(play(script, pass, ones).stop == played.stop)) __builtin_trap();

    if (!(walk.stop == played.stop)) __builtin_trap();
    if (walk.frames < 0 || static_cast<uint32_t>(walk.frames) != played.frame_steps)
        __builtin_trap();
    // The items walked lie end to end from the start to the stop.
    const uint64_t walked = played.stop.position - pass.start_offset;
    if (played.stop.position < pass.start_offset ||
        walked != uint64_t{strokes::kMarkerBytes} * played.frame_steps +
                      uint64_t{strokes::kRecordBytes} * static_cast<uint32_t>(walk.strokes))
        __builtin_trap();
    if (walk.stop.ending == strokes::PassEnding::overran && walked != 0) {
        const uint32_t size =
            walk.last_item_is_stroke ? strokes::kRecordBytes : strokes::kMarkerBytes;
        if (walk.last_item + size != played.stop.position) __builtin_trap();
    }
    if (walk.leaving_canvas == 0 && walk.out_of_reach == walk.strokes) {
        for (uint32_t offset = 0; offset < strokes::kCanvasBytes; ++offset) {
            if (in_blur_reach(offset) && (zeros[offset] != 0 || ones[offset] != 1))
                __builtin_trap();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const strokes::ScriptPass chosen{static_cast<uint32_t>(data[0] | (data[1] << 8)),
                                     static_cast<uint32_t>(data[2] | (data[3] << 8))};
    const std::span<const uint8_t> script(data + 4, size - 4);
    agree(script, chosen);
    for (const strokes::ScriptPass pass : strokes::kPasses) agree(script, pass);
    return 0;
}
