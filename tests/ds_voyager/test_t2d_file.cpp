/*
 * Checks the T2D reader and its CRC against files made by the fixture's buildT2d. A test typically
 * changes fields of a default T2dSpec, writes the bytes to run.t2d in its own folder, opens the
 * file with T2dFile and reads spectrum 0, then compares points, error texts or logged events.
 * Reads follow a successful open. Cases that could exhaust memory or block for good run in a child
 * process and report back through its result number.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <string>

#include "crc16_umts.h"
#include "limited_child.h"
#include "pal/code_cvt.h"
#include "pal/log_event.h"
#include "pal/recording_event_handler.h"
#include "t2d_file.h"
#include "t2d_fixture.h"
#include "test_folder.h"

using raxoeng::T2dFile;
using t2dtest::T2dSpec;

namespace {

// Gives each test a folder named after the process and the test, so parallel runs do not share
// files. The handler gathers events over the whole test and is not cleared between cases, so the
// tests that count events or take the first one open a single file.
class T2dFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::string(HALVORN_TEST_TMP) + "/t2d_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        ::mkdir(HALVORN_TEST_TMP, 0755);
        ::mkdir(folder.c_str(), 0755);
        TestFolderSweeper::removeAtTestEnd(folder);
    }
    // The name is always run.t2d, so a second write in the same test replaces the file of the
    // first.
    std::wstring write(const std::vector<uint8_t>& bytes) {
        const std::string path = folder + "/run.t2d";
        t2dtest::writeFile(path, bytes);
        return PAL::fromUtf8(path);
    }
    std::wstring write(const T2dSpec& spec) { return write(t2dtest::buildT2d(spec)); }

    // The error text after opening and, when the open succeeds, reading spectrum 0.
    std::wstring outcome(const T2dSpec& spec) {
        T2dFile file;
        if (!file.open(write(spec), handler.socket())) return file.errorText();
        if (!file.readSpectrum(0, handler.socket())) return file.errorText();
        return L"No error";
    }

    std::string folder;
    PAL::RecordingEventHandler handler;
};

}  // namespace

TEST(Crc16UmtsTest, MatchesTheCheckValueAndABitwiseComputation) {
    const raxoeng::Crc16Umts crc;
    const std::string check = "123456789";
    // 0xFEE8 is the well-known check value of CRC-16/UMTS for these nine digits.
    EXPECT_EQ(crc.compute(reinterpret_cast<const uint8_t*>(check.data()), check.size()), 0xFEE8);
    std::vector<uint8_t> bytes(1000);
    // Because 37 is odd, the pattern runs through all 256 byte values before it repeats, so 1000
    // bytes hold each value at least three times.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
    EXPECT_EQ(crc.compute(bytes.data(), bytes.size()), t2dtest::crc16(bytes.data(), bytes.size()));
}

TEST_F(T2dFileTest, CalibrationsMapTimeOneToTheirMass) {
    struct Case {
        uint16_t type;
        double a, b, c, d, mz;
    };
    // At time 1, type 1 solves x - 0.25 * x * x = 1, which gives x = 2 and mass 4. This is the
    // last time with a real root, as 1 - 4 * 0.25 * 1 is 0.
    const Case cases[] = {{1, 1.0, 0.25, 0.0, 0.0, 4.0}, {3, 4.0, 0.25, 4.0, 0.0, 16.0}, {4, 4.0, 0.25, 4.0, 0.0, 16.0}};
    for (const Case& c : cases) {
        T2dSpec spec;
        spec.calibrationType = c.type;
        spec.calA = c.a;
        spec.calB = c.b;
        spec.calC = c.c;
        spec.calD = c.d;
        spec.firstTime = 1.0;
        T2dFile file;
        ASSERT_TRUE(file.open(write(spec), handler.socket())) << file.errorText();
        const auto spectrum = file.readSpectrum(0, handler.socket());
        ASSERT_TRUE(spectrum) << file.errorText();
        ASSERT_EQ(spectrum->pointCount(), 3u);
        double mz = 0, intensity = 0;
        ASSERT_TRUE(spectrum->point(0, mz, intensity));
        EXPECT_DOUBLE_EQ(mz, c.mz) << "type " << c.type;
        EXPECT_EQ(intensity, 10.0);
        // Only the intensity is checked here: the time is 1.5, where for type 1 the term 1 - 4 *
        // 0.25 * 1.5 is negative and the formula has no real root.
        ASSERT_TRUE(spectrum->point(2, mz, intensity));
        EXPECT_EQ(intensity, 30.0);
        EXPECT_FALSE(spectrum->point(3, mz, intensity));
        // Types 3 and 4 report calC as the precursor, while type 1 reports -1.
        EXPECT_EQ(spectrum->calibratedPrecursorMz(), c.type == 1 ? -1.0 : c.c);
    }
}

TEST_F(T2dFileTest, TimeAxisAdvancesByTheStep) {
    T2dSpec spec;
    spec.firstTime = 1.0;
    spec.timeStep = 1.0;
    // With 0.05 the term 1 - 4 * 0.05 * t is 0.8, 0.6 and 0.4 for the times 1, 2 and 3, so the
    // three points have real masses; the first is about 1.115.
    spec.calB = 0.05;
    T2dFile file;
    ASSERT_TRUE(file.open(write(spec), raxoeng::EventSocketPtr()));
    const auto spectrum = file.readSpectrum(0, raxoeng::EventSocketPtr());
    ASSERT_TRUE(spectrum);
    for (std::size_t i = 0; i < 3; ++i) {
        const double t = 1.0 + static_cast<double>(i);
        const double x = (1 - std::sqrt(1 - 4 * 0.05 * t)) / 0.1;
        double mz = 0, intensity = 0;
        ASSERT_TRUE(spectrum->point(i, mz, intensity));
        EXPECT_DOUBLE_EQ(mz, x * x);
    }
}

TEST_F(T2dFileTest, DamagedAndUnsupportedFilesGiveTheirErrors) {
    struct Case {
        const char* name;
        std::function<void(T2dSpec&)> change;
        const wchar_t* text;
    };
    // Rows start from a sound file and change one property, apart from the MS/MS row, which
    // changes four and must be read. The fixture writes wrong counts and sizes before it seals the
    // CRCs, so the reader has to catch these by their values and not by a checksum. A declared
    // count of 5 with three stored floats is unsupported, while 0xFFFFFFFF is refused as no T2D
    // file.
    const Case cases[] = {
        {"header size 165", [](T2dSpec& s) { s.headerSize = 165; }, L"Not a t2d data file"},
        {"header crc", [](T2dSpec& s) { s.badHeaderCrc = true; }, L"Not a t2d data file"},
        {"trailer crc", [](T2dSpec& s) { s.badTrailerCrc = true; }, L"Not a t2d data file"},
        {"trailer magic", [](T2dSpec& s) { s.badTrailerMagic = true; }, L"Not a t2d data file"},
        {"spectrum header crc", [](T2dSpec& s) { s.badSpectrumCrc = true; }, L"Not a t2d data file"},
        {"index crc", [](T2dSpec& s) { s.badIndexCrc = true; }, L"Not a t2d data file"},
        {"data crc", [](T2dSpec& s) { s.badDataCrc = true; }, L"Decompression failed"},
        {"two spectra", [](T2dSpec& s) { s.spectra = 2; }, L"Unsupported t2d file"},
        {"linear", [](T2dSpec& s) { s.instrumentMode = 1; }, L"Unsupported t2d file"},
        {"psd", [](T2dSpec& s) { s.instrumentMode = 4; }, L"Unsupported t2d file"},
        {"uncompressed", [](T2dSpec& s) { s.compression = 1; }, L"Unsupported t2d file"},
        {"16-bit values", [](T2dSpec& s) { s.dataFormat = 1; }, L"Unsupported t2d file"},
        {"calibration 2", [](T2dSpec& s) { s.calibrationType = 2; }, L"Unsupported t2d file"},
        {"calibration 5", [](T2dSpec& s) { s.calibrationType = 5; }, L"Unknown Calibration"},
        {"ms/ms type 3", [](T2dSpec& s) { s.instrumentMode = 3; s.calibrationType = 3; s.calA = 4; s.calC = 4; }, L"No error"},
        // Sizes and counts that do not fit the file.
        {"trailer size 40", [](T2dSpec& s) { s.trailerSize = 40; }, L"Unsupported t2d file"},
        {"trailer size 4", [](T2dSpec& s) { s.trailerSize = 4; }, L"Unsupported t2d file"},
        {"huge spectrum count", [](T2dSpec& s) { s.spectrumCountOverride = 0x7FFFFFFF; }, L"Not a t2d data file"},
        {"index beyond the end", [](T2dSpec& s) { s.indexOffsetOverride = 1ll << 40; }, L"Not a t2d data file"},
        {"stored block beyond the end", [](T2dSpec& s) { s.storedSizeOverride = 0x7FFFFFFF; }, L"Not a t2d data file"},
        {"point count above the data", [](T2dSpec& s) { s.pointCountOverride = 5; }, L"Unsupported t2d file"},
        {"absurd point count", [](T2dSpec& s) { s.pointCountOverride = 0xFFFFFFFF; }, L"Not a t2d data file"},
    };
    for (const Case& c : cases) {
        T2dSpec spec;
        c.change(spec);
        EXPECT_EQ(outcome(spec), c.text) << c.name;
    }
}

// A stored block inflates no further than the spectrum declares, and the declared count is
// itself capped: each case runs in a child with 1 GiB of address space, where a reader that
// sized its buffers from the stream or from any declared count would fail.
TEST_F(T2dFileTest, InflationIsBoundedByTheDeclaredAndCappedCount) {
    struct Case {
        const char* name;
        uint64_t zeroBytes;
        int64_t pointCount;  // declared; -1: zeroBytes / 4
        const wchar_t* text;
    };
    // The first row declares 80000000 points. In the second, 1000 points stand for 4000 bytes
    // while the stream holds 4000000.
    const Case cases[] = {
        {"count above the cap, honestly stored", 320000000, -1, L"Unsupported t2d file"},
        {"stream longer than declared", 4000000, 1000, L"Unsupported t2d file"},
        {"one million points", 4000000, -1, L"No error"},
    };
    for (const Case& c : cases) {
        T2dSpec spec;
        spec.zeroBytes = c.zeroBytes;
        spec.pointCountOverride = c.pointCount;
        // The file is built before the child starts, so the memory limit applies to the reader and
        // not to the fixture.
        const std::wstring path = write(spec);
        // Result 0 is a spectrum read, 1 the expected refusal, 2 a failed open and 3 a refusal
        // with another text.
        const int result = runWithMemoryLimit(rlim_t(1) << 30, [&] {
            T2dFile file;
            if (!file.open(path, raxoeng::EventSocketPtr())) return 2;
            if (file.readSpectrum(0, raxoeng::EventSocketPtr())) return 0;
            return file.errorText() == c.text ? 1 : 3;
        });
        EXPECT_EQ(result, std::wstring(c.text) == L"No error" ? 0 : 1) << c.name;
    }
}

TEST_F(T2dFileTest, SizeMismatchReportsBothSizes) {
    T2dSpec spec;
    spec.headerSize = 165;
    T2dFile file;
    EXPECT_FALSE(file.open(write(spec), handler.socket()));
    const auto events = handler.events();
    ASSERT_EQ(events.size(), 1u);
    const auto* log = static_cast<const PAL::LogEvent*>(events[0].get());
    EXPECT_EQ(log->message().id(), 0x4C032EE5u);
    EXPECT_EQ(log->level(), 7);
    // After the record's name come the size found and the size expected, in hex: 165 is 0xa5 and
    // 164 is 0xa4.
    EXPECT_EQ(log->message().arguments(), (std::vector<std::wstring>{L"FileHeader", L"0xa5", L"0xa4"}));
}

TEST_F(T2dFileTest, ShortAndMissingFilesAreRefused) {
    T2dFile file;
    EXPECT_FALSE(file.open(PAL::fromUtf8(folder + "/missing.t2d"), raxoeng::EventSocketPtr()));
    EXPECT_EQ(file.errorText(), L"Can't open file: The file does not exist");
    const auto whole = t2dtest::buildT2d(T2dSpec());
    // The cuts leave nothing, part of the 164-byte file header, that header with six bytes of the
    // spectrum header, and a file whose trailer lacks its last byte.
    for (std::size_t length : {std::size_t(0), std::size_t(100), std::size_t(170), whole.size() - 1}) {
        T2dFile cut;
        EXPECT_FALSE(cut.open(write(std::vector<uint8_t>(whole.begin(), whole.begin() + length)), raxoeng::EventSocketPtr()));
        EXPECT_EQ(cut.errorText(), L"Not a t2d data file") << length;
    }
}

// A named pipe named like a T2D file is refused at once instead of waiting for a writer. The
// open runs in a child under an alarm, so a reader that waits fails the test.
TEST_F(T2dFileTest, ANamedPipeIsRefusedAtOnce) {
    const std::string path = folder + "/pipe.t2d";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const int result = runWithMemoryLimit(rlim_t(1) << 30, [&] {
        ::alarm(30);
        T2dFile file;
        if (file.open(PAL::fromUtf8(path), raxoeng::EventSocketPtr())) return 1;
        return file.errorText() == L"Can't open file: The path is not a regular file" ? 0 : 2;
    });
    EXPECT_EQ(result, 0) << "1: opened, 2: another error, -1: still waiting when the alarm came";
}

TEST_F(T2dFileTest, SpectrumEventsDescribeTheRecord) {
    T2dFile file;
    ASSERT_TRUE(file.open(write(T2dSpec()), handler.socket()));
    ASSERT_TRUE(file.readSpectrum(0, handler.socket()));
    // One open and one read log exactly these two messages, in this order. The arguments checked
    // below carry numbers as decimal text.
    EXPECT_EQ(handler.logMessageIds(), (std::vector<uint32_t>{0x4C032EE6, 0x4C032EE7}));
    const auto* log = static_cast<const PAL::LogEvent*>(handler.events()[0].get());
    EXPECT_EQ(log->message().arguments(), (std::vector<std::wstring>{L"1", L"zlib", L"3", L"2", L"1"}));
}
