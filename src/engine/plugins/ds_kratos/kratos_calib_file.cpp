/*
 * Loads one sample's calibration record completely in the constructor and closes the file again,
 * so timeToMass works from memory alone. read recognises the layout, lets findInDirectory or
 * findInChain place the stream at the start of the wanted record, and then has readRecord take the
 * fields in file order. Each field's position depends on those before it, so no read may be
 * dropped or moved, even where its value is not kept. The byte order changes on the way: the
 * directory and chain heads are read least significant byte first, and readRecord switches it for
 * the record itself.
 */
#include "kratos_calib_file.h"

#include <cmath>
#include <cstring>

#include "axima_error.h"
#include "ds/utils.h"
#include "pal/assert_failure.h"
#include "pal/file_path.h"
#include "pal/message.h"
#include "pal/str_util.h"

namespace raxoeng {
namespace {

const char* const kSource = "kratos_calib_file";
const char kHeaderText[] = "Kratos MALDI Mass Calibration File";
// Length of kHeaderText without its terminating zero; the two have to change together.
constexpr std::size_t kHeaderBytes = 34;
constexpr uint64_t kEntryBytes = 8 + 8 + 100 + 8;
constexpr uint32_t kWarningUnsupportedMethod = 0x8C021C20;

[[noreturn]] void fail(const wchar_t* text, int32_t line) { throw PAL::AssertFailure(text, line, kSource); }

// The value of a version text: a decimal integer after leading blanks; 0 without digits.
int32_t versionOf(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Tested after each digit, so the 64-bit value cannot overflow however long the text is. "
        // 15" gives 15, "9.2" gives 9, and a number too large is held at the 32-bit limit.
        if (value > 0x7FFFFFFF) return negative ? -0x7FFFFFFF : 0x7FFFFFFF;
    }
    return static_cast<int32_t>(negative ? -value : value);
}

// Directory names may carry zero bytes, which would make the comparison with the sample name fail.
std::string withoutZeroBytes(const std::string& bytes) {
    std::string text;
    for (const char c : bytes)
        if (c != '\0') text.push_back(c);
    return text;
}

}  // namespace

AximaCalibFile::AximaCalibFile(const std::wstring& basePath, const EventSocketPtr& events,
                               const std::wstring& sampleName, uint32_t sampleCount,
                               const std::shared_ptr<AximaCopies>& copies)
    : AximaFile(basePath + L".cal", copies) {
    read(events, sampleName, sampleCount);
}

std::wstring AximaCalibFile::methodName(uint32_t method) {
    static const wchar_t* const names[] = {L"No calibration",         L"Old least squares calibration",
                                           L"Quadratic calibration",  L"Cubic calibration",
                                           L"Polynomial calibration", L"Unused calibration",
                                           L"Least squares calibration", L"Two point calibration"};
    // Keeps the index within the eight names; the number comes straight from the file.
    if (method > 7) return L"Unknown calibration";
    return names[method];
}

void AximaCalibFile::requireRecords(uint64_t count, uint64_t recordBytes) const {
    const uint64_t left = size() > position() ? size() - position() : 0;
    // Dividing the bytes left avoids the overflow that count * recordBytes could have. With 100
    // bytes left and records of 24, 4 fit; for 5, requireRemaining(101) is bound to fail and so
    // raises the usual end-of-file failure.
    if (count > left / recordBytes) requireRemaining(left + 1);
}

void AximaCalibFile::read(const EventSocketPtr& events, const std::wstring& sampleName, uint32_t sampleCount) {
    open(events);
    // The extra byte stays zero and ends the text for strcmp.
    char header[kHeaderBytes + 1] = {};
    readBytes(header, kHeaderBytes);
    m_hasTextHeader = std::strcmp(header, kHeaderText) == 0;
    if (!m_hasTextHeader) {
        // Without the text, the bytes just read belong to the record, which starts at offset 0.
        seekTo(0);
    } else {
        // The version is the rest of the header's own line; the two lines after it are read only
        // to get past them.
        m_versionText = readLine();
        readLine();
        readLine();
        setLittleEndian(true);
        m_version = versionOf(m_versionText);
        if (m_version >= 15)
            findInDirectory(sampleName);
        else
            findInChain(sampleName, sampleCount);
    }
    readRecord(events);
    // Taken before close(), after which position() would give 0.
    m_endOffset = position();
    close();
}

