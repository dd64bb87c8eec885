#pragma once
// The search for the last element "<tag" ... "</tag>" over the lines of a file, fed one line
// at a time: a line holding the start begins a new text, the following lines are added to it
// until it holds the end (or reaches the size limit), and only lines after that are searched
// for a new start.

#include <cstddef>
#include <string>
#include <string_view>

namespace raxoeng {

class MzXmlLastElementSearch {
public:
    // Longest element text collected from lines (precursor, instrument, data processing).
    static constexpr std::size_t kMaxCollected = 1024 * 1024;

    explicit MzXmlLastElementSearch(const std::string& tag);

    void feed(std::string_view line);

    bool found() const { return m_found; }
    // True while the lines fed next belong to the element.
    bool collecting() const { return m_collecting; }
    std::string& text() { return m_text; }

    // Whether an element's text, collected from a start tag on, still wants the next line:
    // its end is not in it yet and it is below the size limit. `searchFrom` skips the part
    // already known not to hold the end.
    static bool wantsMore(const std::string& text, const std::string& end, std::size_t searchFrom = 0);

private:
    const std::string m_start;
    const std::string m_end;
    std::string m_text;
    bool m_collecting = false;
    bool m_found = false;
};

}  // namespace raxoeng
