/*
 * Decodes WIFF records by reading their fields in stored order. The stream position is the only
 * state the steps share, so a read that is dropped, added or resized shifts every field after it,
 * even where the value is discarded. Tables without a count are read while a whole entry remains.
 * A failed read normally passes to the caller as WiffError; the version-2 range, the calibration
 * entries and the bin width catch it and return a substitute or what was read so far.
 */
#include "wiff_record_reader.h"

#include "ds/utils.h"
#include "wiff_codes.h"
#include "wiff_error.h"

namespace raxoeng {
namespace wiff_read {
namespace {

// Flags 0x05 share bit 4 with this mask and pass; flags 0x03 share none and are dropped.
constexpr uint32_t kSampleKeptFlags = 0x0C;
// Must equal the bytes that one pass of scanIndex consumes: 4 + 4 + 8 + 2 + 8 + 16 + 8 + 4 = 54.
constexpr uint64_t kIndexEntrySize = 54;
constexpr uint64_t kRealTimeEntrySize = 32;
// One pass of realTimeDataEx has to consume exactly this many bytes, skipped fields included, or
// later entries go out of step.
constexpr uint64_t kRealTimeExEntrySize = 76;
constexpr int32_t kScanCountEnd = -1;
constexpr double kDefaultBinWidth = 0.625;

void skipU32(WiffStream& in, int count) {
    for (int i = 0; i < count; ++i) in.readU32();
}

void skipF64(WiffStream& in, int count) {
    for (int i = 0; i < count; ++i) in.readF64();
}

void skipText(WiffStream& in, int count) {
    for (int i = 0; i < count; ++i) in.readText();
}

// Fields 23 to 25 of a version-2 header: the experiment's own mass range. Returns
// whether it is valid; the values read (or -1 when unreadable) go to `start` and `stop`.
bool readVersion2Range(WiffStream& in, double& start, double& stop) {
    try {
        in.skip(26);
        start = in.readF64();
        stop = in.readF64();
    } catch (const WiffError&) {
        // Both are reset, since start may already hold a value when reading stop fails.
        start = -1.0;
        stop = -1.0;
        return false;
    }
    // 100 to 1000 is valid; 500 to 500 is not, nor is a range starting at 0. A NaN in either value
    // fails as well.
    return start > 0.0 && stop > start;
}

}  // namespace

WiffFileRecord fileRecord(WiffStream& in) {
    WiffFileRecord record;
    skipU32(in, 4);
    record.creator = in.readText();
    skipText(in, 2);
    record.fileType = in.readU32();
    record.operatorName = in.readText();
    skipText(in, 2);
    // Read although unused, so a record cut short before this field throws instead of being
    // accepted.
    in.readU32();
    return record;
}

std::vector<WiffSampleEntry> sampleTable(WiffStream& in) {
    in.skip(4);
    in.skip(4);
    in.skip(2);
    const int16_t count = in.readI16();
    std::vector<WiffSampleEntry> samples;
    // A zero or negative count gives an empty list.
    for (int16_t i = 0; i < count; ++i) {
        WiffSampleEntry entry;
        in.skip(4);
        in.readU16();
        entry.flags = in.readU32();
        in.skip(8);
        entry.acquisitionTime = in.readI32();
        in.skip(4);
        entry.methodNumber = in.readI16();
        in.readText();
        // Tested only after the whole entry is read, so the stream stands at the next one either
        // way. Sample numbers elsewhere count the kept entries: if the first of three is dropped,
        // sample 1 is the second in the table.
        if ((entry.flags & kSampleKeptFlags) != 0) samples.push_back(entry);
    }
    return samples;
}

WiffSampleDescription sampleDescription(WiffStream& in) {
    WiffSampleDescription d;
    in.readU32();
    d.sampleName = in.readText();
    d.sampleId = in.readText();
    d.comment = in.readText();
    in.readText();
    d.instrumentMethod = in.readText();
    d.processMethod = in.readText();
    d.rackCode = in.readText();
    d.plateCode = in.readText();
    d.vialPosition = in.readText();
    in.readU32();
    d.dilutionFactor = in.readF32();
    d.weightVolume = in.readF32();
    d.sampleType = in.readI16();
    d.rackPosition = in.readI16();
    d.platePosition = in.readI16();
    d.setNumber = in.readI16();
    in.readU16();
    in.readU32();
    return d;
}

WiffDevice massSpecDevice(WiffStream& in) {
    WiffDevice device;
    in.skip(4);
    const int16_t count = in.readI16();
    for (int16_t i = 0; i < count; ++i) {
        const uint32_t type = in.readU32();
        const uint32_t model = in.readU32();
        in.readU32();
        // The three fields are consumed before this test, which keeps the next device aligned.
        if (type != 0) continue;
        device.found = true;
        // The position counts devices of every type, because WiffMethod::load uses it as the
        // number in the "DeviceMethod" storage name.
        device.index = i;
        device.modelCode = model;
        break;
    }
    return device;
}

uint32_t periodCount(WiffStream& in) {
    const uint32_t version = in.readU32();
    in.readU32();
    in.readText();
    const uint32_t periods = in.readU32();
    in.readU16();
    // Version 2 and above carry one more field, which must be present too.
    if (version >= 2) in.readU32();
    return periods;
}

WiffConfigInfo configInfo(WiffStream& in) {
    WiffConfigInfo info;
    const uint32_t version = in.readU32();
    info.configuration = in.readText();
    skipU32(in, 4);
    in.readU16();
    info.modelCode = in.readU32();
    skipF64(in, 8);
    // The tail grows with the version: none for 0, one value for 1, two from 2 on.
    if (version >= 1) in.readF64();
    if (version >= 2) in.readF64();
    info.read = true;
    return info;
}

uint32_t experimentCount(WiffStream& in) {
    in.readU32();
    skipF64(in, 2);
    in.readU32();
    skipF64(in, 2);
    in.readU16();
    return in.readU32();
}

WiffExperimentHeader experimentHeader(WiffStream& in, uint32_t period, const EventSocketPtr& events) {
    WiffExperimentHeader header;
    header.version = in.readU32();
    in.readU32();
    in.readU16();
    header.fixedPrecursor = in.readF64();
    in.readF64();
    in.readU16();
    in.readU16();
    skipF64(in, 3);
    header.polarityCode = in.readU32();
    in.readText();
    in.readU16();
    header.scanTypeCode = in.readI16();
    skipF64(in, 2);
    in.readU32();
    skipF64(in, 4);
    header.massRangeCount = in.readU32();
    header.read = true;
    // Other versions return here without touching start and stop and without posting the event.
    if (header.version != 2) return header;
    double start = -1.0;
    double stop = -1.0;
    const bool valid = readVersion2Range(in, start, stop);
    // Only a valid range is stored, while the event below shows the values as read: 500 to 400 is
    // stored as -1 and -1 but reported as 500 and 400 with "Invalid Range".
    header.start = valid ? start : -1.0;
    header.stop = valid ? stop : -1.0;
    if (!events) return header;
    PAL::Message message(0x4C032B05);
    message.arg(static_cast<unsigned int>(period)).arg(start).arg(stop);
    message.arg(valid ? L"" : L"Invalid Range");
    sendLogEvent(events, PAL::LogEvent::kDebug1, message);
    return header;
}

WiffMassRange massRange(WiffStream& in) {
    WiffMassRange range;
    in.readU32();
    range.start = in.readF64();
    range.stop = in.readF64();
    range.step = in.readF64();
    in.readF64();
    in.readU32();
    return range;
}

WiffExperimentHeaderEx experimentHeaderEx(WiffStream& in) {
    WiffExperimentHeaderEx header;
    skipU32(in, 2);
    skipF64(in, 2);
    header.binsSummed = in.readI16();
    for (int i = 0; i < 4; ++i) in.readU16();
    header.start = in.readF64();
    header.stop = in.readF64();
    in.readF64();
    in.readU16();
    in.readU16();
    header.read = true;
    return header;
}

WiffQTrapHeader qtrapHeader(WiffStream& in) {
    WiffQTrapHeader header;
    in.readU32();
    in.readF64();
    in.readU32();
    skipF64(in, 2);
    header.secondPrecursor = in.readF64();
    header.read = true;
    return header;
}

std::vector<int32_t> scanCounts(WiffStream& in) {
    in.skip(4);
    in.readU16();
    in.readU16();
    std::vector<int32_t> counts;
    for (;;) {
        // A stream that ends before the -1 throws, so a partial list is never returned. A count of
        // 0 is kept, so positions in the list still match the periods.
        const int32_t value = in.readI32();
        if (value == kScanCountEnd) return counts;
        counts.push_back(value);
    }
}

std::vector<WiffIndexEntry> scanIndex(WiffStream& in) {
    std::vector<WiffIndexEntry> entries;
    // Reserves for whole entries only: 120 bytes give 2, and the 12 bytes left over are ignored.
    entries.reserve(static_cast<size_t>(in.remaining() / kIndexEntrySize));
    while (in.remaining() >= kIndexEntrySize) {
        WiffIndexEntry entry;
        entry.offset = in.readU32();
        entry.size = in.readU32();
        entry.retentionTime = in.readF64();
        entry.dataKind = in.readI16();
        entry.intensity = in.readF64();
        in.skip(16);
        entry.precursorMz = in.readF64();
        entry.precursorValue = in.readI32();
        entries.push_back(entry);
    }
    return entries;
}

WiffTofCalibration tofCalibration(WiffStream& in) {
    WiffTofCalibration calibration;
    calibration.a = in.readF64();
    calibration.t0 = in.readF64();
    calibration.single = in.readU32();
    calibration.entryCount = in.readU32();
    calibration.present = true;
    calibration.complete = true;
    // The four leading fields lie outside this block, so their absence still throws; only the
    // entries may be cut short.
    try {
        for (uint32_t i = 0; i < calibration.entryCount; ++i) {
            WiffTofCalibration::Entry entry;
            entry.a = in.readF64();
            entry.t0 = in.readF64();
            entry.ignore = in.readU32();
            // Added only when all three fields were read. With a count of 5 and a stream ending
            // inside the third entry, two are kept and entryCount still says 5, so loops should go
            // by the size of entries.
            calibration.entries.push_back(entry);
        }
    } catch (const WiffError&) {
        calibration.complete = false;  // the entries read so far stay in use
    }
    return calibration;
}

double tdcBinWidth(WiffStream& in) {
    try {
        const double width = in.readF64();
        // These two reads make the width count only in a whole record; if either fails, the
        // default replaces the width already read.
        in.readU32();
        in.readU32();
        return width;
    } catch (const WiffError&) {
        return kDefaultBinWidth;
    }
}

std::vector<WiffRealTimeEntry> realTimeData(WiffStream& in) {
    std::vector<WiffRealTimeEntry> entries;
    // An entry takes 8 + 4 + 4 + 16 = 32 bytes; an empty stream gives an empty list.
    while (in.remaining() >= kRealTimeEntrySize) {
        WiffRealTimeEntry entry;
        entry.mz = in.readF64();
        entry.firstIndex = in.readU32();
        entry.count = in.readU32();
        in.skip(16);
        entries.push_back(entry);
    }
    return entries;
}

std::vector<WiffRealTimeExEntry> realTimeDataEx(WiffStream& in) {
    std::vector<WiffRealTimeExEntry> entries;
    while (in.remaining() >= kRealTimeExEntrySize) {
        WiffRealTimeExEntry entry;
        in.readU32();
        entry.mz = in.readF64();
        in.readU32();
        entry.charge = in.readI16();
        skipU32(in, 2);
        in.readF64();
        entry.scanTypeCode = in.readI16();
        // The skips from here on complete the 76 bytes: 16 + 16 + 8 after the 36 already consumed.
        skipU32(in, 4);
        skipF64(in, 2);
        skipU32(in, 2);
        entries.push_back(entry);
    }
    return entries;
}

}  // namespace wiff_read
}  // namespace raxoeng
