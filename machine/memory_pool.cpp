#include "machine/memory_pool.h"

namespace lanterns::machine {

uint8_t* MemoryPool::allocate(uint64_t bytes) {
    if (bytes > capacity_bytes_ - used_bytes_) return nullptr;
    used_bytes_ += bytes;
    // new[] of a byte array aligns to the fundamental alignment (16 here), so a
    // program's rounding of the address up to 4 changes nothing.
    blocks_.push_back(std::make_unique<uint8_t[]>(bytes == 0 ? 1 : bytes));
    return blocks_.back().get();
}

void MemoryPool::release_all() {
    blocks_.clear();
    used_bytes_ = 0;
}

}  // namespace lanterns::machine
