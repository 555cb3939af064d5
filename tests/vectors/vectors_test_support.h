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
