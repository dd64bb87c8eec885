/*
 * Checks helpers and records that the engine shares with its plug-ins, then one plug-in end to
 * end. The ContractHelpers and ContractRecords tests call the helpers directly, with FakeTable in
 * place of a real interface table. The last test writes a fixture, has a DsiFactoryMgr over the
 * test plug-in folder supply the factory, opens the fixture through the interface object, and
 * compares what comes back, including the open parameters that the plug-in wrote beside the
 * fixture.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>

#include "ds/types.h"
#include "ds/utils.h"
#include "eng/datasource_params.h"
#include "eng/dsi_factory_mgr.h"
#include "engine_test_support.h"
#include "pal/assert_failure.h"
#include "pal/code_cvt.h"
#include "scripted_fixture.h"
#include "test_folder.h"

using raxoeng::ScanType;
using enginetest::appErrorOf;

namespace {

// Only AssertFailure is caught; any other exception passes through and fails the test. The text
// "(none)" makes a missing assertion show up as a plain mismatch.
std::wstring assertText(const std::function<void()>& action) {
    try {
        action();
    } catch (const PAL::AssertFailure& e) {
        return e.message();
    }
    return L"(none)";
}

// A table that hands out the registered pointer itself and counts its registrations.
class FakeTable : public raxoeng::GlobalInterfaceTable {
public:
    int32_t registerInterface(void* unknown, const GUID&, uint32_t& cookie) override {
        // Cookies start at 1, which keeps 0 free as the holder's value for no registration. The
        // pointer is stored and never followed, so the test can register the addresses of plain
        // ints.
        entries[++last] = unknown;
        cookie = last;
        return 0;
    }
    int32_t getInterface(uint32_t cookie, const GUID&, void** out) override {
        const auto found = entries.find(cookie);
        if (found == entries.end()) return static_cast<int32_t>(0x80070057u);
        *out = found->second;
        return 0;
    }
    int32_t revokeInterface(uint32_t cookie) override {
        return entries.erase(cookie) == 1 ? 0 : static_cast<int32_t>(0x80070057u);
    }
    std::map<uint32_t, void*> entries;
    uint32_t last = 0;
};

PAL::SmartPtr<raxoeng::GlobalInterfaceTable> tableInUse;
PAL::SmartPtr<raxoeng::GlobalInterfaceTable> currentTable() { return tableInUse; }

}  // namespace

TEST(ContractHelpers, PrecursorTrackerFollowsLevels) {
    raxoeng::PrecursorTracker tracker;
    const uint32_t none = raxoeng::kUnknownScanId;
    const int16_t levels[] = {1, 2, 2, 1, 3, 2};
    // Scan IDs are i + 1. Scan 5 (level 3) follows no level 2 scan since scan 4, so it gets 4;
    // scan 6 (level 2) also gets 4, because scan 5 lies on a deeper level than its own.
    const uint32_t expected[] = {none, 1, 1, none, 4, 4};
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(tracker.precursorScanId(ScanType(0, levels[i], 0), i + 1), expected[i]) << i;
    EXPECT_EQ(tracker.precursorScanId(ScanType(), 7), none);
    EXPECT_EQ(tracker.precursorScanId(ScanType(0, 2, 0), 8), none);  // list emptied: starts a cycle
}

TEST(ContractHelpers, RawSpecInfoCacheRefusesChanges) {
    raxoeng::RawSpecInfoCache cache;
    raxoeng::RawSpecInfo info;
    info.pointCount = 12;
    cache.Insert(3, info);
    // Repeating an equal record must pass: an assertion here would escape and fail the test.
    cache.Insert(3, info);
    raxoeng::RawSpecInfo other = info;
    other.centroided = true;
    EXPECT_EQ(assertText([&] { cache.Insert(3, other); }), L"Raw spec info changed");
}

TEST(ContractHelpers, DateTexts) {
    const std::wstring format = L"%Y-%m-%d %H:%M:%S";
    EXPECT_EQ(raxoeng::ComDateToText(0.0, format), L"1899-12-30 00:00:00");
    // Day 0 is 1899-12-30, so 2.5 is two days and twelve hours later.
    EXPECT_EQ(raxoeng::ComDateToText(2.5, format), L"1900-01-01 12:00:00");
    EXPECT_EQ(raxoeng::ComDateToText(1e9, format), L"Invalid DateTime");
    EXPECT_EQ(raxoeng::ComDateToText(-1e9, format), L"Invalid DateTime");
    EXPECT_EQ(raxoeng::TimeToText(0, format), L"1970-01-01 00:00:00");  // tests run with TZ=UTC
    EXPECT_EQ(raxoeng::TimeToText(0, std::wstring(200, L'x')), L"");
}

TEST(ContractRecords, OpenParamsBytesAreTheWireLayout) {
    raxoeng::DataSourceParams params;
    params.setScanType(ScanType(0, 2, 1));
    params.setPrecursorMz(500.25);
    params.setCentroided(true);
    const raxoeng::OpenParams open = params.openParams();
    unsigned char bytes[32];
    std::memcpy(bytes, &open, sizeof(bytes));
    int32_t i32;
    std::memcpy(&i32, bytes + 0, 4);
    // The three setters together give 1 | 2 | 8 = 11. Bit 4 belongs to the charge, which is not
    // set here, so the charge at offset 24 is expected to read 32767.
    EXPECT_EQ(i32, 1 | 2 | 8);
    std::memcpy(&i32, bytes + 8, 4);
    EXPECT_EQ(i32, 1);  // polarity
    int16_t i16;
    std::memcpy(&i16, bytes + 12, 2);
    EXPECT_EQ(i16, 2);  // MS level
    double mz;
    std::memcpy(&mz, bytes + 16, 8);
    EXPECT_EQ(mz, 500.25);
    std::memcpy(&i16, bytes + 24, 2);
    EXPECT_EQ(i16, 32767);
    EXPECT_EQ(bytes[26], 1);
}

TEST(ContractRecords, WellLabelKeepsElevenCharacters) {
    raxoeng::ScanLabelRec label;
    label.kind = 3;
    // Eleven characters and the terminator take 12 bytes; strcpy checks no bound, so well must
    // hold at least that many.
    std::strcpy(label.well, "ABCDEFGHIJK");
    raxoeng::ScanHeader header;
    header.label = label;
    EXPECT_STREQ(header.label.well, "ABCDEFGHIJK");
    EXPECT_EQ(reinterpret_cast<const char*>(&header) + 20, header.label.well);
}

TEST(ContractHelpers, GlobalInterfacePtrKeepsOneRegistration) {
    FakeTable* table = new FakeTable();
    // tableInUse takes ownership; the raw pointer serves only to look at the entries and must not
    // be used after the reset below.
    tableInUse.reset(table);
    int first = 1, second = 2;
    raxoeng::GlobalInterfacePtr holder(GUID{}, &currentTable);
    EXPECT_EQ(holder.revoke(), 0);  // nothing held: nothing to do
    EXPECT_EQ(holder.attach(&first), 0);
    EXPECT_EQ(holder.attach(&second), 0);
    // The second attach must revoke the first cookie, or two entries would remain.
    EXPECT_EQ(table->entries.size(), 1u);
    void* fetched = nullptr;
    EXPECT_EQ(holder.copyTo(&fetched), 0);
    EXPECT_EQ(fetched, &second);
    EXPECT_EQ(holder.revoke(), 0);
    EXPECT_EQ(holder.cookie(), 0u);
    EXPECT_TRUE(table->entries.empty());
    tableInUse.reset();
    EXPECT_EQ(holder.attach(&first), raxoeng::GlobalInterfacePtr::kNoTable);
}

TEST(ContractHelpers, TextConversions) {
    PAL::Message message;
    const std::wstring loneSurrogate(1, static_cast<wchar_t>(0xDC00));  // low surrogate without its high one
    EXPECT_EQ(appErrorOf([&] { raxoeng::WideToString(L"ab" + loneSurrogate); }, &message), 0x80040424u);
    EXPECT_EQ(message.id(), 0xC8010024u);
    ASSERT_EQ(message.arguments().size(), 4u);
    // Zero-based position of the bad character: a is 0, b is 1, the surrogate 2.
    EXPECT_EQ(message.arguments()[3], L"2");
    EXPECT_EQ(raxoeng::WideToString(L"caf\u00e9"), "caf\xc3\xa9");
    EXPECT_EQ(raxoeng::UserStringToWide("caf\xc3\xa9"), L"caf\u00e9");
    EXPECT_EQ(raxoeng::ComErrorText({static_cast<int32_t>(0x80004005u), L"Disk on fire"}), L"Disk on fire");
    EXPECT_FALSE(raxoeng::ComErrorText({static_cast<int32_t>(0x80004005u), L""}).empty());
}

TEST(ScriptedPlugin, ServesItsFixtureThroughTheManager) {
    enginetest::useOwnRegistry("scripted");
    const std::string folder = std::string(HALVORN_TEST_TMP) + "/scripted_" + std::to_string(::getpid());
    ::mkdir(folder.c_str(), 0755);
    TestFolderSweeper::removeAtTestEnd(folder);
    scripted::Source source;
    source.experimentType = 5;
    source.header.emplace(0, "Sample \xc3\xa9");
    source.scans = {scripted::makeScan(1, 0, 1, 0, 1.5, 10.0), scripted::makeScan(2, 0, 2, 0, 1.75, 5.0, 445.12, 2, 1)};
    source.spectra[1].points = {{100.0, 1.0}, {200.5, 2.0}};
    source.spectra[2] = scripted::Spectrum{3, 0, {{150.0, 4.0}}};
    const std::string fixture = folder + "/run.scripted";
    ASSERT_TRUE(scripted::writeFixture(fixture, source));

    const PAL::SmartPtr<raxoeng::DsiFactoryMgr> testPlugins(new raxoeng::DsiFactoryMgr(L"" HALVORN_TEST_PLUGIN_DIR));
    // The swap covers only the lookup, so other tests keep their manager. testPlugins is declared
    // before intf, so intf is deleted while this manager is still held.
    const auto previous = raxoeng::DsiFactoryMgr::setInstance(testPlugins);
    raxoeng::DataSourceIntfFactory* factory = raxoeng::DsiFactoryMgr::instance()->getFactory(7, {});
    raxoeng::DsiFactoryMgr::setInstance(previous);

    std::unique_ptr<raxoeng::DataSourceIntf> intf(factory->createIntf());
    raxoeng::DataSourceParams params;
    params.setPrecursorCharge(-3);
    const raxoeng::ScanTable table = intf->callOpen(PAL::fromUtf8(fixture), 1, params.openParams(), {}, {});
    ASSERT_EQ(table->size(), 2u);
    // Exact comparison works because the fixture writes doubles with 17 significant digits, enough
    // to read back the same value.
    EXPECT_EQ((*table)[1].precursorMz, 445.12);
    EXPECT_EQ((*table)[1].precursorId, 1u);
    EXPECT_EQ(intf->callGetExperimentType(), 5);
    EXPECT_EQ(intf->callGetHeaderInfo().find(0)->second, L"Sample \u00e9");
    raxoeng::RawSpecInfo info;
    intf->callGetRawSpecInfo(1, info);
    EXPECT_EQ(info.pointCount, 2);
    const auto spectrum = intf->callGetRawSpectrum(2, {});
    EXPECT_EQ(spectrum->formatCode, 3);
    EXPECT_EQ(spectrum->points->at(0).intensity, 4.0);

    std::string received;
    std::getline(std::ifstream(fixture + ".params"), received);
    // Only the charge was set, so the flags are 4 and the other fields show their defaults.
    EXPECT_EQ(received, "4 -1 -1 -1 0 -3 0");
}
