#include "machine/memory_pool.h"

#include <limits>

namespace lanterns::machine {

namespace {

// The largest block the host can address, with room for the offset: the
// page's size_t has 32 bits, so a pool of 4 GiB holds more than it can.
constexpr uint64_t kHostMostBytes = std::numeric_limits<size_t>::max() - 16;

}  // namespace

uint8_t* MemoryPool::allocate(uint64_t bytes) {
    if (bytes > capacity_bytes_ - used_bytes_ || bytes > kHostMostBytes) return nullptr;
    used_bytes_ += bytes;
    // new[] of a byte array aligns to the fundamental alignment (16 here); the
    // block starts the set offset past that, and nothing lies beyond its end.
    const auto block_bytes = static_cast<size_t>(block_offset_bytes_ + (bytes == 0 ? 1 : bytes));
    blocks_.push_back(std::make_unique<uint8_t[]>(block_bytes));
    return blocks_.back().get() + block_offset_bytes_;
}

void MemoryPool::release_all() {
    blocks_.clear();
    used_bytes_ = 0;
}

}  // namespace lanterns::machine
