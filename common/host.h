// What a 32-bit program takes from the machine: memory blocks, the keyboard
// check, data-file reads with exact sizes, the failure stop and the end.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "machine/machine.h"

namespace lanterns::common {

inline constexpr std::string_view kAllocationFailureMessage = "Cannot allocate enough memory$";
inline constexpr std::string_view kFileFailureMessage = "Cannot open file$";

// The first `Bytes` bytes of a block allocated with `BlockBytes`, as a span of
// that fixed extent; asking more of a block than it has does not compile.
template <uint32_t BlockBytes, uint32_t Bytes = BlockBytes>
std::span<uint8_t, Bytes> block_bytes(uint8_t* block) {
    static_assert(Bytes <= BlockBytes, "the block is smaller than its use");
    return std::span<uint8_t, Bytes>(block, Bytes);
}

class Host {
  public:
    explicit Host(machine::Machine& machine) : machine_(machine) {}

    machine::Machine& machine() { return machine_; }

    // A block of at least `bytes`, its start rounded up to a multiple of 4
    // (the machine is asked for the 3 bytes the rounding may take as well).
    // A request the machine cannot meet takes the allocation failure path.
    uint8_t* allocate_block(uint32_t bytes);

    // INT 16h function 01h: never takes the key, so every later check sees it.
    bool key_waiting() { return machine_.bios_key_waiting(); }

    // Opens a data file of the current directory for reading and writing
    // (access mode 2), as the programs do; failure takes the file failure path.
    uint16_t open_data_file(std::string_view name);
    // One read that asks for as many bytes as `destination` holds; a count
    // other than `expected_bytes` closes the file and takes the file failure
    // path.
    void read_exact(uint16_t handle, std::span<uint8_t> destination, uint32_t expected_bytes);
    void close_data_file(uint16_t handle);

    [[noreturn]] void allocation_failure();
    [[noreturn]] void file_failure(uint16_t open_handle);
    [[noreturn]] void file_failure();
    // Text mode 03h, the message at the top left, and a stop with code 1.
    [[noreturn]] void failure_stop(std::string_view dollar_terminated_message);
    // DOS end with return code 0.
    [[noreturn]] void end();

  private:
    machine::Machine& machine_;
};

}  // namespace lanterns::common
