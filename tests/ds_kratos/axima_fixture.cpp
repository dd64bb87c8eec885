/*
 * Builds the test files in memory as byte strings and puts them on disk. Specs describe what goes
 * into a run, statistics, raw or calibration file. The builder functions turn each spec into bytes
 * through Bytes, whose byte order can change in the middle of a file, and writeDataSet stores the
 * four results under one base path. Counts and lengths in a spec may disagree with the content, so
 * a test can also produce damaged files. The order of the appends is the file layout, so moving
 * one call shifts every field after it.
 */
#include "axima_fixture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "kratos_binary_file.h"
#include "test_folder.h"

namespace axima_fixture {

// Takes the value's bytes as they lie in memory and reverses them for big-endian output, which
// relies on a little-endian host. u16(0x0102) gives 02 01 in little-endian order and 01 02 in
// big-endian order.
Bytes& Bytes::put(const void* value, std::size_t width) {
    std::string bytes(static_cast<const char*>(value), width);
    if (!m_little) std::reverse(bytes.begin(), bytes.end());
    m_bytes += bytes;
    return *this;
}

Bytes& Bytes::u8(uint8_t v) { return put(&v, 1); }
Bytes& Bytes::u16(uint16_t v) { return put(&v, 2); }
Bytes& Bytes::u32(uint32_t v) { return put(&v, 4); }
Bytes& Bytes::f32(float v) { return put(&v, 4); }
Bytes& Bytes::f64(double v) { return put(&v, 8); }
// Appends the bytes untouched, whatever the byte order, so blocks built in another order can be
// nested.
Bytes& Bytes::raw(const std::string& bytes) {
    m_bytes += bytes;
    return *this;
}
Bytes& Bytes::zeros(std::size_t n) {
    m_bytes.append(n, '\0');
    return *this;
}
// A longer text is cut to the width, and one that fills the field has no zero byte after it.
Bytes& Bytes::text(const std::string& text, std::size_t width) {
    std::string field = text.substr(0, width);
    field.resize(width, '\0');
    return raw(field);
}
Bytes& Bytes::counted(const std::string& bytes) { return u32(static_cast<uint32_t>(bytes.size())).raw(bytes); }

namespace {

// The header is 2048 bytes long: 1972 bytes most significant byte first, then ten little-endian
// floats (40 bytes) and 36 zero bytes. A change to one padding count must be made up elsewhere, or
// everything behind the header moves.
std::string header(const RunSpec& spec) {
    Bytes b(false);
    b.u32(spec.startScan).u32(spec.endScan).zeros(80);
    b.text(spec.comment, 810).zeros(92).text(spec.instrument, 30);
    b.u32(spec.acquisitionTime).u8(spec.version).zeros(141);
    b.u8(spec.reflectron).zeros(1).u32(spec.laserPower).zeros(16 + 752);
    b.u32(spec.gateEnabled).f32(spec.gateStart).f32(spec.gateEnd).u32(spec.delayedExtraction).zeros(16);
    // Only the parents are little-endian; the numbers before them stay big-endian.
    b.order(true);
    for (float parent : spec.parents) b.f32(parent);
    b.zeros(36);
    return b.str();
}

// A count of 0 or more is written as it stands, even if it differs from the slots that follow; a
// negative one stands for the real number.
uint32_t slotCountOf(const RunSpec& spec) {
    return spec.slotCount >= 0 ? static_cast<uint32_t>(spec.slotCount) : static_cast<uint32_t>(spec.slots.size());
}

void slotTexts(Bytes& b, const RunSpec& spec) {
    b.u32(spec.instrumentType);
    for (const auto& slot : spec.slots) b.counted(slot.slotText);
}

// The flag table has 2000 bytes whatever the number of slots, so a spec may hold at most 2000
// slots. Slots without the flag get no record at all, not an empty one.
void instrumentRecords(Bytes& b, const RunSpec& spec) {
    std::string flags(2000, '\0');
    for (std::size_t i = 0; i < spec.slots.size(); ++i) flags[i] = spec.slots[i].hasRecord ? 1 : 0;
    b.raw(flags);
    // Before the slot texts are read (versions below 8) the reader takes type 6.
    const uint32_t type = spec.version < 8 ? 6 : spec.instrumentType;
    for (const auto& slot : spec.slots) {
        if (!slot.hasRecord) continue;
        if (type == 7) {
            b.zeros(80);
        } else {
            // The block is 68 bytes up to version 9 and 72 from version 10, against 80 for type 7.
            b.zeros(68);
            if (spec.version > 9) b.f32(1.5f);
        }
        b.counted(slot.firstText);
        if (spec.version > 5) b.counted(slot.secondText);
    }
}

// The default count takes only slots that are used and have a record, while the byte table below
// follows the used flag alone. A used slot without a record therefore has byte 1 but is not
// counted.
void sampleList(Bytes& b, const RunSpec& spec) {
    uint32_t used = 0;
    for (const auto& slot : spec.slots) used += (slot.hasRecord && slot.used) ? 1 : 0;
    b.u32(spec.sampleCount >= 0 ? static_cast<uint32_t>(spec.sampleCount) : used);
    for (const auto& slot : spec.slots) b.u8(slot.used ? 1 : 0);
    if (spec.version < 8)
        for (std::size_t i = 0; i < spec.slots.size(); ++i) b.u32(7);
    for (const auto& slot : spec.slots) b.u32(0).u32(slot.statsOffset);
}

}  // namespace

// The order of the parts depends on the version. Below 8 the slot texts, which start with the
// instrument type, come after the records and the sample list; from 8 on they come first. The
// big-endian header goes in as finished bytes, and the rest is little-endian.
std::string runBytes(const RunSpec& spec) {
    Bytes b(true);
    b.raw(header(spec));
    b.f64(1.0).f64(2.0).u32(slotCountOf(spec)).zeros(32 + 500);
    // Without slots this whole part is left out, its two 2000-byte tables included.
    if (!spec.slots.empty()) {
        for (const auto& slot : spec.slots) b.zeros(36).text(slot.name, 10).u32(0);
        std::string flags(2000, '\0');
        flags[0] = 1;  // a 44-byte block for slot 0
        b.raw(flags).zeros(44);
        std::string counted(2000, '\0');
        for (std::size_t i = 0; i < spec.slots.size(); ++i) counted[i] = spec.slots[i].countedEntries > 0 ? 1 : 0;
        b.raw(counted);
        for (const auto& slot : spec.slots)
            if (slot.countedEntries > 0) b.u32(slot.countedEntries).zeros(20 * slot.countedEntries);
    }
    if (spec.version < 8) {
        instrumentRecords(b, spec);
        sampleList(b, spec);
        slotTexts(b, spec);
    } else {
        slotTexts(b, spec);
        instrumentRecords(b, spec);
        sampleList(b, spec);
    }
    for (const auto& slot : spec.slots) {
        // The length is written even when no bytes follow: -1 becomes 0xFFFFFFFF with an empty
        // block.
        b.u32(static_cast<uint32_t>(slot.closingBlock));
        if (slot.closingBlock > 0) b.zeros(slot.closingBlock);
    }
    if (spec.version > 4) b.u8(spec.wideData ? 1 : 0);
    return b.str();
}

// Each record adds up to 80 bytes: 16 for four numbers, 4 for two short ones, 4 zeros, the flag
// byte at offset 24 and 55 zeros.
std::string statsBytes(const std::vector<StatsSpec>& records) {
    Bytes b(false);
    for (const auto& r : records) {
        b.u32(r.rawOffset).u32(0).u32(r.points).u32(0).u16(0).u16(0).zeros(4);
        b.u8(r.negative ? 0x02 : 0x00).zeros(3).zeros(52);
    }
    return b.str();
}

// The top bit of the leading word marks stored values and the other bits hold their number. {10,
// 11, 12} in 16 bits gives 80 03 00 0A 00 0B 00 0C. The narrow form holds at most 0x7FFF values,
// each cut to 16 bits.
std::string dataBlock(const std::vector<uint32_t>& values, bool wide) {
    Bytes b(wide);
    const uint32_t n = static_cast<uint32_t>(values.size());
    if (wide) {
        b.u32(0x80000000u | n);
        for (uint32_t v : values) b.u32(v);
    } else {
        b.u16(static_cast<uint16_t>(0x8000u | n));
        for (uint32_t v : values) b.u16(static_cast<uint16_t>(v));
    }
    return b.str();
}

// The same leading word with the top bit clear stands for a run of empty bins, and no values
// follow. Two bins in 16 bits are 00 02; the narrow form needs a count below 0x8000.
std::string zeroBlock(uint32_t bins, bool wide) {
    Bytes b(wide);
    if (wide)
        b.u32(bins);
    else
        b.u16(static_cast<uint16_t>(bins));
    return b.str();
}

// Later versions only append fields, so each version check guards the tail that begins with it.
// The default spec (version 6, three coefficients, no pairs or entries) gives 100 bytes.
std::string calibRecordBytes(const CalibSpec& spec) {
    Bytes b(false);
    // The version is in the upper half and the method in the lower: version 6 with method 6 is
    // 0x00060006.
    b.u32((uint32_t(spec.version) << 16) | spec.method);
    b.u32(spec.rowCount);
    for (double c : spec.method == 3 ? spec.tables : spec.coefficients) b.f64(c);
    b.u32(spec.pairCount);
    for (uint32_t i = 0; i < spec.pairCount; ++i) b.f64(1).f64(2);
    b.u32(spec.fragmentCorrection).f64(spec.parentMass).u32(spec.entryCount);
    for (uint32_t i = 0; i < spec.entryCount; ++i) b.f64(1).f64(2).zeros(100).f64(3);
    for (int i = 0; i < 6; ++i) b.f64(0);
    if (spec.version >= 7) {
        std::vector<Knot> knots = spec.knots;
        // Fills up with knots on the line y = x. With no entries and no knots given, this adds (0,
        // 0), (1, 1) and (2, 2).
        for (std::size_t i = knots.size(); i < spec.entryCount + 3u; ++i) knots.push_back(Knot{double(i), double(i), 0});
        for (const auto& k : knots) b.f64(k.x).f64(k.y).f64(k.y2);
    }
    if (spec.version >= 8) b.u32(spec.fitMethod);
    if (spec.version >= 9) b.f64(spec.parentTime).f64(spec.parentDeltaTime);
    if (spec.version < 10) return b.str();
    b.u32(0);
    // From here on numbers are little-endian, the length before each text included.
    b.order(true);
    b.counted(spec.text).u8(spec.byte10);
    if (spec.version >= 13) {
        for (double v : spec.nonlinear) b.f64(v);
        b.u32(spec.nonlinearModel).counted(spec.nonlinearName).u8(spec.nonlinearEnabled);
    }
    if (spec.version >= 15) b.f64(spec.massDivisor);
    return b.str();
}

// The number at the start of versionText picks the layout; a text without one counts as 0 and
// gives the chain.
std::string calibFileBytes(const std::string& versionText, const std::vector<NamedRecord>& records) {
    const std::string head = "Kratos MALDI Mass Calibration File" + versionText + "\r\nSecond line\r\nThird line\n";
    int version = std::atoi(versionText.c_str());
    Bytes b(true);
    b.raw(head);
    if (version < 15) {
        for (const auto& r : records) {
            // The length includes its own four bytes, so start plus length is the next record. A
            // name of 2 bytes and a record of 100 give 4 + 4 + 2 + 4 + 1 + 100 = 115.
            const uint32_t length = static_cast<uint32_t>(4 + 4 + r.name.size() + 4 + 1 + r.record.size());
            b.u32(length).counted(r.name).u32(0).u8(0).raw(r.record);
        }
        return b.str();
    }
    std::size_t directory = 4;
    // An entry is its name length and name, and for a named one 13 bytes more: a byte and three
    // 32-bit numbers. The size must be known first, because the offsets count from the start of
    // the file, text header included.
    for (const auto& r : records) directory += 4 + r.name.size() + (r.name.empty() ? 0 : 13);
    std::size_t offset = head.size() + directory;
    b.u32(static_cast<uint32_t>(records.size()));
    for (const auto& r : records) {
        b.counted(r.name);
        if (r.name.empty()) continue;
        b.u8(0).u32(r.trace).u32(static_cast<uint32_t>(offset)).u32(0);
        offset += r.record.size();
    }
    for (const auto& r : records) b.raw(r.record);
    return b.str();
}

// Replaces an existing file. A failed ASSERT leaves only this function; the calling test runs on.
void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool fileExists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

// gzip writes to the descriptor and leaves its input alone, so the original is removed here, and
// only after gzip succeeded. With -n no file name or time is stored in the output, and -- keeps a
// path from being read as an option.
void gzipFile(const std::string& path) {
    const std::string target = path + ".gz";
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << target;
    const int status = raxoeng::AximaFile::runHidden({"gzip", "-c", "-n", "--", path}, fd);
    ::close(fd);
    ASSERT_EQ(status, 0) << path;
    ::unlink(path.c_str());
}

// The 5 points of the statistics record are the three stored values plus the two empty bins, so a
// test that changes the raw blocks has to change both. Callers alter the returned set before
// writing it.
DataSet simpleDataSet() {
    DataSet set;
    SlotSpec slot;
    slot.name = "A1";
    slot.slotText = "slot one";
    slot.firstText = "first";
    slot.secondText = "second";
    slot.statsOffset = 0;
    set.run.slots = {slot};
    set.raw = dataBlock({10, 11, 12}) + zeroBlock(2);
    set.stats = {StatsSpec{0, 5, false}};
    set.calib = calibRecordBytes(CalibSpec());
    return set;
}

void writeDataSet(const std::string& basePath, const DataSet& set) {
    writeFile(basePath + ".run", runBytes(set.run));
    writeFile(basePath + ".stats", statsBytes(set.stats));
    writeFile(basePath + ".raw", set.raw);
    writeFile(basePath + ".cal", set.calib);
}

// Works only while a test is running, since the name comes from the current test. Calls with the
// same suffix in one test give the same folder; the process number keeps parallel runs apart.
std::string testFolder(const std::string& suffix) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    // Parameterized tests have slashes in their names, which would otherwise ask for nested
    // folders.
    for (char& c : name)
        if (c == '/') c = '_';
    const std::string folder =
        std::string(HALVORN_TEST_TMP) + "/axima_" + std::to_string(::getpid()) + "_" + name + suffix;
    ::mkdir(HALVORN_TEST_TMP, 0755);
    ::mkdir(folder.c_str(), 0755);
    TestFolderSweeper::removeWhenDone(folder);
    return folder;
}

}  // namespace axima_fixture
