#include "present/sha1.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace lanterns::present {

namespace {
uint32_t rotl(uint32_t v, int n) {
    return (v << n) | (v >> (32 - n));
}

// One round, given its function of b, c and d, its constant and its word.
inline void round(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, uint32_t& e, uint32_t f,
                  uint32_t k, uint32_t word) {
    const uint32_t t = rotl(a, 5) + f + e + k + word;
    e = d;
    d = c;
    c = rotl(b, 30);
    b = a;
    a = t;
}

}  // namespace

void Sha1::block(const uint8_t* chunk) {
    // The message schedule in 16 words, each word made as its round needs it.
    uint32_t w[16];
    for (int i = 0; i < 16; ++i) {
        w[i] = (uint32_t{chunk[i * 4]} << 24) | (uint32_t{chunk[i * 4 + 1]} << 16) |
               (uint32_t{chunk[i * 4 + 2]} << 8) | chunk[i * 4 + 3];
    }
    const auto word = [&w](int i) {
        if (i < 16) return w[i];
        uint32_t& slot = w[i & 15];
        slot = rotl(w[(i - 3) & 15] ^ w[(i - 8) & 15] ^ w[(i - 14) & 15] ^ slot, 1);
        return slot;
    };
    // The 80 rounds in four runs of 20, each with its function and constant,
    // on locals that nothing else can reach, so that they stay in registers.
    uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3], e = state_[4];
    for (int i = 0; i < 20; ++i) round(a, b, c, d, e, (b & c) | (~b & d), 0x5A827999, word(i));
    for (int i = 20; i < 40; ++i) round(a, b, c, d, e, b ^ c ^ d, 0x6ED9EBA1, word(i));
    for (int i = 40; i < 60; ++i)
        round(a, b, c, d, e, (b & c) | (b & d) | (c & d), 0x8F1BBCDC, word(i));
    for (int i = 60; i < 80; ++i) round(a, b, c, d, e, b ^ c ^ d, 0xCA62C1D6, word(i));
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
    state_[4] += e;
}

void Sha1::update(std::span<const uint8_t> bytes) {
    if (bytes.empty()) return;
    total_bytes_ += bytes.size();
    const uint8_t* next = bytes.data();
    size_t left = bytes.size();
    // Whole blocks straight from the input; only the ends pass the buffer.
    if (buffered_ > 0) {
        const size_t take = std::min(left, sizeof buffer_ - buffered_);
        std::memcpy(buffer_ + buffered_, next, take);
        buffered_ += take;
        next += take;
        left -= take;
        if (buffered_ < sizeof buffer_) return;
        block(buffer_);
        buffered_ = 0;
    }
    for (; left >= sizeof buffer_; next += sizeof buffer_, left -= sizeof buffer_) block(next);
    if (left > 0) std::memcpy(buffer_, next, left);
    buffered_ = left;
}

std::string Sha1::hex_digest() {
    const uint64_t bits = total_bytes_ * 8;
    const uint8_t one = 0x80, zero = 0;
    update({&one, 1});
    while (buffered_ != 56) update({&zero, 1});
    uint8_t length[8];
    for (int i = 0; i < 8; ++i) length[i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    update(length);
    char hex[41];
    for (int i = 0; i < 5; ++i) std::snprintf(hex + i * 8, 9, "%08x", state_[i]);
    return std::string(hex, 40);
}

}  // namespace lanterns::present
