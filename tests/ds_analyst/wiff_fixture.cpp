/*
 * Turns a WiffSpec into a compound file of nested storages and streams and, when asked, a ".scan"
 * file beside it. writeWiff walks the samples once: each gives a method storage, and those whose
 * flags qualify also give a sample storage and a block of scan bytes. The node builders take their
 * buffers from one Context, so generated streams share a byte order and header length. The le32,
 * floatPairs and binPairs helpers stand apart from this: they give headerless little-endian bytes
 * for scan data and the companion file. Numbering ties the parts together, and sample storages are
 * counted differently from table rows and methods.
 */
#include "wiff_fixture.h"

#include <cstdio>
#include <cstring>
#include <fstream>

#include "../platform/storage/compound_file_writer.h"

namespace wiff_fixture {
namespace {

using storage_test::Node;

std::wstring numbered(const wchar_t* prefix, size_t n) { return prefix + std::to_wstring(n); }

// The encoding choices of one file, passed to the builders. Each stream() call returns a new
// buffer that already holds the header, so a builder appends only the record's fields.
struct Context {
    bool bigEndian;
    bool shortHeader;
    StreamBytes stream() const { return StreamBytes(bigEndian, shortHeader); }
};

std::string fileRecord(const Context& c, const WiffSpec& spec) {
    // The raw record is stored as given, with no header added. An empty string means "not set", so
    // an empty record can't be asked for this way.
    if (!spec.rawFileRecord.empty()) return spec.rawFileRecord;
    return c.stream()
        .u32(0).u32(0).u32(0).u32(0)
        .text(spec.creator).text(L"").text(L"")
        .u32(spec.fileType)
        .text(spec.operatorName).text(L"").text(L"")
        .u32(0)
        .bytes();
}

// Lists the samples in spec order, including those that get no sample storage. The row number i +
// 1 is therefore the number of the "Method" storage, but not always that of the "Sample" storage:
// with flags 4, 0, 4 the rows are 1, 2, 3, while the third sample is stored as "Sample2".
std::string sampleTable(const Context& c, const WiffSpec& spec) {
    StreamBytes s = c.stream();
    s.zeros(10).i16(static_cast<int16_t>(spec.samples.size()));
    for (size_t i = 0; i < spec.samples.size(); ++i) {
        const SampleSpec& sample = spec.samples[i];
        s.zeros(4).u16(0).u32(sample.flags).zeros(8).i32(sample.acquisitionTime).zeros(4);
        s.u16(static_cast<uint16_t>(i + 1)).text(sample.sampleName);
    }
    return s.bytes();
}

std::string description(const Context& c, const SampleSpec& d) {
    return c.stream()
        .u32(0).text(d.sampleName).text(d.sampleId).text(d.comment).text(L"").text(d.instrumentMethod)
        .text(d.processMethod).text(d.rackCode).text(d.plateCode).text(d.vialPosition)
        .u32(0).f32(d.dilutionFactor).f32(d.weightVolume)
        .i16(d.sampleType).i16(d.rackPosition).i16(d.platePosition).i16(d.setNumber)
        .u16(0).u32(0)
        .bytes();
}

std::string experimentHeader(const Context& c, const ExperimentSpec& e) {
    StreamBytes s = c.stream();
    s.u32(e.version).u32(0).u16(0).f64(e.fixedPrecursor).f64(0).u16(0).u16(0).f64(0).f64(0).f64(0);
    s.u32(e.polarityCode).text(L"").u16(0).i16(e.scanTypeCode).f64(0).f64(0).u32(0);
    s.f64(0).f64(0).f64(0).f64(0).u32(static_cast<uint32_t>(e.ranges.size()));
    // Only version 2 headers have this tail; v2Start and v2Stop have no effect for other versions.
    if (e.version == 2) s.zeros(26).f64(e.v2Start).f64(e.v2Stop);
    return s.bytes();
}

Node experimentNode(const Context& c, const ExperimentSpec& e, size_t index) {
    std::vector<Node> children;
    children.push_back(Node::stream(L"ExperimentHeader", experimentHeader(c, e)));
    if (e.mrm) {
        children.push_back(Node::storage(L"MassRangeEx", {Node::stream(L"MassRangeEx", c.stream().u32(0).bytes())}));
        children.push_back(Node::stream(L"sMRM", c.stream().u32(1).f64(500.0).f64(200.0).bytes()));
    }
    // The !e.mrm test keeps the loop from running at all for an MRM experiment, although the
    // header has already counted its ranges.
    for (size_t r = 0; r < e.ranges.size() && !e.mrm; ++r) {
        const MassRangeSpec& range = e.ranges[r];
        std::vector<Node> rangeChildren;
        // Without its stream the range still gets an empty storage, so the numbering and the
        // header's count stay as they were.
        if (range.hasStream)
            rangeChildren.push_back(Node::stream(
                L"MassRange", c.stream().u32(0).f64(range.start).f64(range.stop).f64(range.step).f64(0).u32(0).bytes()));
        children.push_back(Node::storage(numbered(L"MassRange", r), rangeChildren));
    }
    if (e.hasHeaderEx)
        children.push_back(Node::stream(L"ExperimentHeaderEx", c.stream()
                                                                   .u32(0).u32(0).f64(0).f64(0).i16(e.binsSummed)
                                                                   .u16(0).u16(0).u16(0).u16(0)
                                                                   .f64(e.exStart).f64(e.exStop).f64(0).u16(0).u16(0)
                                                                   .bytes()));
    if (e.hasQTrap)
        children.push_back(Node::stream(
            L"ExperimentHeaderQTrapEX", c.stream().u32(0).f64(0).u32(0).f64(0).f64(0).f64(e.secondPrecursor).bytes()));
    return Node::storage(numbered(L"Experiment", index), children);
}

Node methodNode(const Context& c, const SampleSpec& sample, size_t methodNumber) {
    StreamBytes devices = c.stream();
    devices.zeros(4).i16(static_cast<int16_t>(sample.devices.size()));
    size_t deviceIndex = 0;
    bool found = false;
    for (size_t i = 0; i < sample.devices.size(); ++i) {
        devices.u32(sample.devices[i].first).u32(sample.devices[i].second).u32(0);
        // The first device of type 0 is the one whose method is written, and its storage is
        // numbered by its place in the device list. With devices of types 3, 0, 0 that is
        // "DeviceMethod1". Later devices of type 0 get only their entry in the list.
        if (!found && sample.devices[i].first == 0) {
            found = true;
            deviceIndex = i;
        }
    }
    std::vector<Node> methodChildren{Node::stream(L"AcqMethodConfigStm", devices.bytes())};
    // Without a device of type 0 the method holds only the device list: the sample's periods and
    // configuration are not written.
    if (found) {
        std::vector<Node> deviceChildren;
        deviceChildren.push_back(Node::stream(
            L"MassSpecMethod",
            c.stream().u32(1).u32(0).text(L"").u32(static_cast<uint32_t>(sample.periods.size())).u16(0).bytes()));
        if (sample.hasConfigInfo) {
            StreamBytes config = c.stream();
            config.u32(0).text(sample.configuration).u32(0).u32(0).u32(0).u32(0).u16(0).u32(sample.modelCode);
            for (int i = 0; i < 8; ++i) config.f64(0);
            deviceChildren.push_back(Node::stream(L"MSConfigInfo", config.bytes()));
        }
        for (size_t p = 0; p < sample.periods.size(); ++p) {
            const PeriodSpec& period = sample.periods[p];
            std::vector<Node> periodChildren{Node::stream(
                L"PeriodStream", c.stream()
                                     .u32(0).f64(0).f64(0).u32(0).f64(0).f64(0).u16(0)
                                     .u32(static_cast<uint32_t>(period.experiments.size()))
                                     .bytes())};
            for (size_t e = 0; e < period.experiments.size(); ++e)
                periodChildren.push_back(experimentNode(c, period.experiments[e], e));
            deviceChildren.push_back(Node::storage(numbered(L"Period", p), periodChildren));
        }
        methodChildren.push_back(Node::storage(numbered(L"DeviceMethod", deviceIndex), deviceChildren));
    }
    return Node::storage(numbered(L"Method", methodNumber), methodChildren);
}

// The scan bytes in the byte order of a big-endian "Scan" stream: 4-byte words reversed
// for kinds 1 and 5.
std::string storedScanBytes(const ScanSpec& scan, bool bigEndian) {
    if (!bigEndian || (scan.kind != 1 && scan.kind != 5)) return scan.data;
    std::string bytes = scan.data;
    // Stops at the last whole word: of 10 bytes, those at 0 to 3 and 4 to 7 are reversed and the
    // last two stay as they are.
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        std::swap(bytes[i], bytes[i + 3]);
        std::swap(bytes[i + 1], bytes[i + 2]);
    }
    return bytes;
}

// Builds the sample's storage and hands back, through scanData, its scans' bytes joined in order.
// What scanData held before is dropped. The offsets in "Idx" count from the start of these bytes,
// not from the start of a file or stream.
Node sampleNode(const Context& c, const SampleSpec& sample, size_t number, std::string& scanData) {
    std::vector<Node> children;
    children.push_back(Node::storage(L"SampleDABE", {Node::stream(L"DATA", description(c, sample))}));
    StreamBytes index = c.stream();
    scanData.clear();
    for (const ScanSpec& scan : sample.scans) {
        // Zero counts as an override; only a negative value means "use the real size".
        const uint32_t size = scan.sizeOverride >= 0 ? static_cast<uint32_t>(scan.sizeOverride)
                                                     : static_cast<uint32_t>(scan.data.size());
        // The offset is the length joined so far, so the entry must be written before the scan's
        // data is appended. Offsets follow the real data even under an override: scans of 16 and 8
        // bytes start at 0 and 16, whatever size the first one claims.
        index.u32(static_cast<uint32_t>(scanData.size())).u32(size).f64(scan.retentionMs).i16(scan.kind);
        index.f64(scan.intensity).zeros(16).f64(scan.precursorMz).i32(scan.precursorValue);
        scanData += scan.data;
    }
    std::vector<std::pair<std::wstring, std::string>> streams;
    streams.emplace_back(L"Idx", index.bytes());
    StreamBytes rsrc = c.stream();
    rsrc.zeros(4).u16(0).u16(0);
    for (int32_t count : sample.scanCounts) rsrc.i32(count);
    rsrc.i32(-1);
    streams.emplace_back(L"Rsrc", rsrc.bytes());
    if (sample.hasCalibration) {
        StreamBytes tof = c.stream();
        tof.f64(sample.calibrationA).f64(sample.calibrationT0).u32(sample.calibrationSingle);
        tof.u32(static_cast<uint32_t>(sample.calibrationEntries.size()));
        for (const CalibrationEntry& entry : sample.calibrationEntries) tof.f64(entry.a).f64(entry.t0).u32(entry.ignore);
        streams.emplace_back(L"TOFCalibrationDATA", tof.bytes());
    }
    if (sample.hasTdc) streams.emplace_back(L"TDCInfo", c.stream().f64(sample.binWidth).u32(0).u32(0).bytes());
    if (sample.hasRealTime) {
        StreamBytes dde = c.stream();
        for (const RealTimeSpec& entry : sample.realTime) dde.f64(entry.mz).u32(entry.firstIndex).u32(entry.count).zeros(16);
        streams.emplace_back(L"DDERealTimeData", dde.bytes());
    }
    if (sample.hasRealTimeEx) {
        StreamBytes ddeEx = c.stream();
        for (const RealTimeExSpec& entry : sample.realTimeEx) {
            ddeEx.u32(0).f64(entry.mz).u32(0).i16(entry.charge).u32(0).u32(0).f64(0).i16(entry.scanTypeCode);
            ddeEx.u32(0).u32(0).u32(0).u32(0).f64(0).f64(0).u32(0).u32(0);
        }
        streams.emplace_back(L"DDERealTimeDataEx", ddeEx.bytes());
    }
    // Raw bytes go in without a header, so the caller must supply one if wanted. A name not in the
    // list is added as a new stream, and of two raw entries with the same name the last wins. Only
    // streams gathered in this list can be replaced, not "DATA" within "SampleDABE" or the "Scan"
    // stream that writeWiff adds later.
    for (const auto& raw : sample.rawSampleStreams) {
        bool replaced = false;
        for (auto& stream : streams)
            if (stream.first == raw.first) {
                stream.second = raw.second;
                replaced = true;
            }
        if (!replaced) streams.push_back(raw);
    }
    for (const auto& stream : streams) children.push_back(Node::stream(stream.first, stream.second));
    return Node::storage(numbered(L"Sample", number), children);
}

}  // namespace

