#include "player/tune/wav_writer.h"

#include <cstring>

#include "player/tune/byte_writer.h"

namespace lanterns::player::tune {

namespace {

constexpr uint16_t kFormatExtensible = 0xFFFE;
constexpr uint32_t kFormatChunkBytes = 40;  // 16 common bytes, then 24 of the extension
constexpr uint32_t kFactChunkBytes = 4;
// KSDATAFORMAT_SUBTYPE_IEEE_FLOAT: format code 3 in the base GUID
// 00000000-0000-0010-8000-00AA00389B71, in its stored byte order.
constexpr uint8_t kFloatSubFormat[16] = {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                         0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Speaker positions for the channel mask: front left, front right; a single
// channel is front centre.
uint32_t channel_mask(uint16_t channels) {
    if (channels == 1) return 0x4;
    if (channels == 2) return 0x3;
    return 0;
}

}  // namespace

std::vector<uint8_t> float_wav(std::span<const float> interleaved, uint16_t channels,
                               uint32_t rate_hz) {
    const uint32_t data_bytes = static_cast<uint32_t>(interleaved.size() * sizeof(float));
    const uint32_t block_bytes = channels * sizeof(float);
    ByteWriter out;
    out.reserve(80 + data_bytes);
    out.tag("RIFF");
    out.u32(4 + (8 + kFormatChunkBytes) + (8 + kFactChunkBytes) + (8 + data_bytes));
    out.tag("WAVE");
    out.tag("fmt ");
    out.u32(kFormatChunkBytes);
    out.u16(kFormatExtensible);
    out.u16(channels);
    out.u32(rate_hz);
    out.u32(rate_hz * block_bytes);
    out.u16(block_bytes);
    out.u16(32);  // bits in a sample's container
    out.u16(22);  // bytes of the extension that follow
    out.u16(32);  // of them, bits that carry the sample
    out.u32(channel_mask(channels));
    for (const uint8_t byte : kFloatSubFormat) out.u8(byte);
    out.tag("fact");
    out.u32(kFactChunkBytes);
    out.u32(static_cast<uint32_t>(interleaved.size() / (channels ? channels : 1)));
    out.tag("data");
    out.u32(data_bytes);
    for (const float sample : interleaved) {
        uint32_t bits = 0;
        std::memcpy(&bits, &sample, sizeof bits);
        out.u32(bits);
    }
    return out.take();
}

}  // namespace lanterns::player::tune
