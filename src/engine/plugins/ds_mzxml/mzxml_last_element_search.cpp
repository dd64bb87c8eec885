/*
 * Gathers an element's lines in m_text and starts over at the next start tag, so that the last
 * element fed is the one left.
 */
#include "mzxml_last_element_search.h"

namespace raxoeng {

MzXmlLastElementSearch::MzXmlLastElementSearch(const std::string& tag)
    : m_start("<" + tag), m_end("</" + tag + ">") {}

void MzXmlLastElementSearch::feed(std::string_view line) {
    if (m_collecting) {
        // The end tag may be split between two lines, so the search goes back by its length less
        // one: with 100 characters held and an end tag of 7, it starts at 94.
        const std::size_t known = m_text.size() >= m_end.size() ? m_text.size() - m_end.size() + 1 : 0;
        m_text.append(line.data(), line.size());
        m_collecting = wantsMore(m_text, m_end, known);
        return;
    }
    // string_view::find stops only at '<', which the peaks' base64 text never holds.
    if (line.find(m_start) == std::string_view::npos) return;
    m_text.assign(line.data(), line.size());
    m_collecting = wantsMore(m_text, m_end);
    m_found = true;
}

bool MzXmlLastElementSearch::wantsMore(const std::string& text, const std::string& end, std::size_t searchFrom) {
    return text.find(end, searchFrom) == std::string::npos && text.size() < kMaxCollected;
}

}  // namespace raxoeng
