// A whole number written in decimal digits alone, as the options take them.
#pragma once

#include <charconv>
#include <optional>
#include <string_view>

namespace lanterns::present {

// Empty for anything else, a sign or a number too large for T included.
template <typename T>
std::optional<T> parse_whole_number(std::string_view text) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || text.front() == '-' || error != std::errc() ||
        end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace lanterns::present
