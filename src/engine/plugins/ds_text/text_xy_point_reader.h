#pragma once
// Reads the points of a text XY file: one point per line, m/z then intensity, separated by
// white space; text after the second number is ignored. Leading blank lines are skipped;
// the first line that does not start with two numbers ends the data.
//
// Lines end at "\n" (a "\r" before it is trimmed with the other blanks). The file is read
// in blocks; a line longer than kMaxLineBytes keeps only its first kMaxLineBytes bytes,
// which holds every line that carries a point, so a file without line breaks never makes
// the reader hold more than that. NUL and other bytes are just characters that are not
// numbers.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ds/ds_spectrum.h"

namespace raxoeng {

class TextXyPointReader {
public:
    static constexpr std::size_t kMaxLineBytes = 64 * 1024;
    static constexpr std::size_t kBlockBytes = 1024 * 1024;

    enum class Outcome {
        endOfFile,   // every line was read
        badLine,     // a line without two leading numbers ended the data
        readFailure  // the file could not be read further
    };

    // Takes an open file descriptor; does not close it.
    explicit TextXyPointReader(int fd);

    // Appends the points to `points`; `line` receives the number of the line after the last
    // point (the line that ended the data, or one past the last line at end of file).
    Outcome read(DsPointVector& points, uint32_t& line);

    // Parses two leading numbers of a (trimmed) line as a classic-locale stream extraction
    // does: blanks, an optional sign, digits with an optional decimal point and exponent.
    static bool parsePoint(const char* begin, const char* end, DsPoint& point);

private:
    // The next line into m_line; false at end of file or on a read failure (m_failed).
    bool nextLine();
    bool fill();

    int m_fd;
    std::vector<char> m_block;
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
    bool m_eof = false;
    bool m_failed = false;
    std::string m_line;
};

}  // namespace raxoeng
