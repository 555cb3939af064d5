// What resident programs need: 1 MiB of conventional memory addressed by
// segment:offset, the DOS multiplex interrupt INT 2Fh, and far calls to entry
// points that a resident program owns.
//
// A resident program installs a multiplex handler (asked in turn, newest
// first, until one answers) and registers its far entry points. A far call to
// an address that nobody owns is a fault of the caller: MachineFault.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <vector>

namespace lanterns::machine {

class Machine;

struct FarAddress {
    uint16_t segment = 0;
    uint16_t offset = 0;
    auto operator<=>(const FarAddress&) const = default;
};

// The registers that the show's real-mode calls pass and receive.
struct Registers {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
    uint16_t si = 0, di = 0, bp = 0;
    uint16_t ds = 0, es = 0;
};

inline constexpr uint32_t kConventionalMemoryBytes = 1u << 20;

class ConventionalMemory {
  public:
    ConventionalMemory() : bytes_(kConventionalMemoryBytes, 0) {}

    // Bytes from segment:offset on; MachineFault past the end of the 1 MiB.
    std::span<uint8_t> at(FarAddress address, uint32_t length);
    uint16_t read16(FarAddress address);
    void write16(FarAddress address, uint16_t value);
    FarAddress read_far_pointer(FarAddress address);  // offset word, then segment word
    void write_far_pointer(FarAddress address, FarAddress value);

    // Paragraphs for a resident program's own data, from 1000h upward.
    uint16_t allocate_paragraphs(uint16_t paragraphs);

  private:
    std::vector<uint8_t> bytes_;
    uint32_t next_free_paragraph_ = 0x1000;
};

// Returns true when the handler answered the call (the chain stops there).
using MultiplexHandler = std::function<bool(Machine&, Registers&)>;
// A far entry: the 16-bit argument that the caller pushed, and the registers.
// The entry removes the argument on return (RETF 2), so the caller does not.
using FarEntry = std::function<void(Machine&, Registers&, uint16_t argument)>;

}  // namespace lanterns::machine