StreamBytes::StreamBytes(bool bigEndian, bool shortHeader) : m_bigEndian(bigEndian) {
    // The length is given explicitly because the literal starts with a zero byte; without it the
    // string would end up empty.
    m_bytes = bigEndian ? std::string("\0\0\0\1", 4) : std::string(4, '\0');
    unit(shortHeader ? 4 : 0, 4);
    // Pads the 8 bytes written so far, so that the first value appended lands at offset 32 or 256.
    m_bytes.resize(shortHeader ? 32 : 256, '\0');
}

// Appends the low `width` bytes of the value, highest first for big-endian. 0x0102 at width 2
// becomes 01 02 in big-endian order and 02 01 in little-endian.
void StreamBytes::unit(uint64_t value, size_t width) {
    for (size_t i = 0; i < width; ++i) {
        const size_t shift = 8 * (m_bigEndian ? width - 1 - i : i);
        m_bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

StreamBytes& StreamBytes::u16(uint16_t v) {
    unit(v, 2);
    return *this;
}

StreamBytes& StreamBytes::u32(uint32_t v) {
    unit(v, 4);
    return *this;
}

StreamBytes& StreamBytes::f32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return u32(bits);
}

StreamBytes& StreamBytes::f64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    unit(bits, 8);
    return *this;
}

