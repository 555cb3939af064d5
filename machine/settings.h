// How a machine is built. Every field's default is a sane PC of the show.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "machine/latched_image.h"

namespace lanterns::machine {

// The extended memory a PC of the show has: 16 MiB.
inline constexpr uint64_t kDefaultMemoryPoolBytes = uint64_t{16} << 20;

struct MachineSettings {
    // The host folder that is DOS's current directory.
    std::filesystem::path current_directory = ".";
    // A second folder where an open looks for a name that the current
    // directory lacks (the runner's bundled sample data); empty: none.
    std::filesystem::path fallback_directory;
    // Extended memory that programs may allocate blocks from.
    uint64_t memory_pool_bytes = kDefaultMemoryPoolBytes;
    // How far past a 16-byte boundary each block of it starts (0..15): an
    // extender may hand out a block at any address, which is why the
    // programs round a block's start up to a multiple of 4.
    uint32_t memory_block_offset_bytes = 0;
    // Speed of a bare counting loop: 2 ticks a count makes 600000 counts 47.7 ms.
    uint64_t ticks_per_busy_count = 2;
    // Time that a call of a resident program's command entry takes.
    uint64_t ticks_per_far_call = 2000;
    // The mode the machine is in before the first program runs.
    VideoMode start_mode = VideoMode::text80x25;
    // Scripted key presses: each enters the keyboard buffer at its tick
    // (0 means a key is waiting at the start).
    std::vector<uint64_t> key_press_ticks;
    // Where DOS print also goes on the host; empty means standard error.
    std::function<void(std::string_view)> on_print;
};

}  // namespace lanterns::machine
