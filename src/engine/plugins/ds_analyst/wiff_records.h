#pragma once
// The records of a WIFF file that the plug-in reads, with the fields it uses. Fields the
// plug-in only reads past are not kept.

#include <cstdint>
#include <string>
#include <vector>

namespace raxoeng {

// "FileRec_Str" of the root storage.
struct WiffFileRecord {
    std::wstring creator;
    uint32_t fileType = 0;
    std::wstring operatorName;
};

// One kept entry of "SampleTable".
struct WiffSampleEntry {
    uint32_t flags = 0;
    int32_t acquisitionTime = 0;  // seconds since 1970-01-01 00:00 UTC
    int16_t methodNumber = 0;     // names the storage "Method" + number
};

// "DATA" of "SampleDABE": the sample description.
struct WiffSampleDescription {
    std::wstring sampleName;
    std::wstring sampleId;
    std::wstring comment;
    std::wstring instrumentMethod;
    std::wstring processMethod;
    std::wstring rackCode;
    std::wstring plateCode;
    std::wstring vialPosition;
    float dilutionFactor = 0.0f;
    float weightVolume = 0.0f;
    int16_t sampleType = 0;
    int16_t rackPosition = 0;
    int16_t platePosition = 0;
    int16_t setNumber = 0;
};

// The mass-spectrometer device of "AcqMethodConfigStm" (the first device of type 0).
struct WiffDevice {
    bool found = false;
    int32_t index = -1;  // names the storage "DeviceMethod" + index
    uint32_t modelCode = 0;
};

// "MSConfigInfo" of the device storage (optional).
struct WiffConfigInfo {
    bool read = false;
    std::wstring configuration;
    uint32_t modelCode = 0;
};

struct WiffMassRange {
    double start = 0.0;
    double stop = 0.0;
    double step = 0.0;
};

// "ExperimentHeader".
struct WiffExperimentHeader {
    bool read = false;
    uint32_t version = 0;
    double fixedPrecursor = 0.0;
    uint32_t polarityCode = 2;
    int16_t scanTypeCode = -1;
    uint32_t massRangeCount = 0;
    double start = 0.0;  // version 2 only; -1 when the range is not valid
    double stop = 0.0;
};

// "ExperimentHeaderEx" (optional).
struct WiffExperimentHeaderEx {
    bool read = false;
    int16_t binsSummed = 0;
    double start = 0.0;
    double stop = 0.0;
};

// "ExperimentHeaderQTrapEX" (optional).
struct WiffQTrapHeader {
    bool read = false;
    double secondPrecursor = 0.0;
};

struct WiffExperiment {
    WiffExperimentHeader header;
    WiffExperimentHeaderEx headerEx;
    WiffQTrapHeader qtrap;
    std::vector<WiffMassRange> massRanges;

    double startMass() const;
    double stopMass() const;
    // Time bins per data point; 0 in the record means 1. May be negative in a bad file.
    int32_t binsSummed() const;
    int32_t scanTypeCode() const { return header.read ? header.scanTypeCode : -1; }
    int32_t polarityCode() const { return header.read ? static_cast<int32_t>(header.polarityCode) : 2; }
    double fixedPrecursor() const { return header.read ? header.fixedPrecursor : 0.0; }
};

struct WiffPeriod {
    std::vector<WiffExperiment> experiments;
};

// One 54-byte entry of "Idx".
struct WiffIndexEntry {
    uint32_t offset = 0;
    uint32_t size = 0;
    double retentionTime = 0.0;  // milliseconds
    int16_t dataKind = 0;
    double intensity = 0.0;
    double precursorMz = 0.0;
    int32_t precursorValue = 0;  // a charge, or for scan type code 13 a second precursor m/z

    bool empty() const { return size == 0 || (size == 4 && dataKind == 6); }
};

// "TOFCalibrationDATA" (optional).
struct WiffTofCalibration {
    struct Entry {
        double a = 0.0;
        double t0 = 0.0;
        uint32_t ignore = 0;
    };
    bool present = false;   // the stream was there and its first fields were read
    bool complete = false;  // every announced entry was read (only the warning looks at it)
    double a = 0.0;
    double t0 = 0.0;
    uint32_t single = 0;
    uint32_t entryCount = 0;
    std::vector<Entry> entries;

    // A and t0 of scan `index`.
    Entry forScan(uint32_t index) const;
};

// One 32-byte entry of "DDERealTimeData".
struct WiffRealTimeEntry {
    double mz = 0.0;
    uint32_t firstIndex = 0;  // 1-based into "DDERealTimeDataEx"
    uint32_t count = 0;
};

// One 76-byte entry of "DDERealTimeDataEx".
struct WiffRealTimeExEntry {
    double mz = 0.0;
    int16_t charge = 0;
    int16_t scanTypeCode = 0;
};

// One scan of a sample, in acquisition order.
struct WiffScanListEntry {
    double precursorMz = 0.0;
    int32_t period = 0;
    int32_t cycle = 0;
    int32_t experiment = 0;
    int32_t polarityCode = 2;
    int32_t scanTypeCode = -1;
    int16_t precursorCharge = 32767;
};

}  // namespace raxoeng
