// Extended memory as the 32-bit extender hands it out: blocks from a pool of
// fixed size. A request that does not fit fails; nothing is ever freed by a
// program, and the whole pool is released when the program ends.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace lanterns::machine {

class MemoryPool {
  public:
    // Blocks start `block_offset_bytes` (0..15) past a 16-byte boundary.
    explicit MemoryPool(uint64_t capacity_bytes, uint32_t block_offset_bytes = 0)
        : capacity_bytes_(capacity_bytes), block_offset_bytes_(block_offset_bytes % 16) {}

    // A zeroed block of `bytes`; null when the pool cannot hold it.
    uint8_t* allocate(uint64_t bytes);
    void release_all();

    uint64_t used_bytes() const { return used_bytes_; }

  private:
    uint64_t capacity_bytes_;
    uint32_t block_offset_bytes_;
    uint64_t used_bytes_ = 0;
    std::vector<std::unique_ptr<uint8_t[]>> blocks_;
};

}  // namespace lanterns::machine
