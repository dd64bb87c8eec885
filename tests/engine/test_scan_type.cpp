/*
 * Checks the rules for scan types and for the parameters with which a data source is opened. A
 * scan type combines class, MS level and polarity; -1 in a field means not assigned. Bad values
 * from callers raise application errors with a code and message, while misuse by plug-in code
 * raises assertion failures, so the tests use one helper for each kind. Refused values must leave
 * the object as it was.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "ds/types.h"
#include "ds/utils.h"
#include "eng/datasource_params.h"
#include "engine_test_support.h"
#include "pal/assert_failure.h"

using raxoeng::ScanType;
using enginetest::appErrorOf;

namespace {

// Returns a marker when nothing was raised, so a missing assertion shows up as a text mismatch.
// Other exceptions pass through.
std::wstring assertText(const std::function<void()>& action) {
    try {
        action();
    } catch (const PAL::AssertFailure& e) {
        return e.message();
    }
    return L"(none)";
}

}  // namespace

TEST(ScanType, SetReportsErrorsInCheckOrder) {
    // Several rows break more than one rule to pin the order: class first, then level, then
    // polarity. So {9, 40, -1} reports the class and {0, 17, -1} the level. The level error
    // carries the class with its lowest and highest level: class 5 takes 2 to 16, class 2 takes
    // just 1.
    const struct {
        int32_t cls;
        int16_t level;
        int32_t polarity;
        uint32_t hresult;
        uint32_t messageId;
        std::vector<std::wstring> arguments;
    } cases[] = {
        {9, 40, -1, 0x8004041C, 0xC801001C, {}},
        {-2, 1, 0, 0x8004041C, 0xC801001C, {}},
        {-1, 1, 0, 0x80040849, 0xC8020049, {}},
        {2, 2, 0, 0x8004084A, 0xC802004A, {L"2", L"1", L"1"}},
        {5, 1, 0, 0x8004084A, 0xC802004A, {L"5", L"2", L"16"}},
        {0, 17, -1, 0x8004084A, 0xC802004A, {L"0", L"1", L"16"}},
        {0, 1, -1, 0x8004084B, 0xC802004B, {}},
        {0, 1, 2, 0x8004041C, 0xC801001C, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cls << " " << c.level << " " << c.polarity);
        ScanType type;
        PAL::Message message;
        EXPECT_EQ(appErrorOf([&] { type.set(c.cls, c.level, c.polarity); }, &message), c.hresult);
        EXPECT_EQ(message.id(), c.messageId);
        EXPECT_EQ(message.arguments(), c.arguments);
        EXPECT_EQ(type, ScanType());  // unchanged
    }
    ScanType srm;
    srm.set(5, 16, 1);
    EXPECT_EQ(srm.keyText(), L"{cl=5;ms=16;po=1}");
    EXPECT_EQ(ScanType().keyText(), L"{cl=-1;ms=-1;po=-1}");
}

TEST(ScanType, CoarseScanTypes) {
    const ScanType msms(raxoeng::raxoScanTypeMSMS);
    EXPECT_EQ(msms, ScanType(0, 2, 0));
    EXPECT_EQ(ScanType(4, 1, 0).scanType(), raxoeng::raxoScanTypeZoom);
    EXPECT_EQ(ScanType(0, 1, 1).scanType(), raxoeng::raxoScanTypeMS);
    EXPECT_EQ(ScanType(0, 5, 1).scanType(), raxoeng::raxoScanTypeMSX);
    EXPECT_EQ(ScanType().scanType(), raxoeng::raxoScanTypeUnknown);
    ScanType type;
    EXPECT_EQ(appErrorOf([&] { type.setScanType(4); }), 0x8004080Bu);
}

TEST(ScanType, LevelIndexAndMatching) {
    ScanType unknownClass;
    // Written straight to the field, which bypasses the checks in set().
    unknownClass.scanClass = 99;
    // An unassigned level answers -1 before the class is looked at; once the level is set, the
    // unknown class is an assertion failure.
    EXPECT_EQ(unknownClass.levelIndex(), -1);
    unknownClass.msLevel = 1;
    EXPECT_EQ(assertText([&] { unknownClass.levelIndex(); }), L"Unknown scan class");
    EXPECT_EQ(ScanType(0, 1, 0).levelIndex(), 0);
    // Class 4 at level 1 has an index of its own, which moves level 2 of class 0 to index 2.
    EXPECT_EQ(ScanType(4, 1, 0).levelIndex(), 1);
    EXPECT_EQ(ScanType(0, 2, 0).levelIndex(), 2);

    const ScanType own(0, 2, 0);
    ScanType anyLevel;
    anyLevel.scanClass = 0;
    // Level -2 in the pattern matches whatever level the scan has; class and polarity must still
    // agree.
    anyLevel.msLevel = -2;
    anyLevel.ionPolarity = 0;
    EXPECT_TRUE(own.matches(anyLevel));
    EXPECT_TRUE(own.matches(ScanType(0, 2, 0)));
    EXPECT_FALSE(own.matches(ScanType(0, 3, 0)));
    EXPECT_FALSE(own.matches(ScanType(1, 2, 0)));
    EXPECT_FALSE(own.matches(ScanType(0, 2, 1)));
    ScanType noPolarity = own;
    noPolarity.ionPolarity = -1;
    // An unknown polarity matches nothing, not even an identical scan type.
    EXPECT_FALSE(noPolarity.matches(noPolarity));

    EXPECT_EQ(assertText([] { ScanType(0, 1, 0).isMsLevelAtLeast(17); }), L"ms_level range error");
    EXPECT_EQ(assertText([] { ScanType().isMsLevelAtLeast(1); }), L"Unknown MS level");
    EXPECT_TRUE(ScanType(0, 3, 0).isMsLevelAtLeast(2));
}

TEST(ScanType, PluginSettersCheckTheirLevels) {
    ScanType type;
    EXPECT_EQ(assertText([&] { type.assignSRM(1, 0); }), L"Unexpected MS level");
    EXPECT_EQ(assertText([&] { type.assign(0, 17, 0); }), L"MS level range error");
    EXPECT_EQ(assertText([&] { type.assign(-1, 1, 0); }), L"Class must be assigned");
    EXPECT_EQ(assertText([&] { type.assignNL(2, 0); }), L"Unexpected MS level");
    type.assign(1, 3, 7);  // polarity unchecked
    EXPECT_EQ(type.ionPolarity, 7);
}

TEST(DataSourceParams, ChargesAndMzAreCheckedAndFlagged) {
    raxoeng::DataSourceParams params;
    EXPECT_EQ(params.openParams().flags, 0u);
    EXPECT_EQ(params.openParams().precursorCharge, raxoeng::kUnknownCharge);
    EXPECT_EQ(params.openParams().scanType, ScanType());
    EXPECT_EQ(appErrorOf([&] { params.precursorCharge(); }), 0x8004041Au);
    for (int16_t ok : {-40, -1, 1, 40}) EXPECT_EQ(appErrorOf([&] { params.setPrecursorCharge(ok); }), 0u);
    // Zero is refused along with values beyond 40 either way. The refusals keep the last accepted
    // charge, which is why 40 is read back next.
    for (int16_t bad : {0, 41, -41}) EXPECT_EQ(appErrorOf([&] { params.setPrecursorCharge(bad); }), 0x8004080Eu);
    EXPECT_EQ(params.precursorCharge(), 40);
    for (double bad : {0.0, -1.0}) EXPECT_EQ(appErrorOf([&] { params.setPrecursorMz(bad); }), 0x8004080Du);
    EXPECT_FALSE(params.isPrecursorMzSet());
    params.setCentroided(false);
    const raxoeng::OpenParams open = params.openParams();
    // Charge and centroiding were set, giving 4 + 8 = 12; the refused m/z left no bit. The flag
    // records that centroiding was specified, even though its value is false.
    EXPECT_EQ(open.flags, 4u | 8u);
    EXPECT_FALSE(open.centroided);
}
