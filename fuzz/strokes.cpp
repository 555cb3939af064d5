// Plays a stroke script made from the fuzzer's bytes through both passes and
// the ending, with the program's own code.
//
// The script starts as one-pixel strokes repeated over the whole file; they
// hold no FFh byte, so they never make a frame marker, and read out of step
// they are still strokes of at most 256 pixels. The fuzzer's bytes are then
// written where the walk is most delicate: at the start of each pass, just
// before the second pass's end offset and at the end of the file. The frame
// steps therefore come only from markers in the fuzzer's bytes and the 20 of
// the ending, which keeps every input quick to play.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "common/program.h"
#include "machine/machine.h"
#include "strokes/strokes.h"

namespace {

using namespace lanterns;

constexpr std::array<uint8_t, strokes::kRecordBytes> kFillerStroke = {0x10, 0x20, 0x01, 0x03,
                                                                      0x05, 0x07, 0x40, 0x01};

void build_script(uint8_t* script, const uint8_t* data, size_t size) {
    for (uint32_t at = 0; at + kFillerStroke.size() <= strokes::kScriptBufferBytes;
         at += kFillerStroke.size()) {
        std::copy(kFillerStroke.begin(), kFillerStroke.end(), script + at);
    }
    const auto length =
        static_cast<uint32_t>(std::min<size_t>(size, strokes::kSecondPass.start_offset));
    const uint32_t places[] = {strokes::kFirstPass.start_offset, strokes::kSecondPass.start_offset,
                               strokes::kSecondPass.end_offset - length,
                               strokes::kScriptFileBytes - length};
    for (const uint32_t place : places) std::copy(data, data + length, script + place);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    machine::MachineSettings settings;
    settings.start_mode = machine::VideoMode::graphics320x200;
    machine::Machine machine(settings);
    const int exit_code = common::run_program(machine, [&](common::Host& host) {
        strokes::StrokesRun run(host);
        build_script(run.script_buffer().data(), data, size);
        run.play();
    });
    if (exit_code != 0) __builtin_trap();
    return 0;
}
