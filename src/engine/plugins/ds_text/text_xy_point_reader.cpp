#include "text_xy_point_reader.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace raxoeng {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// White space as the classic locale classifies it (what stream extraction skips).
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads one number at `pos`; advances `pos` past it.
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
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < end && (*p == '+' || *p == '-')) ++p;
        const char* exponent = p;
        while (p < end && isDigit(*p)) ++p;
        if (p == exponent) return false;
    }
    const char* text = (*start == '+') ? start + 1 : start;
    const auto result = std::from_chars(text, p, value, std::chars_format::general);
    if (result.ec != std::errc() || result.ptr != p) return false;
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
