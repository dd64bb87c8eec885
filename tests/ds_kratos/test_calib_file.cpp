// The calibration file: its three forms, the search of the sample's record, the record
// versions, the conversion of bins to masses, and damaged files.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "axima_fixture.h"
#include "kratos_calib_file.h"
#include "pal/app_error.h"
#include "pal/assert_failure.h"
#include "pal/code_cvt.h"
#include "pal/log_event.h"
#include "pal/recording_event_handler.h"

using namespace axima_fixture;
using raxoeng::AximaCalibFile;
using raxoeng::EventSocketPtr;

namespace {

// The tests build calibration bytes with the fixture, write them as a .cal file and read them back
// through AximaCalibFile, then compare converted masses or exception texts. SetUp() fixes the base
// path that open() needs; open() writes and loads a file, and failure() wraps it to turn a refused
// file into its message. The handler is shared by the files that one test opens, so logged events
// pile up until it is cleared. methodSix() and named() build records whose masses can be worked
// out by hand, and the spline test calls the static splint() directly.
class AximaCalibTest : public ::testing::Test {
protected:
    void SetUp() override { base = testFolder() + "/run"; }

    AximaCalibFile open(const std::string& bytes, const std::wstring& sample = L"A1", uint32_t count = 1) {
        writeFile(base + ".cal", bytes);
        return AximaCalibFile(PAL::fromUtf8(base), handler.socket(), sample, count);
    }

    static std::wstring textOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const PAL::Exception& e) {
            return e.text();
        }
        return L"";
    }

    // Gives an empty string when the file loads, so a comparison with a message also fails if
    // nothing was thrown. Any exception other than PAL::AssertFailure leaves this function and
    // reaches the test.
    std::wstring failure(const std::string& bytes, const std::wstring& sample = L"A1", uint32_t count = 1) {
        try {
            open(bytes, sample, count);
        } catch (const PAL::AssertFailure& e) {
            return e.message();
        }
        return L"";
    }

    std::string base;
    PAL::RecordingEventHandler handler;
};

// The coefficients run from the square term down to the constant: mass = c0 t² + c1 t + c2.
CalibSpec methodSix(double c0, double c1, double c2) {
    CalibSpec spec;
    spec.coefficients = {c0, c1, c2};
    return spec;
}

// The mass is t + offset, so a converted bin tells which record was picked: offset 200 turns bin 1
// into 201.
CalibSpec named(uint16_t version, double offset) {
    CalibSpec spec;
    spec.version = version;
    spec.coefficients = {0, 1, offset};
    return spec;
}

}  // namespace

TEST_F(AximaCalibTest, MethodSixWithoutTextHeaderConvertsBinsQuadratically) {
    // At bin 1000 the mass is 1e-9 × 1000² + 0.5 = 0.001 + 0.5 = 0.501.
    const AximaCalibFile cal = open(calibRecordBytes(methodSix(1e-9, 0, 0.5)));
    EXPECT_FALSE(cal.hasTextHeader());
    EXPECT_EQ(cal.method(), 6u);
    EXPECT_EQ(cal.methodText(), L"Least squares calibration");
    EXPECT_DOUBLE_EQ(cal.timeToMass(1000, false), 0.501);
    EXPECT_EQ(cal.recordVersion(), 6u);
    EXPECT_EQ(cal.fragmentFitMethod(), 0xFFFFFFFFu);  // absent before version 8
    EXPECT_EQ(cal.massDivisor(), 1.0);
    // The record starts at offset 0 here, so the end offset equals its size only if the reader
    // consumed exactly the whole record.
    EXPECT_EQ(cal.endOffset(), calibRecordBytes(methodSix(1e-9, 0, 0.5)).size());
}

TEST_F(AximaCalibTest, MethodsConvertByTheirFormulas) {
    struct Case {
        uint16_t method;
        std::vector<double> coefficients;
        uint32_t bin;
        double mass;
    };
    // Method 1 gives 2 + 0.5 × 10² = 52. Methods 2 and 6 give 0.5 × 10² + 2 × 10 + 1 = 71. Method
    // 7 gives the root of (104 - 4) / 0.25 = 400, which is 20.
    for (const Case& c : {Case{1, {2, 0.5}, 10, 52}, Case{2, {0.5, 2, 1}, 10, 71}, Case{6, {0.5, 2, 1}, 10, 71},
                          Case{7, {0.25, 4}, 104, 20}}) {
        CalibSpec spec;
        spec.method = c.method;
        spec.coefficients = c.coefficients;
        EXPECT_DOUBLE_EQ(open(calibRecordBytes(spec)).timeToMass(c.bin, false), c.mass) << c.method;
    }
    CalibSpec twoPoint;
    twoPoint.method = 7;
    twoPoint.coefficients = {0.25, 4};
    // The root would be taken of (2 - 4) / 0.25 = -8. NaN is unequal even to itself, so isnan() is
    // needed instead of a comparison.
    EXPECT_TRUE(std::isnan(open(calibRecordBytes(twoPoint)).timeToMass(2, false)));  // below c1: no real mass

    CalibSpec cubic;
    cubic.method = 3;
    cubic.rowCount = 1;
    // The expected mass uses the first four values, 192 + 8 + 5 = 205. The 9s and 1s play no part
    // in it, so a value taken from the wrong place changes the result.
    cubic.tables = {2, 3, 4, 5, 9, 9, 9, 9, 1, 1, 1, 1, 1, 1};
    EXPECT_DOUBLE_EQ(open(calibRecordBytes(cubic)).timeToMass(2, false), 2 * 3 * 32 + 4 * 2 + 5);
}

