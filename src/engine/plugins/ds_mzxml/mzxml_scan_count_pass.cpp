#include "mzxml_scan_count_pass.h"

#include <algorithm>
#include <cstring>

#include "mzxml_numbers.h"
#include "mzxml_reader.h"

namespace raxoeng {
namespace {

const std::string kScanCount = "scanCount";

}  // namespace

MzXmlScanCountPass::MzXmlScanCountPass(MzXmlFile& file, const std::string& elementTag)
    : m_file(file), m_start("<" + elementTag), m_element(elementTag) {}

void MzXmlScanCountPass::run() {
    int64_t base = 0;  // file offset of the block's first byte
    int64_t from = 0;  // where the texts looked for may start
    for (;;) {
        m_block = m_file.bytesAt(base, MzXmlFile::kBufferSize);
        m_base = base;
        if (m_block.empty()) return;
        const int64_t blockEnd = base + static_cast<int64_t>(m_block.size());
        const bool last = blockEnd >= m_file.size() || m_block.size() < MzXmlFile::kBufferSize;
        if (last) m_end = blockEnd;
        // Every text starting before `to` has its whole line inside the block.
        const int64_t to = last ? blockEnd : blockEnd - kLineBytes - 1;
        searchScanCounts(from, to);
        searchElement(from, to);
        if (last) return;
        // The next block holds every line that a text starting at `to` or later may need.
        const int64_t next = to - kLineBytes;
        const void* feed = ::memrchr(m_block.data(), '\n', static_cast<std::size_t>(next - base));
        if (feed != nullptr) m_lineFeedEnd = base + (static_cast<const char*>(feed) - m_block.data()) + 1;
        base = next;
        from = to;
    }
}

int64_t MzXmlScanCountPass::lineFeedEndBefore(int64_t at) {
    if (m_feedBase != m_base || at < m_feedSearched) {
        m_feedBase = m_base;
        m_feedSearched = m_base;
        m_feedEnd = m_lineFeedEnd;
    }
    const char* from = m_block.data() + (m_feedSearched - m_base);
    const void* feed = ::memrchr(from, '\n', static_cast<std::size_t>(at - m_feedSearched));
    m_bytesRevisited += static_cast<uint64_t>(at - m_feedSearched);
    if (feed != nullptr) m_feedEnd = m_feedSearched + (static_cast<const char*>(feed) - from) + 1;
    m_feedSearched = at;
    return m_feedEnd;
}

std::pair<int64_t, int64_t> MzXmlScanCountPass::lineAround(int64_t at) {
    const int64_t after = lineFeedEndBefore(at);
    const int64_t start = after + (at - after) / kLineBytes * kLineBytes;
    const int64_t limit = std::min(start + kLineBytes, m_end - 1);
    if (limit <= start) return {start, start};
    const char* first = m_block.data() + (start - m_base);
    const void* end = std::memchr(first, '\n', static_cast<std::size_t>(limit - start));
    return {start, end != nullptr ? start + (static_cast<const char*>(end) - first) + 1 : limit};
}

std::string_view MzXmlScanCountPass::lineText(std::pair<int64_t, int64_t> line) const {
    return std::string_view(m_block.data() + (line.first - m_base), static_cast<std::size_t>(line.second - line.first));
}

void MzXmlScanCountPass::searchScanCounts(int64_t from, int64_t to) {
    const char* bytes = m_block.data();
    const std::size_t name = kScanCount.size();
    std::size_t pos = static_cast<std::size_t>(from - m_base) + name;
    const std::size_t stop = std::min(static_cast<std::size_t>(to - m_base) + name, m_block.size());
    std::string line, value;
    int64_t lastLine = -1;  // the start of the line read last
    while (pos < stop) {
        const void* hit = std::memchr(bytes + pos, '=', stop - pos);
        if (hit == nullptr) return;
        const std::size_t equals = static_cast<const char*>(hit) - bytes;
        pos = equals + 1;
        // Most '=' end other attributes: their last letter tells them apart at once.
        if (bytes[equals - 1] != 't' || std::memcmp(bytes + equals - name, kScanCount.data(), name) != 0) continue;
        const auto around = lineAround(m_base + static_cast<int64_t>(equals - name));
        if (m_base + static_cast<int64_t>(equals) >= around.second) continue;
        // The first value of a line is its answer: further hits on the same line change nothing.
        if (around.first == lastLine) continue;
        lastLine = around.first;
        line.assign(lineText(around));
        m_bytesRevisited += line.size();
        if (!MzXmlReader::getAttribute(line, kScanCount, value)) continue;
        m_scanCount = static_cast<uint32_t>(leadingInt(value));
        m_found = true;
    }
}

void MzXmlScanCountPass::searchElement(int64_t from, int64_t to) {
    for (int64_t at = std::max(from, m_elementFrom); at < to;) {
        const char* first = m_block.data() + (at - m_base);
        const char* text = static_cast<const char*>(std::memchr(first, '<', static_cast<std::size_t>(to - at)));
        if (text == nullptr) return;
        const int64_t open = at + (text - first);
        at = open + 1;
        const int64_t left = m_base + static_cast<int64_t>(m_block.size()) - open;  // bytes from the '<' on
        if (left >= 5 && text[1] == 's' && std::memcmp(text, "<scan", 5) == 0) m_scanStarts.push_back(open);
        const int64_t length = static_cast<int64_t>(m_start.size());
        // Most '<' start other elements: their first letter tells them apart at once.
        if (left < length || text[1] != m_start[1] || std::memcmp(text, m_start.data(), m_start.size()) != 0) continue;
        const auto around = lineAround(open);
        if (open + length > around.second) continue;
        collectElement(around);
        at = m_elementFrom;
    }
}

void MzXmlScanCountPass::collectElement(std::pair<int64_t, int64_t> startLine) {
    m_element.feed(lineText(startLine));
    // The file's own lines take the rest; they reuse the block's buffer, read again after.
    m_file.seek(startLine.second);
    std::string_view line;
    while (m_element.collecting() && m_file.readLineView(line)) m_element.feed(line);
    m_elementFrom = m_file.position();
    m_block = m_file.bytesAt(m_base, MzXmlFile::kBufferSize);
}

}  // namespace raxoeng