void AximaCalibFile::findInDirectory(const std::wstring& sampleName) {
    const uint32_t count = readU32();
    std::wstring name;
    uint32_t trace = 0;
    uint32_t offset = 0;
    // Stops at the first entry whose name matches exactly, case included, so trace and offset are
    // still those of that entry afterwards.
    for (uint32_t i = 0; i < count && name != sampleName; ++i) {
        const uint32_t length = readU32();
        name = aximaBytesToWide(withoutZeroBytes(readByteString(length)));
        // An entry with an empty name consists of its length alone; reading further fields would
        // run into the next entry.
        if (length == 0) continue;
        readU8();
        trace = readU32();
        offset = readU32();
        readU32();
    }
    if (name != sampleName) fail(L"Can't locate calibration record for sample", 136);
    if (trace != 0) fail(L"Only trace 0 is supported", 129);
    if (!seekTo(offset)) fail(L"Failed to seek to location in calibfile", 132);
    m_recordName = name;
}

// The rest of a chained record's head after its length: name length, name, two fields not used.
std::wstring AximaCalibFile::readRecordNameHeader() {
    const uint32_t length = readU32();
    const std::string name = readByteString(length);
    readU32();
    readU8();
    return aximaBytesToWide(name);
}

void AximaCalibFile::findInChain(const std::wstring& sampleName, uint32_t sampleCount) {
    m_recordLength = readU32();
    uint64_t afterLength = position();
    m_recordName = readRecordNameHeader();
    // With one sample, or no name to look for, the first record is taken whatever it is called.
    // The stream already stands behind its name, where readRecord has to begin.
    if (sampleName.empty() || sampleCount <= 1) return;
    const std::locale loc = PAL::FilePath::userDefaultLocale();
    if (PAL::toLowerCompare(m_recordName, sampleName, loc) == 0) return;
    for (uint32_t i = 1; i < sampleCount; ++i) {
        // A smaller length would make the subtraction below wrap round.
        if (m_recordLength < 4) throwAximaDamaged(path(), L"record length below 4", 150, kSource);
        // The record length includes its own 4 bytes. A length field at offset 80 holding 100
        // gives afterLength 84, and the next record starts at 84 + 96 = 180.
        if (!seekTo(afterLength + (m_recordLength - 4))) fail(L"Calibration file shorter than expected", 152);
        m_recordLength = readU32();
        afterLength = position();
        m_recordName = readRecordNameHeader();
        if (PAL::toLowerCompare(m_recordName, sampleName, loc) == 0) return;
        seekTo(afterLength);
    }
    fail(L"Could not find calibration record", 166);
}

void AximaCalibFile::readRecord(const EventSocketPtr& events) {
    setLittleEndian(false);
    const uint32_t first = readU32();
    // One word holds both numbers: 0x000F0002 is record version 15 with method 2.
    m_recordVersion = first >> 16;
    m_method = first & 0xFFFF;
    // Files without a version text have nothing to compare and pass.
    if (!m_versionText.empty() && m_version != static_cast<int32_t>(m_recordVersion))
        fail(L"Inconsistent version information in calibration file", 182);
    m_rowCount = readU32();
    readCoefficients(events);
    m_pairCount = readU32();
    // The 64-bit factor keeps the product from overflowing for large counts, and skip checks it
    // against the file.
    skip(16ull * m_pairCount);
    m_fragmentCorrection = readU32();
    m_parentMass = readF64();
    m_entryCount = readU32();
    skip(kEntryBytes * m_entryCount);
    skip(6 * 8);
    if (m_recordVersion >= 7) {
        // Widened before adding 3, so that a count near the 32-bit limit does not wrap to a small
        // one.
        const uint64_t knotCount = uint64_t(m_entryCount) + 3;
        requireRecords(knotCount, 3 * 8);
        m_knots.resize(static_cast<std::size_t>(knotCount));
        for (Knot& knot : m_knots) {
            knot.x = readF64();
            knot.y = readF64();
            knot.y2 = readF64();
        }
    }
    // Older records keep the initial 0xFFFFFFFF, so timeToMass refuses the fragment refinement for
    // them.
    if (m_recordVersion >= 8) m_fragmentFitMethod = readU32();
    if (m_recordVersion >= 9) {
        m_fragmentParentTime = readF64();
        m_fragmentParentDeltaTime = readF64();
    }
    if (m_recordVersion < 10) return;
    readU32();
    // The rest of the record is stored in the other byte order, starting with the length of the
    // string below, which is read and dropped.
    setLittleEndian(true);
    readByteString(readU32());
    m_version10Byte = readU8();
    if (m_recordVersion >= 13) {
        for (double& value : m_nonlinear) value = readF64();
        m_nonlinearModel = readU32();
        m_nonlinearityName = readByteString(readU32());
        m_nonlinearEnabled = readU8();
    }
    if (m_recordVersion >= 15) m_massDivisor = readF64();
}