TEST_F(AximaCalibTest, UnsupportedMethodsAreLoggedAndRefusedAtConversion) {
    struct Case {
        uint16_t method;
        std::wstring text;
    };
    for (const Case& c : {Case{0, L"Unable to support 'no fit' calibration method"},
                          Case{4, L"Unable to support 'polynomial' calibration method"},
                          Case{5, L"Unable to support 'unused' calibration method"}}) {
        // Without this the second case would find the first case's event as well, and the
        // comparison with a one-element list would fail.
        handler.clear();
        CalibSpec spec;
        spec.method = c.method;
        spec.coefficients.clear();
        ::testing::internal::CaptureStdout();
        // Opening succeeds with these methods and only logs a warning; the refusal comes from
        // timeToMass(). The captured output shows that the warning goes to the handler and not to
        // stdout.
        const AximaCalibFile cal = open(calibRecordBytes(spec));
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(handler.logMessageIds(), std::vector<uint32_t>{0x8C021C20});
        EXPECT_EQ(handler.logLevels(), std::vector<int32_t>{PAL::LogEvent::kWarning});
        try {
            cal.timeToMass(1, false);
            // ADD_FAILURE lets the loop go on to the remaining methods, where FAIL would leave the
            // test.
            ADD_FAILURE() << "converted with method " << c.method;
        } catch (const PAL::AssertFailure& e) {
            EXPECT_EQ(e.message(), c.text);
        }
    }
    CalibSpec unknown;
    unknown.method = 8;
    // Unlike methods 0, 4 and 5, an unknown number is refused while the file is opened: failure()
    // never converts a bin.
    EXPECT_EQ(failure(calibRecordBytes(unknown)), L"Unknown calibration method");
}

TEST_F(AximaCalibTest, ChainedRecordsAreFoundByNameWithoutRegardToCase) {
    const std::string file = calibFileBytes(" 14", {{"A1", calibRecordBytes(named(14, 100))},
                                                     {"B2", calibRecordBytes(named(14, 200))}});
    const AximaCalibFile second = open(file, L"b2", 2);
    EXPECT_TRUE(second.hasTextHeader());
    // The name comes back as the file spells it, not as the caller asked for it.
    EXPECT_EQ(second.recordName(), L"B2");
    EXPECT_DOUBLE_EQ(second.timeToMass(1, false), 201);
    EXPECT_EQ(second.massDivisor(), 1.0);
    EXPECT_EQ(second.nonlinearityName(), "linear+");
    EXPECT_TRUE(second.nonlinearEnabled());
    EXPECT_EQ(second.nonlinearModel(), 2u);

    EXPECT_DOUBLE_EQ(open(file, L"b2", 1).timeToMass(1, false), 101);  // one sample: the first record
    // An empty sample name also takes the first record, even with two samples.
    EXPECT_DOUBLE_EQ(open(file, L"", 2).timeToMass(1, false), 101);
    EXPECT_EQ(failure(file, L"C3", 2), L"Could not find calibration record");
    // The absent name makes the search run on into the record that lost its last 10 bytes, so the
    // error is about the length and not about the name.
    EXPECT_EQ(failure(file.substr(0, file.size() - 10), L"C3", 3), L"Calibration file shorter than expected");
}

TEST_F(AximaCalibTest, DirectoryRecordsAreFoundByExactName) {
    CalibSpec v15 = named(15, 300);
    v15.massDivisor = 2;
    const std::string record = calibRecordBytes(v15);
    // The entry without name or bytes lies between the two records, so the search has to pass over
    // it to reach B2.
    const AximaCalibFile found = open(calibFileBytes(" 15", {{"A1", calibRecordBytes(named(15, 100))},
                                                              {"", ""},
                                                              {"B2", record}}),
                                      L"B2", 2);
    EXPECT_DOUBLE_EQ(found.timeToMass(2, false), 151);  // (2 + 300) / 2
    EXPECT_EQ(found.recordName(), L"B2");
    for (double divisor : {0.0, -2.0}) {  // a divisor of 0 or below leaves the mass undivided
        v15.massDivisor = divisor;
        EXPECT_DOUBLE_EQ(open(calibFileBytes(" 15", {{"B2", calibRecordBytes(v15)}}), L"B2", 1).timeToMass(2, false),
                         302);
    }

    EXPECT_EQ(failure(calibFileBytes(" 15", {{"A1", record}}), L"B2", 2),
              L"Can't locate calibration record for sample");
    // The third value of the entry is its trace number. The name matches, so the trace alone
    // causes the refusal.
    EXPECT_EQ(failure(calibFileBytes(" 15", {{"B2", record, 1}}), L"B2", 2), L"Only trace 0 is supported");
    // Case matters here, whereas the chained records of version 14 match b2 with B2.
    EXPECT_EQ(failure(calibFileBytes(" 15", {{"b2", record}}), L"B2", 2),
              L"Can't locate calibration record for sample");
}

