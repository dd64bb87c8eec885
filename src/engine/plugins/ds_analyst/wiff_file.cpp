/*
 * Opens a WIFF file in a fixed order: root storage, file record, subtrees, sample list, then the
 * companion scan file. The last step needs the sample list, because it walks the scan file block
 * by block and loads samples to learn how long their data are. That walk fills the offset table
 * from which createSample gives each sample its data start. Recognised mismatches come back as
 * result codes, while broken mandatory parts travel as WiffError.
 */
#include "wiff_file.h"

#include <cwctype>

#include "ds/utils.h"
#include "pal/assert_failure.h"
#include "pal/code_cvt.h"
#include "pal/utf8_lenient.h"
#include "wiff_codes.h"
#include "wiff_error.h"
#include "wiff_record_reader.h"
#include "wiff_storage.h"
#include "wiff_stream.h"

namespace raxoeng {
namespace {

const char* const kSource = "WiffReader";
constexpr uint32_t kRequiredFileType = 8;
constexpr uint32_t kScanFileMagic = 1410;
constexpr uint32_t kSampleBlockMagic = 0x11111111;
constexpr uint64_t kScanFileHeaderSize = 20;
constexpr uint64_t kSampleHeaderSize = 24;

const wchar_t kScanFileSuffix[] = L".scan";

// Puts the least significant byte first whatever the host's byte order: bytes 82 05 00 00 give
// 0x582, which is 1410.
uint32_t littleWord(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

std::wstring WiffFile::wiffOfScanFile(const std::wstring& path) {
    const std::wstring suffix = kScanFileSuffix;
    // A path that is just the suffix is refused too, so an empty result can only mean that the
    // name does not fit.
    if (path.size() <= suffix.size()) return std::wstring();
    const size_t start = path.size() - suffix.size();
    for (size_t i = 0; i < suffix.size(); ++i) {
        // Only the path's letter is lowered, so the suffix constant must stay in lower case.
        if (std::towlower(path[start + i]) != suffix[i]) return std::wstring();
    }
    return path.substr(0, start);
}

int32_t WiffFile::open(const std::wstring& path, const EventSocketPtr& events) {
    m_root.reset();
    const std::string fileName = PAL::fileNameToBytes(path);
    try {
        m_root = openWiffRoot(fileName);
    } catch (const WiffError& error) {
        // The companion scan file is no compound file: named in place of its WIFF file, it
        // is told as such.
        if (error.code() == wiff::kNotWiffFile && !wiffOfScanFile(path).empty()) return wiff::kScanFileGiven;
        return error.code();
    }
    m_fileRecord = wiff_read::fileRecord(*WiffStream::open(m_root.get(), L"FileRec_Str"));
    if (m_fileRecord.fileType != kRequiredFileType) return wiff::kNotWiffFile;
    if (m_fileRecord.creator == L"FMAN MAC") return wiff::kNotAnalystFile;
    m_sampleSubtree = tryOpenChildStorage(m_root.get(), L"SampleSubtree");
    m_methodSubtree = openChildStorage(m_root.get(), L"MethodSubtree");
    m_samples = wiff_read::sampleTable(*WiffStream::open(m_sampleSubtree.get(), L"SampleTable"));
    // Must follow the reading of the sample list, whose length sets how many blocks are expected.
    if (!openScanFile(PAL::fileNameToBytes(path), events)) return wiff::kUnknownScanFile;
    return wiff::kOk;
}

const WiffSampleEntry& WiffFile::sampleEntry(int32_t number) const {
    if (number < 1 || static_cast<size_t>(number) > m_samples.size())
        throw PAL::AssertFailure(L"Can't get sample info", 1320, kSource);
    return m_samples[static_cast<size_t>(number - 1)];
}

int32_t WiffFile::createSample(int32_t number, bool browse, const EventSocketPtr& events,
                               std::unique_ptr<WiffSample>& sample) {
    sample.reset();
    // Callers must test the pointer as well as the code here, whereas sampleEntry throws for the
    // same numbers.
    if (number < 1 || static_cast<size_t>(number) > m_samples.size()) return wiff::kOk;
    const uint64_t offset = m_scanFile ? m_scanDataOffsets[static_cast<size_t>(number - 1)] : 0;
    sample.reset(new WiffSample(number, sampleEntry(number), offset));
    return sample->load(m_sampleSubtree.get(), m_methodSubtree.get(), browse, m_scanFile.get(), events);
}

bool WiffFile::openScanFile(const std::string& wiffPath, const EventSocketPtr& events) {
    const std::string name = wiffPath + ".scan";
    m_scanFile = ScanFile::open(name);
    if (!m_scanFile) return true;  // no companion: scans come from the "Scan" streams
    sendLogEvent(events, PAL::LogEvent::kDebug1, PAL::Message(0x4C032B02).arg(PAL::fileNameToWide(name)));
    // Sized before the walk, since createSample indexes this table as soon as m_scanFile is set.
    m_scanDataOffsets.assign(m_samples.size(), 0);
    if (!checkScanFileHeader()) return false;
    uint64_t position = kScanFileHeaderSize;
    for (size_t k = 1; k <= m_samples.size(); ++k) {
        if (!checkSampleHeader(position, static_cast<uint32_t>(k))) return false;
        position += kSampleHeaderSize;
        // Stored before sampleDataLength runs, because loading sample k takes its data start from
        // here. The first data start is 20 + 24 = 44; with 1000 bytes of data the next header is
        // at 1044 and the next data start at 1068.
        m_scanDataOffsets[k - 1] = position;
        if (events) {
            PAL::Message message(0x4C032B04);
            message.arg(static_cast<unsigned long long>(k)).arg(static_cast<unsigned long long>(position));
            sendLogEvent(events, PAL::LogEvent::kDebug2, message);
        }
        uint64_t length = 0;
        // When the length is unknown the position stays put, so the next header is looked for
        // right after this one.
        if (sampleDataLength(static_cast<int32_t>(k), events, length)) position += length;
        if (position > m_scanFile->size()) return false;
    }
    // The blocks must fill the file exactly; bytes left after the last sample make it
    // unrecognised.
    return position == m_scanFile->size();
}

bool WiffFile::checkScanFileHeader() const {
    uint8_t header[kScanFileHeaderSize];
    if (!m_scanFile->readAt(0, header, sizeof header)) return false;
    if (littleWord(header) != kScanFileMagic) return false;
    // The four words after the magic must all be zero.
    for (size_t i = 4; i < sizeof header; i += 4)
        if (littleWord(header + i) != 0) return false;
    return true;
}

bool WiffFile::checkSampleHeader(uint64_t position, uint32_t number) const {
    uint8_t header[kSampleHeaderSize];
    if (!m_scanFile->readAt(position, header, sizeof header)) return false;
    // The third word ties the block to its sample, so blocks must come in sample order, numbered
    // from 1.
    const uint32_t expected[6] = {kSampleBlockMagic, kScanFileMagic, number, 0, 0, 0};
    for (size_t i = 0; i < 6; ++i)
        if (littleWord(header + 4 * i) != expected[i]) return false;
    return true;
}

// The companion file only tells where each sample's data end through the sample's own scan
// index, so the sample is loaded to find it. A sample that cannot be loaded adds nothing.
bool WiffFile::sampleDataLength(int32_t number, const EventSocketPtr& events, uint64_t& length) {
    length = 0;
    std::unique_ptr<WiffSample> sample;
    try {
        // The number comes from the walk over the sample list, so kOk here always comes with a
        // sample.
        if (createSample(number, false, events, sample) != wiff::kOk) return false;
    } catch (const WiffError& error) {
        // An MRM sample holds no spectra: that, not the companion file, is why it cannot be read.
        if (error.code() == wiff::kMrmMethod) throw;
        return false;
    }
    if (sample->totalScans() == 0) return true;
    // The end of the last index entry is taken as the end of the data: offset 900 and size 100
    // give 1000. The sum is made in 64 bits so that it cannot wrap.
    const WiffIndexEntry& last = sample->indexEntry(sample->totalScans() - 1);
    length = static_cast<uint64_t>(last.offset) + last.size;
    return true;
}

}  // namespace raxoeng
