#include "common/host.h"

#include <span>
#include <string>

namespace lanterns::common {

namespace {

// The exit code a failure stop leaves: the programs print their message and
// stop; the host reports the stop as a failure.
constexpr int kFailureExitCode = 1;

// A block's start is rounded up to a multiple of 4, by at most 3 bytes; the
// block is asked for that much longer so that all of `bytes` lie inside it.
constexpr uint32_t kBlockAlignment = 4;
constexpr uint64_t kRoundingRoomBytes = kBlockAlignment - 1;

}  // namespace

uint8_t* Host::allocate_block(uint32_t bytes) {
    uint8_t* block = machine_.allocate_extended(uint64_t{bytes} + kRoundingRoomBytes);
    if (block == nullptr) allocation_failure();
    const auto address = reinterpret_cast<uintptr_t>(block);
    return block + ((kBlockAlignment - address % kBlockAlignment) % kBlockAlignment);
}

uint16_t Host::open_data_file(std::string_view name) {
    const machine::DosResult opened = machine_.dos_open(name, 2);
    if (!opened.ok()) file_failure();
    return static_cast<uint16_t>(opened.value);
}

void Host::read_exact(uint16_t handle, std::span<uint8_t> destination, uint32_t expected_bytes) {
    const machine::DosResult read = machine_.dos_read(handle, destination);
    if (!read.ok()) file_failure(handle);
    if (read.value != expected_bytes) {
        machine_.files().note_failure(machine_.files().host_path(handle) + ": read " +
                                      std::to_string(read.value) + " bytes where " +
                                      std::to_string(expected_bytes) + " were expected");
        file_failure(handle);
    }
}

void Host::close_data_file(uint16_t handle) {
    machine_.dos_close(handle);
}

void Host::allocation_failure() {
    failure_stop(kAllocationFailureMessage);
}

void Host::file_failure(uint16_t open_handle) {
    machine_.dos_close(open_handle);
    file_failure();
}

void Host::file_failure() {
    failure_stop(kFileFailureMessage);
}

void Host::failure_stop(std::string_view dollar_terminated_message) {
    machine_.bios_set_mode(machine::VideoMode::text80x25);
    machine_.dos_print(dollar_terminated_message);
    machine_.dos_end(kFailureExitCode);
}

void Host::end() {
    machine_.dos_end(0);
}

}  // namespace lanterns::common
