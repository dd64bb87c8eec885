#pragma once
// One pass over a whole mzXML file for the value of the scan count attribute on the last line
// that gives one, and for the last element of a tag, both as the lines of
// MzXmlFile::readLineView from the start of the file give them (a text split over two line
// pieces is not seen), but found without walking through the lines.
//
// Blocks of the file are searched for '=' and '<', which the peaks' base64 text holds only as
// its final padding and never. The line around a hit follows from the last line feed before
// it: lines start after every line feed and every kLineWindow - 1 bytes after that, and the
// last byte of the file belongs to none. A block's hits are looked at only as far as their
// whole line lies in the block; the next block starts early enough to hold the lines of the
// rest. The element is collected through the file's own lines from its start line on, and
// the search for a start goes on after the lines collected.
//
// On the way it notes where scan elements start ("<scan"), for the checks of the scan index.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mzxml_file.h"
#include "mzxml_last_element_search.h"

namespace raxoeng {

class MzXmlScanCountPass {
public:
    MzXmlScanCountPass(MzXmlFile& file, const std::string& elementTag);

    // Searches the file from its start; the file's position is left anywhere.
    void run();

    bool found() const { return m_found; }
    uint32_t scanCount() const { return m_scanCount; }
    MzXmlLastElementSearch& element() { return m_element; }
    // Ascending offsets of "<scan" in the file, all but those inside the collected elements.
    std::vector<int64_t>& scanStarts() { return m_scanStarts; }
    // The bytes the pass has looked at again after its search: searched back for line feeds,
    // and copied as the lines of hits. A pass costs about the file's length when this stays
    // about the file's length too, however many hits a line holds.
    uint64_t bytesRevisited() const { return m_bytesRevisited; }

private:
    static constexpr int64_t kLineBytes = static_cast<int64_t>(MzXmlFile::kLineWindow) - 1;

    // The file offsets [start, end) of the line holding the byte at `at`, which lies in the
    // block with its whole line.
    std::pair<int64_t, int64_t> lineAround(int64_t at);
    // The offset after the last line feed before `at` (or before the block). The search for it
    // goes on from where the last call left it while the offsets asked for ascend in one
    // block, so a block without line feeds costs its length once, not once per hit.
    int64_t lineFeedEndBefore(int64_t at);
    std::string_view lineText(std::pair<int64_t, int64_t> line) const;
    // Hits of "scanCount=" starting in [from, to).
    void searchScanCounts(int64_t from, int64_t to);
    // Element starts in [from, to) after the last element collected.
    void searchElement(int64_t from, int64_t to);
    void collectElement(std::pair<int64_t, int64_t> startLine);

    MzXmlFile& m_file;
    const std::string m_start;        // "<" and the tag
    MzXmlLastElementSearch m_element;
    std::string_view m_block;
    int64_t m_base = 0;               // file offset of m_block[0]
    int64_t m_end = INT64_MAX;        // end of the file's bytes, once the last block is read
    int64_t m_lineFeedEnd = 0;        // the offset after the last line feed before the block
    int64_t m_feedBase = -1;          // the block (its m_base) that the next two describe
    int64_t m_feedSearched = 0;       // lineFeedEndBefore has searched the block up to here
    int64_t m_feedEnd = 0;            // the offset after the last line feed before that
    int64_t m_elementFrom = 0;        // the first offset after the last element collected
    std::vector<int64_t> m_scanStarts;
    uint32_t m_scanCount = 0;
    uint64_t m_bytesRevisited = 0;
    bool m_found = false;
};

}  // namespace raxoeng
