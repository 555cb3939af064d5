// What the tests of `vectors` share: a machine in mode 13h on a temporary
// folder with a host for it, and a frame buffer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/host.h"
#include "machine/machine.h"
#include "machine/timing.h"
#include "support/test_support.h"

namespace lanterns::vectors::testing {

struct HostedMachine {
    explicit HostedMachine(std::vector<uint64_t> key_press_ticks = {})
        : machine(settings(dir, printed, std::move(key_press_ticks))), host(machine) {}

    lanterns::testing::TempDir dir;
    std::string printed;
    machine::Machine machine;
    common::Host host;

  private:
    static machine::MachineSettings settings(const lanterns::testing::TempDir& folder,
                                             std::string& printed, std::vector<uint64_t> keys) {
        machine::MachineSettings s = lanterns::testing::program_settings(folder.path(), &printed);
        s.key_press_ticks = std::move(keys);
        return s;
    }
};

constexpr uint64_t refresh_ticks(uint64_t k) {
    return machine::refresh_start_ticks(k);
}

inline uint32_t offset_of(int x, int y) {
    return static_cast<uint32_t>(y * 320 + x);
}

}  // namespace lanterns::vectors::testing

namespace lanterns::vectors::testing {

// A picture with no zero pixel in which rows and columns are all told apart
// by their bytes: whatever a frame shows can be traced to its source.
inline uint8_t picture_pixel(int x, int y) {
    uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<uint8_t>(1 + h % 255);
}

inline std::vector<uint8_t> picture_pixels() {
    std::vector<uint8_t> pixels(640 * 480);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) pixels[y * 640 + x] = picture_pixel(x, y);
    }
    return pixels;
}

}  // namespace lanterns::vectors::testing