// The prefix is the length in bytes, not characters, and no terminator follows: "1.4" is written
// as 6 and three 16-bit units, an empty text as a lone 0. The prefix can hold at most 32767
// characters, and each must fit in 16 bits.
StreamBytes& StreamBytes::text(const std::wstring& v) {
    u16(static_cast<uint16_t>(v.size() * 2));
    for (wchar_t unitValue : v) u16(static_cast<uint16_t>(unitValue));
    return *this;
}

StreamBytes& StreamBytes::zeros(size_t n) {
    m_bytes.append(n, '\0');
    return *this;
}

// The bytes skip the byte-order handling, so they must already be in the stream's order;
// storedScanBytes sees to that for scans.
StreamBytes& StreamBytes::raw(const std::string& bytes) {
    m_bytes += bytes;
    return *this;
}

// Little-endian whatever the spec's byte order: 1410, or 0x582, becomes 82 05 00 00.
std::string le32(uint32_t v) {
    std::string bytes;
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return bytes;
}

// Eight bytes a pair: the bit patterns of the two floats, first value first.
std::string floatPairs(const std::vector<std::pair<float, float>>& pairs) {
    std::string bytes;
    for (const auto& pair : pairs) {
        uint32_t a;
        uint32_t b;
        std::memcpy(&a, &pair.first, 4);
        std::memcpy(&b, &pair.second, 4);
        bytes += le32(a) + le32(b);
    }
    return bytes;
}

