#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lanterns::player::tune {

// Builds a file's bytes in little-endian order, the order of both files the
// tune maker writes (the module and the WAV).
class ByteWriter {
  public:
    void reserve(size_t count) { bytes_.reserve(count); }
    void u8(uint32_t value) { bytes_.push_back(static_cast<uint8_t>(value)); }
    void u16(uint32_t value) {
        u8(value);
        u8(value >> 8);
    }
    void u32(uint32_t value) {
        u16(value);
        u16(value >> 16);
    }
    // A four-character chunk name, as the WAV's chunks are tagged.
    void tag(std::string_view four) {
        for (const char c : four) u8(static_cast<uint8_t>(c));
    }
    // A fixed-size text field, padded with `fill`.
    void text(const std::string& value, size_t width, uint8_t fill = 0) {
        for (size_t i = 0; i < width; ++i)
            u8(i < value.size() ? static_cast<uint8_t>(value[i]) : fill);
    }
    void zeros(size_t count) { bytes_.insert(bytes_.end(), count, 0); }
    size_t size() const { return bytes_.size(); }
    void patch_u16(size_t at, uint32_t value) {
        bytes_[at] = static_cast<uint8_t>(value);
        bytes_[at + 1] = static_cast<uint8_t>(value >> 8);
    }
    std::vector<uint8_t> take() { return std::move(bytes_); }

  private:
    std::vector<uint8_t> bytes_;
};

}  // namespace lanterns::player::tune
