// The name a refresh goes by wherever its image is written: six digits,
// zero-padded ("000123"; more digits past 999999). The frame dump's files,
// the screenshots and the digest log's lines all use it, so that a digest
// line names the frame file of its image.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace lanterns::present {

inline std::string refresh_name(uint64_t refresh) {
    char name[24];
    std::snprintf(name, sizeof name, "%06llu", static_cast<unsigned long long>(refresh));
    return name;
}

}  // namespace lanterns::present