TEST_F(AximaCalibTest, TheVersionTextMustMatchTheRecordVersion) {
    EXPECT_EQ(failure(calibFileBytes(" 14", {{"A1", calibRecordBytes(named(13, 0))}})),
              L"Inconsistent version information in calibration file");
    EXPECT_EQ(open(calibRecordBytes(named(13, 0))).recordVersion(), 13u);  // no text header, no check
}

TEST_F(AximaCalibTest, FragmentSpectraAreRefinedBelowTheParentMass) {
    CalibSpec spec = named(9, 0);  // mass = t
    spec.fragmentCorrection = 1;
    spec.parentMass = 1000;
    spec.entryCount = 1;
    spec.knots = {{0, 0, 0}, {0.5, 0.25, 0}, {1, 0.5, 0}, {2, 1, 0}};  // linear: half the ratio
    const AximaCalibFile cal = open(calibRecordBytes(spec));
    // The ratio 800 / 1000 = 0.8 lies on the line y = x / 2, giving 0.4, and 0.4 × 1000 = 400.
    EXPECT_DOUBLE_EQ(cal.timeToMass(800, true), 400);
    EXPECT_DOUBLE_EQ(cal.timeToMass(800, false), 800);
    EXPECT_DOUBLE_EQ(cal.timeToMass(1200, true), 1200);  // not below the parent
    EXPECT_EQ(cal.fragmentParentTime(), 12.5);

    CalibSpec old = named(6, 0);
    old.fragmentCorrection = 1;
    old.parentMass = 1000;
    try {
        // A version 6 record carries no fit method, so a refinement below the parent mass cannot
        // be chosen and ends in the assertion.
        open(calibRecordBytes(old)).timeToMass(800, true);
        FAIL() << "refined without a fit";
    } catch (const PAL::AssertFailure& e) {
        EXPECT_EQ(e.message(), L"Unable to perform least squares fragment fit - waiting for information from Kratos");
    }
}

TEST_F(AximaCalibTest, SplineKnotsMustBeDistinct) {
    // All three knots share one x, so whichever interval is picked has a width of zero, by which
    // the spline would divide.
    const std::vector<AximaCalibFile::Knot> knots = {{1, 1, 0}, {1, 2, 0}, {1, 3, 0}};
    try {
        AximaCalibFile::splint(knots, 1);
        FAIL() << "evaluated equal knots";
    } catch (const PAL::AssertFailure& e) {
        EXPECT_EQ(e.message(), L"Bad xa input to routine splint - The xa\u2019s must be distinct.");
    }
    const std::vector<AximaCalibFile::Knot> cubic = {{0, 0, 0}, {1, 1, 6}, {2, 8, 12}};
    // Second derivatives of x^3 at the knots: the spline gives the cubic itself.
    EXPECT_DOUBLE_EQ(AximaCalibFile::splint(cubic, 1.5), 3.375);
}

TEST_F(AximaCalibTest, AbsurdCountsFailWithoutHugeAllocations) {
    CalibSpec spec = named(9, 0);
    std::string bytes = calibRecordBytes(spec);
    // The entry count (offset 4 + 4 + 24 + 4 + 4 + 8) claims four billion entries.
    bytes.replace(48, 4, std::string("\xFF\xFF\xFF\xF0", 4));
    // Only the first 26 characters are compared, since the message goes on after them.
    EXPECT_EQ(failure(bytes).substr(0, 26), L"Unexpected end of file in ");

    CalibSpec cubic;
    cubic.method = 3;
    // Four times this count is exactly 2^32, which wraps to 0 in 32 bits, so a size computed that
    // way would look tiny.
    cubic.rowCount = 0x40000000;
    EXPECT_EQ(failure(calibRecordBytes(cubic)).substr(0, 26), L"Unexpected end of file in ");

    // No rows at all is reported as a PAL::AppError, which failure() does not catch, hence the
    // separate handler.
    cubic.rowCount = 0;
    try {
        open(calibRecordBytes(cubic));
        FAIL() << "read a cubic calibration without rows";
    } catch (const PAL::AppError& e) {
        EXPECT_EQ(static_cast<uint32_t>(e.hresult()), 0x80040870u);
    }

    std::string chain = calibFileBytes(" 14", {{"A1", calibRecordBytes(named(14, 1))}});
    // The length of the name is a four-byte field directly in front of its characters. The bytes
    // put there read as 0x7FFFFFFF, the largest positive signed 32-bit number.
    const std::size_t nameLength = chain.find("A1") - 4;
    chain.replace(nameLength, 4, std::string("\xFF\xFF\xFF\x7F", 4));
    EXPECT_EQ(failure(chain).substr(0, 26), L"Unexpected end of file in ");
}