std::string binPairs(const std::vector<std::pair<uint32_t, uint32_t>>& pairs) {
    std::string bytes;
    for (const auto& pair : pairs) bytes += le32(pair.first) + le32(pair.second);
    return bytes;
}

// Experiments are numbered by their place in the list. Apart from the scan type they keep the
// defaults, so each has one mass range.
PeriodSpec periodOf(const std::vector<int16_t>& scanTypeCodes) {
    PeriodSpec period;
    for (int16_t code : scanTypeCodes) {
        ExperimentSpec experiment;
        experiment.scanTypeCode = code;
        period.experiments.push_back(experiment);
    }
    return period;
}

ScanSpec timeScan(double retentionMs, double intensity) {
    ScanSpec scan;
    scan.kind = 5;
    // Two pairs, 16 bytes. The scan's intensity is the argument as passed, not a sum of these
    // counts.
    scan.data = binPairs({{81, 7}, {83, 9}});
    scan.retentionMs = retentionMs;
    scan.intensity = intensity;
    return scan;
}

// With no data its index entry has size 0 and the same offset as the scan after it.
ScanSpec emptyScan(double retentionMs) {
    ScanSpec scan;
    scan.kind = 5;
    scan.retentionMs = retentionMs;
    return scan;
}

void writeWiff(const WiffSpec& spec, const std::string& path) {
    const Context c{spec.bigEndian, spec.shortHeader};
    std::vector<Node> sampleChildren{Node::stream(L"SampleTable", sampleTable(c, spec))};
    std::vector<Node> methodChildren;
    // The companion file opens with 20 bytes, which shift the sample blocks that follow.
    std::string companion = le32(1410) + std::string(16, '\0');
    size_t kept = 0;
    for (size_t i = 0; i < spec.samples.size(); ++i) {
        const SampleSpec& sample = spec.samples[i];
        // Must come before the skip below, so that a sample without a storage still has its method
        // under its table number.
        methodChildren.push_back(methodNode(c, sample, i + 1));
        // A sample is stored only if bit 4 or bit 8 of its flags is set: the default 4 passes, 3
        // does not. `kept` then numbers the stored samples without gaps.
        if ((sample.flags & 0x0C) == 0) continue;
        ++kept;
        std::string scanData;
        Node node = sampleNode(c, sample, kept, scanData);
        if (!spec.scanFile && !sample.omitScanStream) {
            std::string stored;
            // Converted scan by scan, because the reversal depends on the kind and its words are
            // counted from each scan's own start. Sizes don't change, so the "Idx" offsets still
            // hold, counted from the end of the stream header.
            for (const ScanSpec& scan : sample.scans) stored += storedScanBytes(scan, spec.bigEndian);
            node.children.push_back(Node::stream(L"Scan", c.stream().raw(stored).bytes()));
        }
        sampleChildren.push_back(node);
        // A 24-byte block header precedes each stored sample's scans. The first sample's data thus
        // starts at 20 + 24 = 44; if it is 16 bytes long, the next block starts at 60 and its data
        // at 84.
        companion += le32(0x11111111) + le32(1410) + le32(static_cast<uint32_t>(kept)) + std::string(12, '\0');
        companion += scanData;
    }
    const Node root = Node::storage(L"Root Entry", {Node::stream(L"FileRec_Str", fileRecord(c, spec)),
                                                    Node::storage(L"SampleSubtree", sampleChildren),
                                                    Node::storage(L"MethodSubtree", methodChildren)});
    storage_test::writeCompoundFile(root).save(path);
    const std::string scanPath = path + ".scan";
    // Clears a companion left by an earlier write to the same path, which would otherwise remain
    // beside a file written without one. The result is ignored, as there is often nothing to
    // remove.
    std::remove(scanPath.c_str());
    if (!spec.scanFile) return;
    companion += spec.scanFileTail;
    // Applied in order after the tail is added, so offsets may point into the tail and a later
    // patch overwrites an earlier one. A patch that runs past the end lengthens the file; one that
    // starts past the end throws std::out_of_range, when the compound file is already saved.
    for (const auto& patch : spec.scanFilePatches) companion.replace(patch.first, patch.second.size(), patch.second);
    std::ofstream(scanPath, std::ios::binary | std::ios::trunc) << companion;
}

}  // namespace wiff_fixture
