#pragma once
// Writes Axima data sets for the tests: run, statistics, raw spectrum and calibration files
// laid out byte for byte as the instrument's software writes them.

#include <cstdint>
#include <string>
#include <vector>

namespace axima_fixture {

// Appends values in a chosen byte order.
class Bytes {
public:
    explicit Bytes(bool littleEndian = true) : m_little(littleEndian) {}
    Bytes& order(bool littleEndian) {
        m_little = littleEndian;
        return *this;
    }
    Bytes& u8(uint8_t v);
    Bytes& u16(uint16_t v);
    Bytes& u32(uint32_t v);
    Bytes& f32(float v);
    Bytes& f64(double v);
    Bytes& raw(const std::string& bytes);
    Bytes& zeros(std::size_t n);
    // A text in a field of `width` bytes, padded with zero bytes.
    Bytes& text(const std::string& text, std::size_t width);
    // A u32 length and the bytes.
    Bytes& counted(const std::string& bytes);
    const std::string& str() const { return m_bytes; }
    std::size_t size() const { return m_bytes.size(); }

private:
    Bytes& put(const void* value, std::size_t width);
    bool m_little;
    std::string m_bytes;
};

struct SlotSpec {
    std::string name;
    bool hasRecord = true;  // the slot's instrument-record flag
    bool used = true;       // the slot's used byte
    std::string slotText;
    std::string firstText;
    std::string secondText;
    uint32_t statsOffset = 0;
    uint32_t countedEntries = 0;  // entries of the slot in the fixed part's second block list
    int32_t closingBlock = 0;     // length of the slot's closing block
};

struct RunSpec {
    uint8_t version = 10;
    uint32_t instrumentType = 6;
    std::string comment = "  Plate 3 \r\n";
    std::string instrument = "AXIMA-CFR";
    uint32_t acquisitionTime = 86400 + 3661;
    uint32_t startScan = 11;
    uint32_t endScan = 99;
    uint32_t laserPower = 75;
    uint8_t reflectron = 1;
    uint32_t gateEnabled = 1;
    float gateStart = 500.5f;
    float gateEnd = 3000;
    uint32_t delayedExtraction = 0;
    float parents[10] = {};
    std::vector<SlotSpec> slots;
    int64_t sampleCount = -1;   // -1: the number of used slots
    int64_t slotCount = -1;     // -1: the number of slots
    bool wideData = false;
};

std::string runBytes(const RunSpec& spec);

struct StatsSpec {
    uint32_t rawOffset = 0;
    uint32_t points = 0;
    bool negative = false;
};

// 80-byte records, one after the other.
std::string statsBytes(const std::vector<StatsSpec>& records);

// Raw spectrum blocks: 16-bit most significant byte first, or 32-bit least significant first.
std::string dataBlock(const std::vector<uint32_t>& values, bool wide = false);
std::string zeroBlock(uint32_t bins, bool wide = false);

struct Knot {
    double x, y, y2;
};

struct CalibSpec {
    uint16_t version = 6;
    uint16_t method = 6;
    std::vector<double> coefficients = {0, 1, 100};  // mass = t + 100
    uint32_t rowCount = 0;
    std::vector<double> tables;  // method 3: 8 x rowCount values, then 6 more
    uint32_t pairCount = 0;
    uint32_t fragmentCorrection = 0;
    double parentMass = 0;
    uint32_t entryCount = 0;
    std::vector<Knot> knots;  // written for version 7 on, completed to entryCount + 3 knots
    uint32_t fitMethod = 1;
    double parentTime = 12.5;
    double parentDeltaTime = 0.25;
    std::string text = "notes";
    uint8_t byte10 = 3;
    double nonlinear[5] = {0.5, 100, 4000, 2000, 10};
    uint32_t nonlinearModel = 2;
    std::string nonlinearName = "linear+";
    uint8_t nonlinearEnabled = 1;
    double massDivisor = 1.0;
};

std::string calibRecordBytes(const CalibSpec& spec);

struct NamedRecord {
    std::string name;
    std::string record;
    uint32_t trace = 0;
};

// A calibration file with its text header: a chain of records (version below 15) or a
// directory of records (15 or more).
std::string calibFileBytes(const std::string& versionText, const std::vector<NamedRecord>& records);

void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);
bool fileExists(const std::string& path);

// Compresses a file with gzip into path + ".gz" and removes the original.
void gzipFile(const std::string& path);

// A data set of one sample: slot "A1", a five-bin spectrum (10, 11, 12, then two empty bins)
// and the calibration mass = bin + 100.
struct DataSet {
    RunSpec run;
    std::vector<StatsSpec> stats;
    std::string raw;
    std::string calib;
};
DataSet simpleDataSet();
void writeDataSet(const std::string& basePath, const DataSet& set);

// A folder of its own for the running test (under the test temporary folder).
std::string testFolder(const std::string& suffix = std::string());

}  // namespace axima_fixture