void AximaCalibFile::readCoefficients(const EventSocketPtr& events) {
    switch (m_method) {
    case 1:
    case 7:
        // A braced list is evaluated from left to right, so the values land in file order;
        // function arguments would not guarantee that.
        m_coefficients = {readF64(), readF64()};
        return;
    case 2:
    case 6:
        m_coefficients = {readF64(), readF64(), readF64()};
        return;
    case 3:
        // timeToMass uses the first row of table A without a check of its own, so a table without
        // rows must not get through.
        if (m_rowCount == 0) throwAximaDamaged(path(), L"cubic calibration without rows", 250, kSource);
        // Covers both tables at once, before either is sized.
        requireRecords(2ull * m_rowCount, 4 * 8);
        m_tableA.resize(4ull * m_rowCount);
        for (double& value : m_tableA) value = readF64();
        m_tableB.resize(4ull * m_rowCount);
        for (double& value : m_tableB) value = readF64();
        for (int i = 0; i < 6; ++i) m_coefficients.push_back(readF64());
        return;
    case 0:
    case 4:
    case 5:
        // No coefficients are read for these methods; the record goes on directly with the pair
        // count.
        sendLogEvent(events, PAL::LogEvent::kWarning,
                     PAL::Message(kWarningUnsupportedMethod).arg(static_cast<unsigned int>(m_method)));
        return;
    default:
        fail(L"Unknown calibration method", 257);
    }
}

double AximaCalibFile::timeToMass(uint32_t bin, bool fragment) const {
    const double t = static_cast<double>(bin);
    double mass = 0;
    switch (m_method) {
    case 0:
        fail(L"Unable to support 'no fit' calibration method", 371);
    case 1:
        mass = m_coefficients[0] + m_coefficients[1] * t * t;
        break;
    case 2:
    case 6:
        mass = m_coefficients[0] * t * t + m_coefficients[1] * t + m_coefficients[2];
        break;
    case 3:
        // Only the first row of table A is used: q0 q1 t^5 + q2 t + q3.
        mass = m_tableA[0] * m_tableA[1] * std::pow(t, 5) + m_tableA[2] * t + m_tableA[3];
        break;
    case 4:
        fail(L"Unable to support 'polynomial' calibration method", 393);
    case 5:
        fail(L"Unable to support 'unused' calibration method", 398);
    case 7:
        // The inverse of a time law that is quadratic in mass: coefficients 4 and 100 turn t =
        // 10100 into the root of 10000 / 4, which is 50.
        mass = std::pow((t - m_coefficients[1]) / m_coefficients[0], 0.5);
        break;
    default:
        fail(L"Unknown calibration method", 257);
    }
    // The knots work on the mass as a fraction of the parent mass. With parent 1000 and mass 500
    // the spline is taken at 0.5; a result of 0.52 gives 520. Masses at or above the parent stay
    // as they are.
    if (fragment && mass < m_parentMass && m_fragmentCorrection != 0) {
        if (m_fragmentFitMethod != 1)
            fail(L"Unable to perform least squares fragment fit - waiting for information from Kratos", 424);
        mass = m_parentMass * splint(m_knots, mass / m_parentMass);
    }
    if (m_massDivisor > 0) mass /= m_massDivisor;
    return mass;
}

// The knots must ascend in x, since the interval is found by halving. lo and hi count from 1: for
// x = 0, 1, 2 and v = 1.5 they close in on knots 2 and 3, and a and b are both 0.5. A v outside
// the knots is extrapolated from the first or last interval.
double AximaCalibFile::splint(const std::vector<Knot>& knots, double v) {
    const wchar_t* const distinct = L"Bad xa input to routine splint - The xa\u2019s must be distinct.";
    if (knots.size() < 2) fail(distinct, 467);
    std::size_t lo = 1;
    std::size_t hi = knots.size();
    while (hi - lo > 1) {
        const std::size_t k = (hi + lo) / 2;
        if (knots[k - 1].x > v)
            hi = k;
        else
            lo = k;
    }
    const Knot& low = knots[lo - 1];
    const Knot& high = knots[hi - 1];
    const double h = high.x - low.x;
    // Equal neighbouring x values are refused before they become a divisor.
    if (h == 0) fail(distinct, 467);
    const double a = (high.x - v) / h;
    const double b = (v - low.x) / h;
    return a * low.y + b * high.y + ((a * a * a - a) * low.y2 + (b * b * b - b) * high.y2) * (h * h) / 6.0;
}

}  // namespace raxoeng
