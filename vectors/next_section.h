// What a poll of the vector scenes decides: carry on with the scene script,
// or leave it for the picture roller, which never comes back.
#pragma once

#include <cstdint>

namespace lanterns::vectors {

enum class [[nodiscard]] Next : uint8_t{
    carry_on,
    picture_roller,
};

}  // namespace lanterns::vectors
