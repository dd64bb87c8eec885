/*
 * Reads scan data and run metadata from an mzXML file by plain text search, without building an
 * XML tree. Opening checks the header lines, counts the scans in one pass and fills m_offsets,
 * from the file's own index if each entry holds up, otherwise by searching for scan starts.
 * m_offsets carries one closing entry more than there are scans, so scan n covers the bytes from
 * m_offsets[n - 1] up to m_offsets[n], and both scan readers rely on that. Peak text and decoded
 * values live in members reused from scan to scan, so a values pointer lasts only until the next
 * peak read or release.
 */
#include "mzxml_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "ds/utils.h"
#include "mzxml_duration.h"
#include "mzxml_last_element_search.h"
#include "mzxml_numbers.h"
#include "mzxml_peak_decoder.h"
#include "mzxml_scan_count_pass.h"
#include "pal/code_cvt.h"
#include "pal/str_code_cvt_error.h"
#include "pal/thread_scratch.h"
#include "pal/str_decode_error.h"
#include "pal/utf8_lenient.h"

namespace raxoeng {
namespace {

constexpr int kHeaderLines = 26;
constexpr std::size_t kScanBlock = 102400;
// The peak reads keep the text of a scan up to this size for the next scan, and a larger one
// while the scans fill at least half of it (PAL::releaseIfLarge).
constexpr std::size_t kKeptScanBytes = 16 * 1024 * 1024;
// A scan's text is read in pieces of this many bytes.
constexpr std::size_t kReadPieceBytes = 4 * 1024 * 1024;

// The lengths of these two texts matter as well: the shorter bounds how many scans a file can
// hold, the longer sets the overlap between blocks.
const std::string kScanStart = "<scan";
const std::string kRunEnd = "</msRun>";

void post(const EventSocketPtr& events, int32_t level, const PAL::Message& message) {
    sendLogEvent(events, level, message);
}

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// A line of the file as an event argument; bytes that are not UTF-8 become U+FFFD.
std::wstring lineText(const std::string& line) { return PAL::utf8ToWideLenient(line); }

// Offsets of every "<scan" and the last "</msRun>" in a block of the file, given the
// block's file offset and the first file offsets not yet looked at for each text.
struct ScanSearch {
    // Ascending, because blocks are searched from front to back. May hold one entry more than the
    // limit, which is how too many scans are noticed.
    std::vector<int64_t> starts;
    // Stays -1 until a hit; each later hit replaces the earlier one.
    int64_t runEnd = -1;
};

void searchBlock(const char* block, std::size_t length, int64_t base, int64_t scanFrom, int64_t runFrom,
                 ScanSearch& result, std::size_t limit) {
    // Reports hits as file offsets until onHit returns false.
    const auto find = [&](const std::string& what, int64_t from, auto&& onHit) {
        // Bytes carried over from the previous block were partly searched already; starting at
        // `from` keeps a hit there from being reported twice.
        std::size_t pos = from > base ? static_cast<std::size_t>(from - base) : 0;
        // A text cut off by the end of the block is not matched here; the caller carries those
        // bytes into the next block.
        while (pos + what.size() <= length) {
            const void* hit = ::memmem(block + pos, length - pos, what.data(), what.size());
            if (hit == nullptr) return;
            const std::size_t at = static_cast<const char*>(hit) - block;
            if (!onHit(base + static_cast<int64_t>(at))) return;
            pos = at + what.size();
        }
    };
    find(kScanStart, scanFrom, [&](int64_t offset) {
        result.starts.push_back(offset);
        // Stops after limit + 1 hits: with a limit of 3 the fourth start is still stored, then 4
        // <= 3 ends the search. The extra entry proves the excess without collecting the rest.
        return result.starts.size() <= limit;
    });
    find(kRunEnd, runFrom, [&](int64_t offset) {
        result.runEnd = offset;
        // Goes on to the end of the block, so that the last hit wins.
        return true;
    });
}

const char* const kDataProcessing = "dataProcessing";

}  // namespace

bool MzXmlReader::open(const std::wstring& path, bool browseOnly, const EventSocketPtr& events,
                       const ProgressPtr& progress) {
    m_path = path;
    m_status = kStatusNone;
    m_openError = 0;
    m_scanCount = 0;
    m_offsets.clear();
    // Results kept from a file opened earlier would otherwise answer for this one in scanStartsAt
    // and dataProcessingText.
    forgetScanCountPass();
    // A file name is bytes, UTF-8 or not.
    if (!m_file.open(PAL::fileNameToBytes(path))) {
        // Zero means no open error, so a failure that left errno at 0 is stored as EIO.
        m_openError = errno != 0 ? errno : EIO;
        return false;
    }
    if (!checkHeader(events)) return false;
    // Leaves the scan count at 0 and the offsets empty, so the scan readers return false, and
    // dataProcessingText has to search the file itself.
    if (browseOnly) return true;
    // Must come before the index: both ways of filling m_offsets compare their result with
    // m_scanCount, and the entry check uses the scan starts this pass collects.
    if (!readScanCount(events)) {
        m_status = kStatusNoScanCount;
        return false;
    }
    // An index that cannot be used is no failure of the open, only the reason for the slower
    // search.
    if (readIndex(events, progress)) return true;
    post(events, PAL::LogEvent::kDebug1, PAL::Message(0x4C0336B0));
    if (!buildIndexByScanning(events, progress)) {
        m_status = kStatusNoIndex;
        return false;
    }
    return true;
}

bool MzXmlReader::checkHeader(const EventSocketPtr& events) {
    m_file.seek(0);
    bool xml = false, mzXml = false, msRun = false, version = false;
    std::string line;
    // The markers may stand on different lines and in any order; each flag stays set once its text
    // was seen.
    for (int i = 0; i < kHeaderLines && readLine(line); ++i) {
        xml = xml || contains(line, "<?xml");
        mzXml = mzXml || contains(line, "<mzXML");
        msRun = msRun || contains(line, "<msRun ");
        version = version || contains(line, "mzXML_2.0") || contains(line, "mzXML_idx_2.0.xsd") ||
                  contains(line, "mzXML_2.1") || contains(line, "mzXML_idx_2.1.xsd");
    }
    // Tested first, so a file without a known schema version gets this status whatever else its
    // header lacks.
    if (!version) {
        m_status = kStatusNoSchema;
        post(events, PAL::LogEvent::kError, PAL::Message(0xCC0236B1));
        return false;
    }
    if (xml) return mzXml && msRun;
    // Reached only when no line held the XML declaration, so with these two missing as well all
    // three names are reported.
    if (!mzXml && !msRun) {
        m_status = kStatusHeaderMissing;
        for (const wchar_t* element : {L"?xml", L"mzXML", L"msRun"})
            post(events, PAL::LogEvent::kError, PAL::Message(0xCC0236B0).arg(element));
    }
    return false;
}

bool MzXmlReader::readScanCount(const EventSocketPtr& events) {
    // Zero doubles as "not counted yet"; a count already read is not looked for again.
    if (m_scanCount != 0) return true;
    // The same pass finds the last data processing element, which readDataProcessing would
    // otherwise search the whole file for once more. The scan count is looked for on every
    // line, also on those that belong to the element.
    MzXmlScanCountPass pass(m_file, kDataProcessing);
    pass.run();
    if (pass.found()) m_scanCount = pass.scanCount();
    // Set even when the pass found no such element, so that its absence is remembered and costs no
    // second search.
    m_processingKnown = true;
    m_processingFound = pass.element().found();
    m_processingText.swap(pass.element().text());
    // scanStartsAt searches this list by bisection and therefore needs it in ascending order.
    m_scanStarts.swap(pass.scanStarts());
    post(events, PAL::LogEvent::kDebug1, PAL::Message(0x4C0336B3).arg(m_scanCount));
    return pass.found();
}

void MzXmlReader::forgetScanCountPass() {
    m_processingKnown = false;
    m_processingFound = false;
    // Swapping with an empty temporary gives the memory back, which clear() need not do.
    std::string().swap(m_processingText);
    std::vector<int64_t>().swap(m_scanStarts);
}

bool MzXmlReader::scanStartsAt(int64_t offset) {
    // The list spares a file access per index entry. An offset missing from it is not refused yet:
    // the bytes in the file decide.
    if (std::binary_search(m_scanStarts.begin(), m_scanStarts.end(), offset)) return true;
    return m_file.startsWith(offset, kScanStart);
}

// Returns 0 when there is no usable offset, which readIndex treats as a file without index.
int64_t MzXmlReader::readIndexOffset(const EventSocketPtr& events) {
    int64_t offset = 0;
    // Only the last kLineWindow bytes are searched, as the element stands near the end of the
    // file. If several lines hold one, the last counts.
    if (m_file.seek(m_file.size() - static_cast<int64_t>(MzXmlFile::kLineWindow))) {
        std::string line, text, nil;
        while (readLine(line)) {
            if (!getElementText(line, "indexOffset", text)) continue;
            // An element marked nil has no value, so any text in it is ignored and the offset
            // becomes 0.
            const bool isNil = getAttribute(line, "xsi:nil", nil) && (nil == "1" || nil == "true");
            offset = isNil ? 0 : leadingInt64(text);
        }
    }
    post(events, PAL::LogEvent::kDebug1, PAL::Message(0x4C0336B4).arg(static_cast<long long>(offset)));
    return offset;
}

bool MzXmlReader::readIndex(const EventSocketPtr& events, const ProgressPtr& progress) {
    const int64_t indexOffset = readIndexOffset(events);
    if (indexOffset <= 0) return false;
    std::string line, name;
    // An offset outside the file names no index: the position is not moved there.
    const bool inFile = indexOffset < m_file.size() && m_file.seek(indexOffset);
    // The order of the tests matters: a line is read only after the position was moved. That line
    // must itself carry name="scan", otherwise the offset does not lead to the scan index.
    if (!inFile || !readLine(line) || !getAttribute(line, "name", name) || name != "scan") {
        post(events, PAL::LogEvent::kDebug1, PAL::Message(0x4C0336B5));
        return false;
    }
    if (readIndexEntries(indexOffset, events, progress)) return true;
    m_offsets.clear();
    return false;
}

// Every entry must name the next scan number and an offset inside the part of the file
// before the index, after the previous scan's offset, where a scan element starts; an
// entry that does not is reported like an entry without offset.
bool MzXmlReader::readIndexEntries(int64_t indexOffset, const EventSocketPtr& events, const ProgressPtr& progress) {
    const PAL::SmartPtr<PAL::Progress> stepper(new PAL::Progress(progress, m_scanCount, 1));
    m_offsets.clear();
    m_offsets.reserve(reservableOffsets());
    std::string line, id, text;
    uint32_t expected = 1;
    while (readLine(line)) {
        // Reading stops only here or at the end of the file; any line before it that is not a
        // complete entry makes the whole index fail. Each line can supply just one entry, since
        // the first id and offset are taken.
        if (contains(line, "</index")) break;
        if (!getAttribute(line, "id", id) || !getElementText(line, "offset", text)) {
            post(events, PAL::LogEvent::kDebug2, PAL::Message(0x4C0336B7).arg(lineText(line)));
            return false;
        }
        const int32_t found = leadingInt(id);
        // The sign is tested before the cast, which would turn -1 into 4294967295. If the third
        // entry has id 5, expected is 3 and the index is refused.
        if (found < 0 || static_cast<uint32_t>(found) != expected) {
            post(events, PAL::LogEvent::kDebug2, PAL::Message(0x4C0336B6).arg(found).arg(expected));
            return false;
        }
        const int64_t offset = leadingInt64(text);
        // With -1 as the previous offset the first entry may even be 0. The comparisons come
        // before scanStartsAt because that one may have to read the file.
        const int64_t previous = m_offsets.empty() ? -1 : m_offsets.back();
        if (offset <= previous || offset >= indexOffset || !scanStartsAt(offset)) {
            post(events, PAL::LogEvent::kDebug2, PAL::Message(0x4C0336B7).arg(lineText(line)));
            return false;
        }
        m_offsets.push_back(offset);
        // Without a listener the message for each scan is not even built.
        if (events) post(events, PAL::LogEvent::kDebug3, PAL::Message(0x4C0336B1).arg(expected).arg(static_cast<long long>(offset)));
        stepper->step(1);
        ++expected;
    }
    // Catches an index that is consistent in itself but lists fewer or more scans than were
    // counted.
    if (m_offsets.size() != m_scanCount) {
        post(events, PAL::LogEvent::kDebug1,
             PAL::Message(0x4C0336B2).arg(static_cast<unsigned long long>(m_offsets.size())).arg(m_scanCount));
        return false;
    }
    // The closing entry: the last scan ends where the index begins. Offsets 500 and 900 with the
    // index at 1500 give 500, 900, 1500, so scan 2 is read from 900 up to 1500.
    m_offsets.push_back(indexOffset);
    return true;
}

// Counts every "<scan" of the file (also the start of longer names that begin with it);
// the last scan ends at the last "</msRun>" after it, or at the end of the file.
bool MzXmlReader::buildIndexByScanning(const EventSocketPtr& events, const ProgressPtr& progress) {
    const PAL::SmartPtr<PAL::Progress> stepper(new PAL::Progress(progress, m_scanCount, 1));
    m_offsets.clear();
    ScanSearch search;
    search.starts.reserve(reservableOffsets());
    // One byte less than the longest text: a "</msRun>" cut by the block's end has at most 7 of
    // its 8 bytes there.
    const std::size_t overlap = kRunEnd.size() - 1;
    std::vector<char> block(kScanBlock + overlap);
    int64_t base = 0;  // file offset of block[0]
    std::size_t length = 0;
    int64_t scanFrom = 0, runFrom = 0;
    bool exceeded = false;
    for (;;) {
        // Appends behind the kept bytes; base + length is the first file offset not yet read.
        const std::size_t got = m_file.readAt(base + static_cast<int64_t>(length), kScanBlock, block.data() + length);
        if (got == 0) break;
        length += got;
        const std::size_t before = search.starts.size();
        searchBlock(block.data(), length, base, scanFrom, runFrom, search, m_scanCount);
        // `before` skips the starts of earlier blocks, so each scan is reported and counted as
        // progress once.
        for (std::size_t i = before; i < search.starts.size() && !exceeded; ++i) {
            if (i >= m_scanCount) {
                exceeded = true;
                break;
            }
            if (events)
                post(events, PAL::LogEvent::kDebug3,
                     PAL::Message(0x4C0336B1).arg(static_cast<unsigned int>(i + 1)).arg(static_cast<long long>(search.starts[i])));
            stepper->step(1);
        }
        if (exceeded) break;
        // Keep the last bytes, where a text may begin that the next block completes.
        const std::size_t kept = std::min(length, overlap);
        // First offset where a "<scan" could not be seen whole. With 102400 bytes read it is
        // 102396: a start at 102395 fills the bytes up to 102399 and was found already. The kept
        // bytes begin at 102393, so without this a start in the first three would count twice.
        scanFrom = base + static_cast<int64_t>(length) - static_cast<int64_t>(kScanStart.size()) + 1;
        runFrom = base + static_cast<int64_t>(length) - static_cast<int64_t>(kRunEnd.size()) + 1;
        // The two ranges can overlap when the block holds few bytes, hence memmove rather than
        // memcpy.
        std::memmove(block.data(), block.data() + length - kept, kept);
        base += static_cast<int64_t>(length - kept);
        length = kept;
    }
    const std::size_t found = search.starts.size();
    // The count must match exactly; a partial list would assign wrong bytes to scan numbers.
    if (exceeded || found != m_scanCount) {
        post(events, PAL::LogEvent::kError,
             PAL::Message(0xCC0236B2).arg(static_cast<unsigned long long>(found)).arg(m_scanCount));
        return false;
    }
    int64_t end = m_file.size();
    if (found > 0 && search.runEnd > search.starts.back()) end = search.runEnd;
    m_offsets.swap(search.starts);
    m_offsets.push_back(end);
    return true;
}

std::size_t MzXmlReader::reservableOffsets() const {
    // The scan count is just a number in the file, so the reservation is bounded by what fits:
    // each start takes 5 bytes, so a file of 1000 bytes reserves at most 201 entries even if it
    // announces millions.
    const uint64_t room = static_cast<uint64_t>(m_file.size()) / kScanStart.size() + 1;
    return static_cast<std::size_t>(std::min<uint64_t>(m_scanCount, room));
}

bool MzXmlReader::readScanInfo(uint32_t n, MzXmlScanInfo& info) {
    // Scan numbers start at 1. The last test covers offsets that were never filled, and guarantees
    // that m_offsets[n] exists.
    if (n < 1 || n > m_scanCount || n >= m_offsets.size()) return false;
    info = MzXmlScanInfo();
    bool polaritySeen = false;
    bool msLevelSeen = false;
    bool startTagOpen = true;  // until the '>' that ends the scan's start tag
    // The scan's lines end where the next scan starts: a scan without peaks never makes the
    // reader walk through the rest of the file.
    const int64_t end = m_offsets[n];
    m_file.seek(m_offsets[n - 1]);
    std::string line, value;
    while (readLineBefore(end, line)) {
        if (startTagOpen && line.find('>') != std::string::npos) startTagOpen = false;
        // The scan's attributes stand before its peaks: the line of the peaks, whose encoded
        // values are most of the scan's bytes, is searched only up to them.
        const std::size_t peaks = line.find("<peaks");
        if (peaks != std::string::npos) line.resize(peaks);
        for (const char* name : {"num", "msLevel", "polarity", "retentionTime", "totIonCurrent", "peaksCount"}) {
            // A badly written attribute does not end the reading; it only marks the result, so
            // that the caller can tell a missing value from one that could not be read.
            if (attributeUnreadable(line, name)) info.wellFormed = false;
        }
        // A different number means that the offset leads to another scan. A line without the
        // attribute passes.
        if (getAttribute(line, "num", value) && leadingInt64(value) != static_cast<int64_t>(n)) return false;
        if (getAttribute(line, "msLevel", value)) {
            info.msLevel = leadingInt(value);
            msLevelSeen = true;
        }
        if (getAttribute(line, "polarity", value)) {
            // Any other value leaves the polarity as MzXmlScanInfo sets it; the 0 after the loop
            // is only for scans without the attribute.
            if (value == "+") info.polarity = 0;
            if (value == "-") info.polarity = 1;
            polaritySeen = true;
        }
        if (getAttribute(line, "retentionTime", value)) parseDurationSeconds(value, info.retentionTime);
        if (getAttribute(line, "totIonCurrent", value)) info.totalIonCurrent = leadingDouble(value);
        if (contains(line, "<precursorMz")) {
            // The element may span several lines, so a copy is extended to its end tag while
            // `line` stays as it was.
            std::string text = line;
            collectUntil("</precursorMz>", end, text);
            if (getElementText(text, "precursorMz", value)) info.precursorMz = leadingDouble(value);
            if (getAttribute(text, "precursorCharge", value)) info.precursorCharge = leadingInt(value);
            if (attributeUnreadable(text, "precursorCharge")) info.wellFormed = false;
        }
        if (peaks != std::string::npos) break;
    }
    // No '>' was found up to the peaks or the scan's end, so the start tag is cut off and its
    // attributes cannot be relied on.
    if (startTagOpen) return false;
    if (!msLevelSeen) info.wellFormed = false;
    if (!polaritySeen) info.polarity = 0;
    return true;
}

bool MzXmlReader::readPeaks(uint32_t n, std::vector<float>& mz, std::vector<float>& intensity,
                            const EventSocketPtr& events) {
    mz.clear();
    intensity.clear();
    const float* values = nullptr;
    std::size_t pairs = 0;
    // Whenever this is false the pair count is 0, so both vectors end up empty.
    const bool complete = readPeakValues(n, values, pairs, events);
    mz.resize(pairs);
    intensity.resize(pairs);
    for (std::size_t i = 0; i < pairs; ++i) {
        mz[i] = values[2 * i];
        intensity[i] = values[2 * i + 1];
    }
    // Only after the copy: `values` points into m_values, whose memory may be given back here.
    releaseIfLarge();
    return complete;
}

bool MzXmlReader::readPeakValues(uint32_t n, const float*& values, std::size_t& pairs, const EventSocketPtr& events,
                                 const std::function<void()>& poll) {
    values = m_values.data();
    pairs = 0;
    // releaseIfLarge reads this count, so a read that stops early or throws counts as having used
    // nothing.
    m_valuesUsed = 0;
    if (n < 1 || n > m_scanCount || n >= m_offsets.size()) return false;
    const int64_t begin = m_offsets[n - 1];
    std::string& text = m_scanText;
    // Read in pieces (the poll between them), each appended to the text: the text is never
    // filled with zeros first only to be overwritten.
    const std::size_t length = static_cast<std::size_t>(m_offsets[n] - begin);
    text.clear();
    text.reserve(length);
    m_readPiece.resize(std::min(length, kReadPieceBytes));
    while (text.size() < length) {
        if (poll) poll();
        const std::size_t wanted = std::min(length - text.size(), kReadPieceBytes);
        const std::size_t got = m_file.readAt(begin + static_cast<int64_t>(text.size()), wanted, m_readPiece.data());
        text.append(m_readPiece.data(), got);
        // A short read means the file gave no more; what was read is still evaluated.
        if (got < wanted) break;
    }

    std::string value;
    // A missing count is taken as 0, which makes a scan without peaks complete.
    int64_t peaksCount = getAttribute(text, "peaksCount", value) ? leadingInt(value) : 0;
    const std::size_t peaks = text.find("<peaks ");
    if (peaks != std::string::npos && peaksCount > 0) {
        std::string missing;
        for (const char* attribute : {"precision=\"32\"", "byteOrder=\"network\"", "pairOrder=\"m/z-int\""}) {
            // Compared as exact text, so other quotes or spacing count as missing too.
            if (text.find(attribute, peaks) != std::string::npos) continue;
            if (!missing.empty()) missing += ",";
            missing += attribute;
        }
        // Compressed peaks are refused like 64-bit ones: decoded as raw floats they would be
        // garbage, with no error whenever their length happened to fit the peak count.
        const std::size_t tagEnd = text.find('>', peaks);
        const std::string peaksTag = text.substr(peaks, tagEnd == std::string::npos ? std::string::npos : tagEnd - peaks);
        std::string compression;
        // An absent attribute means uncompressed. One that is present but unreadable is refused,
        // since its value is unknown.
        const bool compressed = (getAttribute(peaksTag, "compressionType", compression) && compression != "none") ||
                                attributeUnreadable(peaksTag, "compressionType");
        if (compressed) {
            if (!missing.empty()) missing += ",";
            missing += "compressionType=\"none\"";
        }
        if (missing.empty()) {
            const std::size_t start = tagEnd == std::string::npos ? text.size() : tagEnd + 1;
            const std::size_t stop = std::min(text.find("</peaks>", start), text.size());
            const std::string_view encoded(text.data() + start, stop - start);
            // Two floats per peak, m/z and then intensity. The count is held in 64 bits, so
            // doubling it does not overflow.
            const std::size_t wanted = static_cast<std::size_t>(2 * peaksCount);
            const std::size_t count = MzXmlPeakDecoder::decode(encoded, wanted + 1, m_values, poll);
            m_valuesUsed = count;
            // Fetched again because decoding may have grown the vector and moved its storage.
            values = m_values.data();
            // Too few values end in an exception, not in a false return, so callers must be ready
            // for both.
            if (count < wanted) throw PAL::StrDecodeError(1, static_cast<uint32_t>(encoded.size()), 631, "pal/string");
            // A single pair of zeros stands for an empty scan and is returned as complete with no
            // pairs.
            if (peaksCount == 1 && values[0] == 0.0f && values[1] == 0.0f) {
                peaksCount = 0;
            } else {
                // The count is wanted or wanted + 1 here; with 10 peaks that is 20 or 21, and the
                // division gives 10 either way.
                pairs = count / 2;
            }
        } else {
            // The values are not decoded, so the pair count stays 0 and the mismatch below is
            // reported as well.
            post(events, PAL::LogEvent::kError, PAL::Message(0xCC0236B3).arg(n).arg(PAL::utf8ToWideLenient(missing)));
        }
    }
    // The sign is tested before the cast, so a negative count is never complete.
    const bool complete = peaksCount >= 0 && pairs == static_cast<uint64_t>(peaksCount);
    if (!complete)
        post(events, PAL::LogEvent::kError,
             PAL::Message(0xCC0236B4).arg(n).arg(static_cast<long long>(peaksCount)).arg(static_cast<unsigned long long>(pairs)));
    return complete;
}

void MzXmlReader::releaseIfLarge() {
    // m_values only grows, so its size says nothing about the last scan; the used count is passed
    // instead. Pointers from readPeakValues must no longer be in use.
    PAL::releaseIfLarge(m_values, PAL::kKeptScratchElements, m_valuesUsed);
    PAL::releaseIfLarge(m_scanText, kKeptScanBytes, m_scanText.size());
}

bool MzXmlReader::readLineBefore(int64_t limit, std::string& line) {
    const int64_t at = m_file.position();
    if (at >= limit || !readLine(line)) return false;
    // A line may run into the next scan. Starting at 100 with a limit of 130, a line of 50 bytes
    // is cut to 30. The file position is then past the limit, so the next call returns false.
    if (at + static_cast<int64_t>(line.size()) > limit) line.resize(static_cast<std::size_t>(limit - at));
    return true;
}

// Only the part of the text that may hold a new end is searched again for it, so that a long
// element without its end costs one pass.
void MzXmlReader::collectUntil(const std::string& end, int64_t limit, std::string& text) {
    std::string line;
    std::size_t searchFrom = 0;
    while (MzXmlLastElementSearch::wantsMore(text, end, searchFrom) && readLineBefore(limit, line)) {
        // An end tag may be split between two lines, so the search backs up by its length less
        // one. With 100 bytes of text and the 14 bytes of "</precursorMz>" it resumes at 87, since
        // an end starting at 86 would have been complete.
        searchFrom = text.size() >= end.size() ? text.size() - end.size() + 1 : 0;
        text += line;
    }
}

bool MzXmlReader::collectLastElement(const std::string& tag, std::string& text) {
    m_file.seek(0);
    MzXmlLastElementSearch search(tag);
    std::string_view line;
    while (m_file.readLineView(line)) search.feed(line);
    // Without a hit the caller's text stays as it was.
    if (search.found()) text.swap(search.text());
    return search.found();
}

bool MzXmlReader::dataProcessingText(std::string& text) {
    // True after a browse-only open, where the counting pass did not run.
    if (!m_processingKnown) return collectLastElement(kDataProcessing, text);
    // Copied, not swapped, so that a later call still finds it.
    if (m_processingFound) text = m_processingText;
    return m_processingFound;
}

bool MzXmlReader::readDataProcessing(MzXmlDataProcessing& out, const EventSocketPtr& events) {
    std::string text;
    if (!dataProcessingText(text)) {
        post(events, PAL::LogEvent::kDebug1, PAL::Message(0x4C0336B8).arg(L"dataProcessing"));
        return false;
    }
    std::string value;
    out.centroided = getAttribute(text, "centroided", value) && value == "1";
    // Searched inside the software start tag only, so a name attribute elsewhere in the element is
    // not taken for it.
    if (getAttribute(getStartTag(text, "software"), "name", value)) out.softwareName = value;
    return true;
}

std::unique_ptr<MzXmlInstrument> MzXmlReader::readInstrument() {
    auto instrument = std::make_unique<MzXmlInstrument>();
    std::string text;
    // The result can be ignored: an empty text gives empty start tags, and the instrument is
    // returned with its fields unset, never as null.
    collectLastElement("msInstrument", text);
    const std::pair<const char*, std::string*> parts[] = {
        {"msManufacturer", &instrument->manufacturer}, {"msModel", &instrument->model},
        {"msIonisation", &instrument->ionisation},     {"msMassAnalyzer", &instrument->massAnalyzer},
        {"msDetector", &instrument->detector},
    };
    std::string value;
    for (const auto& part : parts) {
        const std::string tag = getStartTag(text, part.first);
        // The category must be present but its content is not used; the second call overwrites it
        // with the value.
        if (getAttribute(tag, "category", value) && getAttribute(tag, "value", value)) *part.second = value;
    }
    const std::string operatorTag = getStartTag(text, "operator");
    std::string first, last;
    const bool hasFirst = getAttribute(operatorTag, "first", first);
    const bool hasLast = getAttribute(operatorTag, "last", last);
    if (hasFirst || hasLast) instrument->operatorName = first + (first.empty() ? "" : " ") + last;
    return instrument;
}

// Takes the first place where the name is directly followed by '='. On failure `value` keeps its
// old content, so callers must look at the result.
bool MzXmlReader::getAttribute(const std::string& text, const std::string& name, std::string& value) {
    const std::size_t at = text.find(name + "=");
    if (at == std::string::npos) return false;
    // Skips the '=' and the opening quote: in num="12" the name is at 0, so the value starts at 5
    // and ends before the quote at 7.
    const std::size_t start = at + name.size() + 2;
    if (start > text.size()) return false;
    const std::size_t quote = text.find('"', start);
    if (quote == std::string::npos) return false;
    value.assign(text, start, quote - start);
    return true;
}

// Finds attributes that are there but not in the only form getAttribute reads, name, '=' and
// double quote without blanks between them.
bool MzXmlReader::attributeUnreadable(const std::string& text, const std::string& name) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        if (at > 0 && !blank(text[at - 1])) continue;  // part of a longer name or of a text
        std::size_t equals = at + name.size();
        while (equals < text.size() && blank(text[equals])) ++equals;
        // The name as a plain word, without '=', is no attribute.
        if (equals >= text.size() || text[equals] != '=') continue;
        // Both msLevel = "1" and msLevel='1' fail this test and are reported as unreadable.
        const bool plain = equals == at + name.size() && equals + 1 < text.size() && text[equals + 1] == '"';
        if (!plain) return true;
    }
    return false;
}

