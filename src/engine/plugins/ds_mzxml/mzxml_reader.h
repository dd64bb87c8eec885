#pragma once
// Reader of mzXML files of schema versions 2.0 and 2.1, working on the file's bytes and
// lines with plain substring searches (no XML parser): it checks that the file looks like
// mzXML, finds the scan count, takes the byte offset of every scan from the file's scan
// index or, when the index is missing or unusable, by searching the file for scans, and
// reads single scans by byte range: their attributes, precursor and base64 peaks.
//
// Scan i (1-based) occupies the bytes from offsets[i-1] up to offsets[i]; for nested scans
// that is the start of the next scan. Every offset taken from the file is checked against
// the file (inside it, ascending, at the start of a scan element) before it is used.
//
// Failures of open are reported by the result and the status; scan reads report failure by
// their result, except for the base64 decoder's PAL::StrDecodeError, which propagates.
// Events go to the given socket when it is not empty.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ds/datasource_intf.h"
#include "mzxml_data_processing.h"
#include "mzxml_file.h"
#include "mzxml_instrument.h"
#include "mzxml_scan_info.h"

namespace raxoeng {

class MzXmlReader {
public:
    // Reason of the last failed open.
    enum Status : int {
        kStatusNone = 0,
        kStatusNoSchema = 1,
        kStatusNoIndex = 2,
        kStatusNoScanCount = 3,
        kStatusHeaderMissing = 4,
    };

    MzXmlReader() = default;
    MzXmlReader(const MzXmlReader&) = delete;
    MzXmlReader& operator=(const MzXmlReader&) = delete;

    // Opens the file and checks its header; unless browse only, also reads the scan count
    // and the scan offsets. Sets the status; false on failure.
    bool open(const std::wstring& path, bool browseOnly, const EventSocketPtr& events, const ProgressPtr& progress);

    // Attributes of scan n (1..scan count); false when n is out of range, the scan's num
    // attribute is another number or the scan's start tag is not finished before the scan's
    // bytes end (a cut file). An attribute in a form that cannot be read clears
    // info.wellFormed.
    bool readScanInfo(uint32_t n, MzXmlScanInfo& info);
    // The peaks of scan n as m/z and intensity values; true when both hold exactly the
    // scan's peaksCount values. Throws the base64 decoder's PAL::StrDecodeError.
    bool readPeaks(uint32_t n, std::vector<float>& mz, std::vector<float>& intensity, const EventSocketPtr& events);
    // The same peaks as `pairs` pairs of m/z and intensity at `values`, valid until the next
    // read of peaks or releaseIfLarge; the same result, events and exceptions as readPeaks.
    // `poll` (when set) is called between pieces of a few megabytes of the scan's text and of
    // its decoding, so that it can end a long read by throwing.
    bool readPeakValues(uint32_t n, const float*& values, std::size_t& pairs, const EventSocketPtr& events,
                        const std::function<void()>& poll = std::function<void()>());
    // Gives back the buffers of the peak reads when one very large scan made them grow and
    // the last read used less than half of them.
    void releaseIfLarge();
    bool readDataProcessing(MzXmlDataProcessing& out, const EventSocketPtr& events);
    // The instrument description; empty texts for what the file does not give.
    std::unique_ptr<MzXmlInstrument> readInstrument();

    int status() const { return m_status; }
    // The system's error of the last open when the file itself could not be opened, else 0.
    int openError() const { return m_openError; }
    uint32_t scanCount() const { return m_scanCount; }
    const std::vector<int64_t>& offsets() const { return m_offsets; }

    // Text functions on the file's narrow text.
    // The value of the first `name`="..." anywhere in the text (any attribute whose name
    // ends in `name` matches too); false, value unchanged, without one or its closing quote.
    static bool getAttribute(const std::string& text, const std::string& name, std::string& value);
    // True when `name` stands in the text as an attribute (after a blank or at the start,
    // followed by '=' with or without blanks) in another form than name="...": single quotes
    // or blanks around '=', which getAttribute cannot read.
    static bool attributeUnreadable(const std::string& text, const std::string& name);
    // The content of the first <tag ...>...</tag> (to the end of the text when not closed);
    // false without the element or with empty content.
    static bool getElementText(const std::string& text, const std::string& tag, std::string& value);
    // The start tag of the first <tag without its '<' and '>'; empty when there is none.
    static std::string getStartTag(const std::string& text, const std::string& tag);

private:
    bool readLine(std::string& line) { return m_file.readLine(line); }
    bool checkHeader(const EventSocketPtr& events);
    bool readScanCount(const EventSocketPtr& events);
    int64_t readIndexOffset(const EventSocketPtr& events);
    bool readIndex(const EventSocketPtr& events, const ProgressPtr& progress);
    bool readIndexEntries(int64_t indexOffset, const EventSocketPtr& events, const ProgressPtr& progress);
    bool buildIndexByScanning(const EventSocketPtr& events, const ProgressPtr& progress);
    // Collects, from the start of the file, the last element from "<tag" to "</tag>".
    bool collectLastElement(const std::string& tag, std::string& text);
    // The last data processing element: the one readScanCount's pass found for the open file,
    // else collected by a pass of its own.
    bool dataProcessingText(std::string& text);
    // Drops what readScanCount's pass found besides the scan count (the file changes).
    void forgetScanCountPass();
    // Whether a scan element starts at the offset: known from readScanCount's pass, else
    // looked at in the file.
    bool scanStartsAt(int64_t offset);
    // The next line piece, cut where the bytes before `limit` end; false at `limit` or at the
    // end of the file.
    bool readLineBefore(int64_t limit, std::string& line);
    // Appends lines to `text` until it contains `end`, or the bytes before `limit` (the end of
    // the scan the element belongs to), the file or the size limit end.
    void collectUntil(const std::string& end, int64_t limit, std::string& text);
    // Offsets worth reserving for the scan count: never more than the file can hold.
    std::size_t reservableOffsets() const;

    MzXmlFile m_file;
    int m_status = kStatusNone;
    int m_openError = 0;
    std::vector<int64_t> m_offsets;
    std::wstring m_path;
    uint32_t m_scanCount = 0;
    // The last data processing element of the open file as readScanCount's pass found it;
    // known only once that pass ran on the file.
    bool m_processingKnown = false;
    bool m_processingFound = false;
    std::string m_processingText;
    // Offsets where readScanCount's pass saw a scan element start.
    std::vector<int64_t> m_scanStarts;
    // The buffers of the peak reads, kept from scan to scan: the bytes of the scan and its
    // decoded values (m_values only grows: its size is not the value count).
    std::string m_scanText;
    std::vector<char> m_readPiece;  // one piece of a scan's text on its way into m_scanText
    std::vector<float> m_values;
    std::size_t m_valuesUsed = 0;  // values the last peak read decoded
};

}  // namespace raxoeng
