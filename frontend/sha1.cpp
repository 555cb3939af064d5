/*
 * Computes a SHA-1 digest over bytes that may arrive in pieces of any length. Bytes gather in a
 * 64-byte buffer, and each full buffer is mixed into the five state words. Asking for the digest
 * pads through the same buffer and so changes the state: do it once, after the last update.
 */
#include "frontend/sha1.h"

#include <cstdio>
#include <cstring>

namespace lanterns::frontend {

namespace {
uint32_t rotl(uint32_t v, int n) {
    // n must be 1 to 31; at 0 the right shift would be by 32, which is undefined.
    return (v << n) | (v >> (32 - n));
}
}  // namespace

void Sha1::block(const uint8_t* chunk) {
    uint32_t w[80];
    for (int i = 0; i < 16; ++i) {
        w[i] = (uint32_t{chunk[i * 4]} << 24) | (uint32_t{chunk[i * 4 + 1]} << 16) |
               (uint32_t{chunk[i * 4 + 2]} << 8) | chunk[i * 4 + 3];
    }
    for (int i = 16; i < 80; ++i) w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3], e = state_[4];
    for (int i = 0; i < 80; ++i) {
        uint32_t f, k;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        const uint32_t t = rotl(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = rotl(b, 30);
        b = a;
        a = t;
    }
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
    state_[4] += e;
}

void Sha1::update(std::span<const uint8_t> bytes) {
    total_bytes_ += bytes.size();
    for (uint8_t byte : bytes) {
        buffer_[buffered_++] = byte;
        if (buffered_ == 64) {
            block(buffer_);
            buffered_ = 0;
        }
    }
}

std::string Sha1::hex_digest() {
    // Taken before padding, because update() counts the padding bytes too.
    const uint64_t bits = total_bytes_ * 8;
    const uint8_t one = 0x80, zero = 0;
    // Three bytes of input become 4 with this marker, then 52 zeros reach 56, leaving 8 for the
    // length. With 60 bytes, the zeros first fill and flush one block.
    update({&one, 1});
    while (buffered_ != 56) update({&zero, 1});
    uint8_t length[8];
    for (int i = 0; i < 8; ++i) length[i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    update(length);
    char hex[41];
    // Each call writes 8 digits and a terminator that the next one overwrites; the last lands in
    // hex[40].
    for (int i = 0; i < 5; ++i) std::snprintf(hex + i * 8, 9, "%08x", state_[i]);
    return std::string(hex, 40);
}

}  // namespace lanterns::frontend
