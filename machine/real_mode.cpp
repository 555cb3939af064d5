/*
 * Turns segment:offset addresses into spans of one flat byte array and builds word and far-pointer
 * access on top of them. The word accessors go through at(), so a bad address becomes a
 * MachineFault there. allocate_paragraphs stands apart: it moves a counter and touches no bytes.
 */
#include "machine/real_mode.h"

#include <cstdio>
#include <string>

#include "machine/run_end.h"

namespace lanterns::machine {

namespace {

// 1234h:0005h gives 12345h. Nothing wraps at 1 MiB: FFFFh:FFFFh gives 10FFEFh, which at() then
// rejects.
uint32_t linear(FarAddress address) {
    return (static_cast<uint32_t>(address.segment) << 4) + address.offset;
}

}  // namespace

std::span<uint8_t> ConventionalMemory::at(FarAddress address, uint32_t length) {
    const uint32_t start = linear(address);
    // The start is tested first so that the subtraction cannot wrap below zero.
    if (start > bytes_.size() || length > bytes_.size() - start) {
        char where[64];
        std::snprintf(where, sizeof where, "%04X:%04X", address.segment, address.offset);
        throw MachineFault("access past conventional memory at " + std::string(where));
    }
    return std::span<uint8_t>(bytes_).subspan(start, length);
}

uint16_t ConventionalMemory::read16(FarAddress address) {
    const auto bytes = at(address, 2);
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

void ConventionalMemory::write16(FarAddress address, uint16_t value) {
    const auto bytes = at(address, 2);
    bytes[0] = static_cast<uint8_t>(value);
    bytes[1] = static_cast<uint8_t>(value >> 8);
}

FarAddress ConventionalMemory::read_far_pointer(FarAddress address) {
    const uint16_t offset = read16(address);
    // The cast wraps the offset within its segment: a pointer at offset FFFEh has its segment word
    // at offset 0.
    const uint16_t segment = read16({address.segment, static_cast<uint16_t>(address.offset + 2)});
    return {segment, offset};
}

void ConventionalMemory::write_far_pointer(FarAddress address, FarAddress value) {
    write16(address, value.offset);
    write16({address.segment, static_cast<uint16_t>(address.offset + 2)}, value.segment);
}

uint16_t ConventionalMemory::allocate_paragraphs(uint16_t paragraphs) {
    // Segment A000h is where display memory begins, so blocks must end at or below it.
    if (next_free_paragraph_ + paragraphs > 0xA000) {
        throw MachineFault("conventional memory is full");
    }
    const uint32_t segment = next_free_paragraph_;
    next_free_paragraph_ += paragraphs;
    return static_cast<uint16_t>(segment);
}

}  // namespace lanterns::machine
