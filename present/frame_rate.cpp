/*
 * Turns the text of a frame rate into an exact reduced fraction and back, with no floating point
 * on the way. The parser first splits the text into two whole numbers, then reduces them and
 * checks the bounds, so the stored terms fit 32 bits.
 */
#include "present/frame_rate.h"

#include <numeric>
#include <optional>
#include <string_view>
#include <utility>

#include "present/whole_number.h"

namespace lanterns::present {

namespace {

constexpr uint64_t kLargestTerm = 1'000'000;

std::optional<uint64_t> whole_number(std::string_view text) {
    return parse_whole_number<uint64_t>(text);
}

// "N", "N/D" or a decimal "I.F", as an unreduced fraction.
std::optional<std::pair<uint64_t, uint64_t>> fraction(std::string_view text) {
    if (const size_t slash = text.find('/'); slash != std::string_view::npos) {
        const auto top = whole_number(text.substr(0, slash));
        const auto bottom = whole_number(text.substr(slash + 1));
        if (!top || !bottom) return std::nullopt;
        return std::pair{*top, *bottom};
    }
    const size_t point = text.find('.');
    if (point == std::string_view::npos) {
        const auto whole = whole_number(text);
        if (!whole) return std::nullopt;
        return std::pair{*whole, uint64_t{1}};
    }
    // The digits are read with the point removed, over a power of ten: "29.97" gives 2997 over
    // 100, and ".5" gives 5 over 10.
    const std::string_view decimals = text.substr(point + 1);
    // Six decimals at most keep the fraction within its bounds.
    if (decimals.size() > 6) return std::nullopt;
    std::string digits(text.substr(0, point));
    digits += decimals;
    const auto value = whole_number(digits);
    if (!value || (point == 0 && decimals.empty())) return std::nullopt;
    uint64_t scale = 1;
    for (size_t i = 0; i < decimals.size(); ++i) scale *= 10;
    return std::pair{*value, scale};
}

}  // namespace

Result<FrameRate> parse_frame_rate(const std::string& text) {
    const Failure refused{"--fps: not a frame rate from 1 to 1000 (60, 50, 30000/1001): " + text};
    // The rate the show is usually quoted at stands for its exact one.
    if (text == "70.086") return kShowFrameRate;
    const auto value = fraction(text);
    // Zero terms go before the divisions below, so the divisor is at least 1.
    if (!value || value->second == 0 || value->first == 0) return refused;
    const uint64_t divisor = std::gcd(value->first, value->second);
    const uint64_t frames = value->first / divisor;
    const uint64_t seconds = value->second / divisor;
    // The limits apply to the reduced terms, so 2000000/40000 passes as 50/1.
    if (frames > kLargestTerm || seconds > kLargestTerm || frames < seconds ||
        frames > 1000 * seconds) {
        return refused;
    }
    return FrameRate{static_cast<uint32_t>(frames), static_cast<uint32_t>(seconds)};
}

std::string frame_rate_text(FrameRate rate) {
    // Equality compares the terms, so a rate must be in lowest terms to be recognised here, as
    // parsed ones are.
    if (rate == kShowFrameRate) return "70.086";
    if (rate.seconds == 1) return std::to_string(rate.frames);
    return std::to_string(rate.frames) + "/" + std::to_string(rate.seconds);
}

}  // namespace lanterns::present
