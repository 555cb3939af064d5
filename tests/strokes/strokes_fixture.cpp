/*
 * Builds stroke scripts byte by byte and plays them through the strokes program on a fresh
 * machine. Single items are encoded and joined, then laid into three stretches split at the
 * offsets where the passes start and end. A run writes the finished bytes to a temporary folder,
 * plays them, and gathers the frames and the machine's final state for comparison.
 */
#include "strokes_fixture.h"

#include <filesystem>
#include <stdexcept>

#include "machine/timing.h"
#include "strokes/strokes.h"
#include "support/test_support.h"

namespace lanterns::strokes::testing {

Bytes record_bytes(const StrokeRecord& record) {
    Bytes bytes;
    append_record(bytes, record);
    return bytes;
}

Bytes marker_bytes() {
    Bytes bytes;
    append_frame_marker(bytes);
    return bytes;
}

Bytes concat(const std::vector<Bytes>& items) {
    Bytes joined;
    for (const Bytes& item : items) joined.insert(joined.end(), item.begin(), item.end());
    return joined;
}

namespace {

void place_stretch(Bytes& file, uint32_t start, uint32_t end, const Bytes& items) {
    // The size test comes first because the subtraction is unsigned and would wrap for items that
    // are too long. With a 2-byte marker in the stretch from 0 to 986, 984 bytes remain, which is
    // 123 strokes of 8 bytes.
    if (items.size() > end - start || (end - start - items.size()) % kRecordBytes != 0) {
        throw std::invalid_argument("stretch items leave no whole number of padding strokes");
    }
    std::copy(items.begin(), items.end(), file.begin() + start);
    const Bytes padding = record_bytes({.offset = 0, .count = 1, .fraction_limit = 1});
    for (uint32_t at = start + static_cast<uint32_t>(items.size()); at < end; at += kRecordBytes) {
        std::copy(padding.begin(), padding.end(), file.begin() + at);
    }
}

}  // namespace

Bytes script_file(const Bytes& head, const Bytes& second_pass, const Bytes& tail) {
    // The 0xFF fill survives only past the first pass's end offset, since the three stretches
    // cover all the bytes before it.
    Bytes file(kScriptFileBytes, 0xFF);
    place_stretch(file, kFirstPass.start_offset, kSecondPass.start_offset, head);
    place_stretch(file, kSecondPass.start_offset, kSecondPass.end_offset, second_pass);
    place_stretch(file, kSecondPass.end_offset, kFirstPass.end_offset, tail);
    return file;
}

Bytes plain_script_file() {
    return script_file(marker_bytes(), marker_bytes(), marker_bytes());
}

ProgramRun run_strokes_with(const RunOptions& options) {
    lanterns::testing::TempDir folder;
    if (options.file != nullptr) {
        const std::filesystem::path path = folder.write(kScriptFileName, *options.file);
        if (options.read_only) {
            std::filesystem::permissions(path, std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::remove);
        }
    }
    // Declared before the machine because the print callback keeps a pointer to run.printed, which
    // must outlive the machine.
    ProgramRun run;
    machine::MachineSettings settings =
        lanterns::testing::program_settings(folder.path(), &run.printed);
    settings.key_press_ticks = options.key_press_ticks;
    settings.memory_pool_bytes = options.memory_pool_bytes;
    machine::Machine machine(settings);
    lanterns::testing::RecordingSink sink;
    machine.attach_sink(&sink);
    run.exit_code = run_strokes(machine);
    machine.finish();
    run.frames = sink.images;
    run.mode = machine.vga().mode();
    run.top_text_row = lanterns::testing::text_row(machine.vga(), 0);
    run.dac6 = machine.vga().dac6();
    run.keys_waiting = machine.keys_waiting();
    return run;
}

uint64_t refresh_start(uint64_t k) {
    return machine::refresh_start_ticks(k);
}

}  // namespace lanterns::strokes::testing
