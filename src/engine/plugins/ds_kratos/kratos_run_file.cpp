/*
 * Reads a run file front to back in one pass, then picks one slot from what was collected. Each
 * read starts where the previous one ended, so a wrong skip width shifts everything after it, and
 * the header must come first because its format version decides the section order and which
 * optional fields exist. Names, slot texts, flags, used bytes and offsets are indexed by slot,
 * while the first and second texts have entries only for slots with a record; recordIndex
 * translates between the two.
 */
#include "kratos_run_file.h"

#include <algorithm>

#include "axima_error.h"
#include "pal/assert_failure.h"

namespace raxoeng {
namespace {

const char* const kSource = "kratos_run_file";

constexpr std::size_t kCommentBytes = 810;
constexpr std::size_t kInstrumentBytes = 30;
constexpr std::size_t kSlotNameBytes = 10;
constexpr uint64_t kSlotRecordBytes = 50;
constexpr uint64_t kFlaggedBlockBytes = 44;
constexpr uint64_t kCountedEntryBytes = 20;
constexpr uint64_t kTrapRecordBytes = 68;
constexpr uint64_t kTofRecordBytes = 80;

// Drops zero bytes anywhere in the text, so "A\0B\0" becomes "AB", where readZeroEndedText would
// stop at "A".
std::string withoutZeroBytes(const std::string& bytes) {
    std::string text;
    for (const char c : bytes)
        if (c != '\0') text.push_back(c);
    return text;
}

}  // namespace

AximaRunFile::AximaRunFile(const std::wstring& basePath, const EventSocketPtr& events, uint32_t sampleNumber,
                           const std::shared_ptr<AximaCopies>& copies)
    : AximaFile(basePath + L".run", copies), m_sampleNumber(sampleNumber) {
    open(events);
    readHeader();
    readBody();
    close();
    selectSample();
}

// Consumes the full width wherever the text ends, so the next field stays aligned; a field without
// a zero byte keeps its whole width.
std::string AximaRunFile::readZeroEndedText(std::size_t width) {
    std::string bytes(width, '\0');
    readBytes(&bytes[0], width);
    const std::size_t end = bytes.find('\0');
    if (end != std::string::npos) bytes.resize(end);
    return bytes;
}

// A u32 length and that many bytes; the length is checked against the file first.
std::string AximaRunFile::readCountedBytes() {
    const uint32_t length = readU32();
    return readByteString(length);
}

void AximaRunFile::readHeader() {
    setLittleEndian(false);
    m_startScan = readU32();
    m_endScan = readU32();
    skip(80);  // offsets 8 to 87, not used
    m_comment = readZeroEndedText(kCommentBytes);
    skip(92);  // offsets 898 to 989
    m_instrumentText = readZeroEndedText(kInstrumentBytes);
    m_acquisitionTime = readU32();
    // Stored at offset 1024: 8 + 80 + 810 + 92 + 30 + 4 bytes come before it.
    m_formatVersion = readU8();
    skip(141);  // offsets 1025 to 1165
    m_reflectronMode = readU8();
    skip(1);
    m_laserPower = readU32();
    skip(16 + 752);  // the other four laser values, offsets 1188 to 1939
    m_gateEnabled = readU32();
    m_gateStart = readF32();
    m_gateEnd = readF32();
    m_delayedExtraction = readU32();
    skip(16);  // offsets 1956 to 1971
    // The byte order changes here, at offset 1972; the ten floats take 40 bytes and the skip after
    // them ends the header at 2048.
    setLittleEndian(true);
    for (float& parent : m_parents) parent = readF32();
    skip(36);  // offsets 2012 to 2047
}

void AximaRunFile::readBody() {
    setLittleEndian(true);
    // The two doubles are read only to move past their 16 bytes.
    readF64();
    readF64();
    readFixedPart();
    // Below version 8 the records come before readSlotTexts has set m_instrumentType, so they are
    // read with the member's initial value 6. From version 8 on the stored type is known first and
    // chooses the record size.
    if (m_formatVersion < 8) {
        readInstrumentRecords();
        readSampleList();
        readSlotTexts();
    } else {
        readSlotTexts();
        readInstrumentRecords();
        readSampleList();
    }
    readClosingBlocks();
    // Files up to version 4 lack this byte and keep the initial false, meaning 16-bit raw data.
    if (m_formatVersion > 4) m_wideData = readU8() != 0;
}

void AximaRunFile::readFixedPart() {
    m_slotCount = readU32();
    if (m_slotCount > kMaxSlots)
        throwAximaDamaged(path(), L"slot count " + std::to_wstring(m_slotCount) + L" above 2000", 200, kSource);
    skip(32 + 500);
    // Without slots the two flag tables are not read either.
    if (m_slotCount == 0) return;

    // One record is 32 + 4 + 10 + 4 = 50 bytes, so three slots need 150 bytes to be left before
    // the loop starts.
    requireRemaining(m_slotCount * kSlotRecordBytes);
    for (uint32_t i = 0; i < m_slotCount; ++i) {
        skip(32 + 4);
        m_slotNames.push_back(readZeroEndedText(kSlotNameBytes));
        skip(4);
    }
    // Both flag tables span 2000 entries whatever the slot count; reading only m_slotCount bytes
    // would misplace the blocks that follow.
    std::vector<uint8_t> flags(kMaxSlots);
    readBytes(flags.data(), flags.size());
    for (uint32_t j = 0; j < m_slotCount; ++j)
        if (flags[j] != 0) skip(kFlaggedBlockBytes);
    readBytes(flags.data(), flags.size());
    for (uint32_t j = 0; j < m_slotCount; ++j) {
        if (flags[j] == 0) continue;
        const uint32_t count = readU32();
        // The 64-bit constant widens the product, so a huge count cannot wrap round to a small
        // skip.
        skip(count * kCountedEntryBytes);
    }
}

void AximaRunFile::readSlotTexts() {
    m_instrumentType = readU32();
    for (uint32_t i = 0; i < m_slotCount; ++i)
        m_slotTexts.push_back(aximaBytesToWide(withoutZeroBytes(readCountedBytes())));
}

void AximaRunFile::readInstrumentRecords() {
    m_recordFlags.assign(kMaxSlots, 0);
    readBytes(m_recordFlags.data(), m_recordFlags.size());
    for (uint32_t i = 0; i < m_slotCount; ++i) {
        if (m_recordFlags[i] == 0) continue;
        if (m_instrumentType == 6) {
            skip(kTrapRecordBytes);
            if (m_formatVersion > 9) readF32();
        } else if (m_instrumentType == 7) {
            skip(kTofRecordBytes);
        } else {
            throw PAL::AssertFailure(L"Only instrument types 6 and 7 supported", 321, kSource);
        }
        m_firstTexts.push_back(aximaBytesToWide(readCountedBytes()));
        // Absent up to version 5, where m_secondTexts stays empty and spotText() returns an empty
        // string.
        if (m_formatVersion > 5) m_secondTexts.push_back(aximaBytesToWide(readCountedBytes()));
    }
}

void AximaRunFile::readSampleList() {
    m_sampleCount = readU32();
    if (m_sampleCount > kMaxSlots)
        throwAximaDamaged(path(), L"sample count " + std::to_wstring(m_sampleCount) + L" above 2000", 260, kSource);
    // Unlike the record flags, the used bytes are stored for the existing slots only.
    m_usedBytes.assign(m_slotCount, 0);
    if (m_slotCount > 0) readBytes(m_usedBytes.data(), m_usedBytes.size());
    if (m_formatVersion < 8) skip(4ull * m_slotCount);
    requireRemaining(8ull * m_slotCount);
    for (uint32_t i = 0; i < m_slotCount; ++i) {
        // Each slot has a pair of u32 values; the first is passed over and the second is the
        // statistics offset.
        readU32();
        m_statsOffsets.push_back(readU32());
    }
}

void AximaRunFile::readClosingBlocks() {
    for (uint32_t i = 0; i < m_slotCount; ++i) {
        // Read as signed: zero or a negative length, such as 0xFFFFFFFF for -1, means that no data
        // follows for the slot.
        const int32_t length = static_cast<int32_t>(readU32());
        if (length > 0) skip(static_cast<uint64_t>(length));
    }
}

// Goes on after the match because m_sampleLocations gathers the names of all used slots. With
// slots 0, 2 and 5 used, sample 2 selects slot 2; sample 0 selects none, as the count is raised
// before it is compared.
void AximaRunFile::selectSample() {
    uint32_t count = 0;
    const uint32_t slots = std::min<uint32_t>(m_slotCount, static_cast<uint32_t>(m_recordFlags.size()));
    for (uint32_t i = 0; i < slots && i < m_usedBytes.size(); ++i) {
        if (m_recordFlags[i] == 0 || m_usedBytes[i] == 0) continue;
        ++count;
        if (!m_sampleLocations.empty()) m_sampleLocations += L", ";
        m_sampleLocations += aximaBytesToWide(m_slotNames[i]);
        if (count == m_sampleNumber) m_selectedSlot = static_cast<int32_t>(i);
    }
}

std::wstring AximaRunFile::sampleName() const {
    if (m_selectedSlot < 0 || static_cast<std::size_t>(m_selectedSlot) >= m_slotNames.size()) return std::wstring();
    return aximaBytesToWide(m_slotNames[m_selectedSlot]);
}

std::wstring AximaRunFile::slotText() const {
    if (m_selectedSlot < 0 || static_cast<std::size_t>(m_selectedSlot) >= m_slotTexts.size()) return std::wstring();
    return m_slotTexts[m_selectedSlot];
}

// The text lists hold one entry per slot with an instrument record; the selected slot's entry
// is the one after the entries of the slots with a record before it (a slot with a record
// that is not used keeps its entry, so the sample number alone would pick another sample's).
std::size_t AximaRunFile::recordIndex() const {
    // With record flags 1, 0, 1, 1 and slot 3 selected, slots 0 and 2 are counted and the index is
    // 2.
    std::size_t index = 0;
    for (int32_t i = 0; i < m_selectedSlot && static_cast<std::size_t>(i) < m_recordFlags.size(); ++i)
        if (m_recordFlags[i] != 0) ++index;
    return index;
}

std::wstring AximaRunFile::sampleText() const {
    if (m_selectedSlot < 0 || recordIndex() >= m_firstTexts.size()) return std::wstring();
    return m_firstTexts[recordIndex()];
}

std::wstring AximaRunFile::spotText() const {
    if (m_selectedSlot < 0 || recordIndex() >= m_secondTexts.size()) return std::wstring();
    return m_secondTexts[recordIndex()];
}

uint32_t AximaRunFile::statsOffset() const {
    if (m_selectedSlot < 0 || static_cast<std::size_t>(m_selectedSlot) >= m_statsOffsets.size()) return 0;
    return m_statsOffsets[m_selectedSlot];
}

}  // namespace raxoeng
