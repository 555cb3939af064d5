// SHA-1 of a byte string, as 40 lower-case hex digits. Used for the digests of
// golden runs, where it names images, not secrets.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace lanterns::present {

class Sha1 {
  public:
    void update(std::span<const uint8_t> bytes);
    std::string hex_digest();  // finishes the hash

  private:
    void block(const uint8_t* chunk);
    uint32_t state_[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    uint8_t buffer_[64] = {};
    size_t buffered_ = 0;
    uint64_t total_bytes_ = 0;
};

}  // namespace lanterns::present
