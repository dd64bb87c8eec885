/*
 * Reads the number at the front of a text with from_chars, after numberStart has removed what
 * from_chars does not accept; leadingInt narrows the result of leadingInt64.
 */
#include "mzxml_numbers.h"

#include <charconv>
#include <limits>

namespace raxoeng {
namespace {

// Start of the number: past leading white space and a '+' (from_chars takes only '-').
std::string_view numberStart(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r'))) ++pos;
    // The '+' stays when a '-' follows, so "+-5" holds no number and gives 0, while "+5" gives 5.
    if (pos < text.size() && text[pos] == '+' && pos + 1 < text.size() && text[pos + 1] != '-') ++pos;
    return text.substr(pos);
}

}  // namespace

int64_t leadingInt64(std::string_view text) {
    const std::string_view start = numberStart(text);
    int64_t value = 0;
    const auto result = std::from_chars(start.data(), start.data() + start.size(), value);
    if (result.ec == std::errc::result_out_of_range)
        return !start.empty() && start[0] == '-' ? std::numeric_limits<int64_t>::min()
                                                  : std::numeric_limits<int64_t>::max();
    if (result.ec != std::errc()) return 0;
    return value;
}

int32_t leadingInt(std::string_view text) {
    // Read in 64 bits first: "3000000000" fits there and is then cut to 2147483647.
    const int64_t value = leadingInt64(text);
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

double leadingDouble(std::string_view text) {
    const std::string_view start = numberStart(text);
    double value = 0.0;
    const auto result = std::from_chars(start.data(), start.data() + start.size(), value);
    // Unlike the integers, a value outside double's range does not saturate: "1e999" gives 0.
    if (result.ec == std::errc::result_out_of_range) return 0.0;
    if (result.ec != std::errc()) return 0.0;
    return value;
}

}  // namespace raxoeng
