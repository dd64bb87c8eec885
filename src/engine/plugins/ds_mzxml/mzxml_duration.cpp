/*
 * Converts a duration such as "PT1H2M3.5S" to seconds, here 3600 + 120 + 3.5 = 3723.5. The parser
 * reads an optional minus and "P", then lets readPart() consume one number and unit at a time
 * while it adds up the total. The output is written only on success.
 */
#include "mzxml_duration.h"

#include <charconv>
#include <cctype>
#include <cmath>

namespace raxoeng {
namespace {

// One "n<unit>" part; false when no number stands at `pos`.
bool readPart(std::string_view text, std::size_t& pos, double& value, char& unit) {
    std::size_t end = pos;
    bool digits = false;
    while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.')) {
        digits = digits || text[end] != '.';
        ++end;
    }
    // Rejects a lone "." and a number at the end of the text without a unit, as in "PT5".
    if (!digits || end >= text.size()) return false;
    const auto result = std::from_chars(text.data() + pos, text.data() + end, value, std::chars_format::fixed);
    // Conversion must use up the whole run: "1.2.3" stops at the second dot and fails.
    if (result.ec != std::errc() || result.ptr != text.data() + end) return false;
    unit = text[end];
    pos = end + 1;
    return true;
}

}  // namespace

bool parseDurationSeconds(std::string_view text, double& seconds) {
    std::size_t pos = 0;
    double sign = 1.0;
    if (pos < text.size() && text[pos] == '-') {
        sign = -1.0;
        ++pos;
    }
    if (pos >= text.size() || text[pos] != 'P') return false;
    ++pos;
    double total = 0.0;
    bool anyPart = false;
    bool inTime = false;
    bool partsAfterT = false;
    int lastRank = -1;  // order of the units: D 0, H 1, M 2, S 3
    while (pos < text.size()) {
        if (text[pos] == 'T') {
            if (inTime) return false;
            inTime = true;
            ++pos;
            continue;
        }
        double value = 0.0;
        char unit = 0;
        if (!readPart(text, pos, value, unit)) return false;
        // Stays -1 for a unit not accepted at this place, such as "M" before "T". Since lastRank
        // is at least -1, the test below then rejects it along with repeated or misordered units.
        int rank = -1;
        double factor = 0.0;
        if (!inTime && unit == 'D') rank = 0, factor = 86400.0;
        if (inTime && unit == 'H') rank = 1, factor = 3600.0;
        if (inTime && unit == 'M') rank = 2, factor = 60.0;
        if (inTime && unit == 'S') rank = 3, factor = 1.0;
        if (rank <= lastRank) return false;
        lastRank = rank;
        total += value * factor;
        anyPart = true;
        partsAfterT = partsAfterT || inTime;
    }
    // Refuses "P", "PT" and "P1DT", and a sum that overflowed to infinity.
    if (!anyPart || (inTime && !partsAfterT) || !std::isfinite(total)) return false;
    seconds = sign * total;
    return true;
}

}  // namespace raxoeng