bool MzXmlReader::getElementText(const std::string& text, const std::string& tag, std::string& value) {
    const std::size_t at = text.find("<" + tag);
    if (at == std::string::npos) return false;
    const std::size_t after = at + 1 + tag.size();
    // The tag name must end here, so looking for "offset" does not accept an element whose name
    // merely begins with it. Only the first occurrence is tried.
    if (after >= text.size() || (text[after] != ' ' && text[after] != '>')) return false;
    const std::size_t close = text.find('>', after);
    if (close == std::string::npos) return false;
    const std::size_t start = close + 1;
    // Without an end tag the value runs to the end of the text, as when an element goes on in the
    // next line.
    const std::size_t end = std::min(text.find("</" + tag, start), text.size());
    // An empty element counts as not found.
    if (end <= start) return false;
    value.assign(text, start, end - start);
    return true;
}

std::string MzXmlReader::getStartTag(const std::string& text, const std::string& tag) {
    const std::size_t at = text.find("<" + tag);
    if (at == std::string::npos) return std::string();
    const std::size_t close = text.find('>', at);
    if (close == std::string::npos) return std::string();
    // The angle brackets are left out. A tag that is missing or not closed gives an empty string,
    // in which getAttribute finds nothing.
    return text.substr(at + 1, close - at - 1);
}

}  // namespace raxoeng
