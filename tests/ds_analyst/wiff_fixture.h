#pragma once
// Writes small WIFF files and their ".scan" companion from a description, for the tests of
// the AB Analyst plug-in. Every record gets the fields the plug-in reads, in its layout;
// fields it only reads past are written as zeros.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace wiff_fixture {

struct MassRangeSpec {
    double start = 100.0;
    double stop = 1000.0;
    double step = 0.1;
    bool hasStream = true;
};

struct ExperimentSpec {
    uint32_t version = 1;
    double fixedPrecursor = 0.0;
    uint32_t polarityCode = 0;
    int16_t scanTypeCode = 0;
    double v2Start = 0.0;  // version 2 only
    double v2Stop = 0.0;
    std::vector<MassRangeSpec> ranges{MassRangeSpec()};
    bool hasHeaderEx = true;
    int16_t binsSummed = 1;
    double exStart = 100.0;
    double exStop = 110.0;
    bool hasQTrap = false;
    double secondPrecursor = 0.0;
    // An MRM experiment: its header counts the ranges, but "MassRangeEx" and the transitions
    // stream "sMRM" stand in place of the numbered mass-range storages.
    bool mrm = false;
};

struct PeriodSpec {
    std::vector<ExperimentSpec> experiments;
};

struct ScanSpec {
    int16_t kind = 5;
    std::string data;  // the scan's bytes as stored
    double retentionMs = 0.0;
    double intensity = 0.0;
    double precursorMz = 0.0;
    int32_t precursorValue = 0;
    // When set, the index entry claims this size instead of the data's.
    int64_t sizeOverride = -1;
};

struct CalibrationEntry {
    double a;
    double t0;
    uint32_t ignore;
};

struct RealTimeSpec {
    double mz;
    uint32_t firstIndex;
    uint32_t count;
};

struct RealTimeExSpec {
    double mz;
    int16_t charge;
    int16_t scanTypeCode;
};

struct SampleSpec {
    uint32_t flags = 4;
    int32_t acquisitionTime = 0;
    std::wstring sampleName = L"Sample A";
    std::wstring sampleId = L"ID-1";
    std::wstring comment = L"a comment";
    std::wstring instrumentMethod = L"method.dam";
    std::wstring processMethod = L"process.dam";
    std::wstring rackCode = L"Rack";
    std::wstring plateCode = L"Plate";
    std::wstring vialPosition = L"12";
    float dilutionFactor = 1.5f;
    float weightVolume = 2.0f;
    int16_t sampleType = 1;
    int16_t rackPosition = 2;
    int16_t platePosition = 3;
    int16_t setNumber = 4;

    std::vector<std::pair<uint32_t, uint32_t>> devices{{0, 2004}};  // (type, model code)
    bool hasConfigInfo = true;
    uint32_t modelCode = 2004;
    std::wstring configuration = L"1.4";
    std::vector<PeriodSpec> periods;

    std::vector<ScanSpec> scans;
    std::vector<int32_t> scanCounts;  // "Rsrc"; the -1 end mark is added
    bool hasCalibration = true;
    double calibrationA = 0.2;
    double calibrationT0 = 0.5;
    uint32_t calibrationSingle = 1;
    std::vector<CalibrationEntry> calibrationEntries;
    bool hasTdc = true;
    double binWidth = 0.625;
    bool hasRealTime = false;
    std::vector<RealTimeSpec> realTime;
    bool hasRealTimeEx = false;
    std::vector<RealTimeExSpec> realTimeEx;
    // Without a companion file: leave out the sample's "Scan" stream.
    bool omitScanStream = false;
    // Raw replacement streams, by name, written into the sample storage instead of the
    // generated ones (for damaged records).
    std::vector<std::pair<std::wstring, std::string>> rawSampleStreams;
};

struct WiffSpec {
    uint32_t fileType = 8;
    std::wstring creator = L"Analyst";
    std::wstring operatorName = L"operator";
    bool bigEndian = false;
    bool shortHeader = true;  // data at offset 32, else 256
    std::vector<SampleSpec> samples;
    // Scans go to a ".scan" companion file; without it into each sample's "Scan" stream.
    bool scanFile = true;
    std::string scanFileTail;  // bytes appended to the companion file
    // Bytes written over the companion file at the given offsets.
    std::vector<std::pair<size_t, std::string>> scanFilePatches;
    // Raw replacement for the file record stream.
    std::string rawFileRecord;
};

// Writes `path` and, when asked, `path` + ".scan".
void writeWiff(const WiffSpec& spec, const std::string& path);

// A stream of the fixture's encoding: header, then values in the chosen byte order.
class StreamBytes {
public:
    StreamBytes(bool bigEndian, bool shortHeader);
    StreamBytes& u16(uint16_t v);
    StreamBytes& i16(int16_t v) { return u16(static_cast<uint16_t>(v)); }
    StreamBytes& u32(uint32_t v);
    StreamBytes& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
    StreamBytes& f32(float v);
    StreamBytes& f64(double v);
    StreamBytes& text(const std::wstring& v);
    StreamBytes& zeros(size_t n);
    StreamBytes& raw(const std::string& bytes);
    const std::string& bytes() const { return m_bytes; }

private:
    void unit(uint64_t value, size_t width);
    bool m_bigEndian;
    std::string m_bytes;
};

// Little-endian byte helpers for scan data.
std::string le32(uint32_t v);
std::string floatPairs(const std::vector<std::pair<float, float>>& pairs);
std::string binPairs(const std::vector<std::pair<uint32_t, uint32_t>>& pairs);

// One period of the given scan type codes (experiment 0 first).
PeriodSpec periodOf(const std::vector<int16_t>& scanTypeCodes);
// A kind-5 scan of one (bin, count) pair, with data.
ScanSpec timeScan(double retentionMs, double intensity = 100.0);
// An empty scan (size 0).
ScanSpec emptyScan(double retentionMs);

}  // namespace wiff_fixture
