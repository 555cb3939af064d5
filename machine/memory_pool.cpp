#include "machine/memory_pool.h"

namespace lanterns::machine {

uint8_t* MemoryPool::allocate(uint64_t bytes) {
    if (bytes > capacity_bytes_ - used_bytes_) return nullptr;
    used_bytes_ += bytes;
    // new[] of a byte array aligns to the fundamental alignment (16 here); the
    // block starts the set offset past that, and nothing lies beyond its end.
    blocks_.push_back(std::make_unique<uint8_t[]>(block_offset_bytes_ + (bytes == 0 ? 1 : bytes)));
    return blocks_.back().get() + block_offset_bytes_;
}

void MemoryPool::release_all() {
    blocks_.clear();
    used_bytes_ = 0;
}

}  // namespace lanterns::machine
