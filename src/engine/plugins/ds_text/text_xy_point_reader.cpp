#include "text_xy_point_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace raxoeng {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// White space as the classic locale classifies it (what stream extraction skips).
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whether a number that a double cannot hold is too small for it rather than too large: the
// decimal exponent of its mantissa's first non-zero digit plus its own exponent is negative.
// `mantissa` holds digits and at most one '.'; `exponent` the digits after 'e' and its sign.
bool tooSmall(std::string_view mantissa, std::string_view exponent) {
    int64_t integerDigits = 0, leadingZeros = 0;
    bool point = false, nonZero = false;
    for (const char c : mantissa) {
        if (c == '.') {
            point = true;
            continue;
        }
        if (!point) ++integerDigits;
        if (c != '0') nonZero = true;
        if (!nonZero) ++leadingZeros;
    }
    const bool negative = !exponent.empty() && exponent.front() == '-';
    if (!exponent.empty() && (exponent.front() == '-' || exponent.front() == '+')) exponent.remove_prefix(1);
    constexpr int64_t kFar = 1000000;  // far beyond any double, and no overflow when added
    int64_t power = 0;
    for (const char c : exponent) power = std::min(power * 10 + (c - '0'), kFar);
    return integerDigits - leadingZeros - 1 + (negative ? -power : power) < 0;
}

// Reads one number at `pos`; advances `pos` past it. A number too small for a double reads as
// zero of its sign, and one too large fails, as in a stream extraction.
bool parseNumber(const char*& pos, const char* end, double& value) {
    while (pos < end && isSpace(*pos)) ++pos;
    const char* start = pos;
    const char* p = pos;
    if (p < end && (*p == '+' || *p == '-')) ++p;
    const char* digits = p;
    while (p < end && isDigit(*p)) ++p;
    bool mantissaDigits = p > digits;
    if (p < end && *p == '.') {
        ++p;
        const char* fraction = p;
        while (p < end && isDigit(*p)) ++p;
        mantissaDigits = mantissaDigits || p > fraction;
    }
    if (!mantissaDigits) return false;
    const char* mantissaEnd = p;
    const char* exponentSign = p;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        exponentSign = p;
        if (p < end && (*p == '+' || *p == '-')) ++p;
        const char* exponent = p;
        while (p < end && isDigit(*p)) ++p;
        if (p == exponent) return false;
    }
    const char* text = (*start == '+') ? start + 1 : start;
    const auto result = std::from_chars(text, p, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range && result.ptr == p &&
        tooSmall(std::string_view(digits, mantissaEnd - digits), std::string_view(exponentSign, p - exponentSign))) {
        value = *start == '-' ? -0.0 : 0.0;
    } else if (result.ec != std::errc() || result.ptr != p) {
        return false;
    }
    pos = p;
    return true;
}

}  // namespace

TextXyPointReader::TextXyPointReader(int fd) : m_fd(fd), m_block(kBlockBytes) {}

bool TextXyPointReader::parsePoint(const char* begin, const char* end, DsPoint& point) {
    const char* pos = begin;
    return parseNumber(pos, end, point.mz) && parseNumber(pos, end, point.intensity);
}

bool TextXyPointReader::fill() {
    if (m_eof || m_failed) return false;
    for (;;) {
        const ssize_t got = ::read(m_fd, m_block.data(), m_block.size());
        if (got > 0) {
            m_pos = 0;
            m_end = static_cast<std::size_t>(got);
            return true;
        }
        if (got == 0) {
            m_eof = true;
            return false;
        }
        if (errno == EINTR) continue;
        m_failed = true;
        return false;
    }
}

bool TextXyPointReader::nextLine() {
    m_line.clear();
    bool any = false;
    for (;;) {
        if (m_pos == m_end && !fill()) return any && !m_failed;
        any = true;
        const char* start = m_block.data() + m_pos;
        const char* stop = m_block.data() + m_end;
        const char* newline = static_cast<const char*>(std::memchr(start, '\n', stop - start));
        const char* pieceEnd = newline != nullptr ? newline : stop;
        const std::size_t room = kMaxLineBytes - m_line.size();
        m_line.append(start, std::min<std::size_t>(room, pieceEnd - start));
        m_pos = newline != nullptr ? (newline - m_block.data()) + 1 : m_end;
        if (newline != nullptr) return true;
    }
}

TextXyPointReader::Outcome TextXyPointReader::read(DsPointVector& points, uint32_t& line) {
    line = 1;
    while (nextLine()) {
        const char* begin = m_line.data();
        const char* end = begin + m_line.size();
        while (begin < end && isBlank(*begin)) ++begin;
        while (end > begin && isBlank(end[-1])) --end;
        if (begin == end && points.empty()) {
            ++line;
            continue;
        }
        DsPoint point;
        if (!parsePoint(begin, end, point)) return Outcome::badLine;
        points.push_back(point);
        ++line;
    }
    return m_failed ? Outcome::readFailure : Outcome::endOfFile;
}

}  // namespace raxoeng
