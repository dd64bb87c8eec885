/*
 * Checks how XcaliburIntf turns a filter text into scan class, MS level, polarity and precursor
 * m/z, and how it derives an experiment type from flags. The filter cases go through parse(),
 * which runs the parser on a fresh ScanHeader and collects the warnings it logs. Bad MS levels are
 * called directly, because they end in exceptions. No raw file is opened here.
 */
#include <gtest/gtest.h>

#include <string>

#include "pal/assert_failure.h"
#include "pal/log_event.h"
#include "pal/recording_event_handler.h"
#include "pal/str_cvt_error.h"
#include "xcalibur_intf.h"

using raxoeng::ScanHeader;
using raxoeng::XcaliburIntf;

namespace {

struct Parsed {
    ScanHeader scan;
    std::vector<uint32_t> warnings;
};

// Each call has its own handler, so the warnings belong to this filter alone.
Parsed parse(XcaliburIntf& intf, const std::wstring& filter, uint32_t id = 9) {
    PAL::RecordingEventHandler handler;
    Parsed parsed;
    parsed.scan.id = id;
    intf.parseScanFilter(filter, parsed.scan, handler.socket());
    const auto ids = handler.logMessageIds();
    const auto levels = handler.logLevels();
    // ids and levels run in parallel, one entry per log message; other levels are dropped.
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (levels[i] == PAL::LogEvent::kWarning) parsed.warnings.push_back(ids[i]);
    return parsed;
}

}  // namespace

TEST(XcaliburScanFilterTest, FiltersGiveTheirScanTypes) {
    struct Case {
        const wchar_t* filter;
        int32_t cls;
        int16_t level;
        int32_t polarity;
        double precursor;
        std::vector<uint32_t> warnings;
    };
    // A "+" gives polarity 0, a "-" gives 1 and no sign leaves -1. With several precursors the
    // last one counts: the ms3 filter lists 600.10 and 410.20 and expects 410.2. Filters that end
    // in 0x8C023A99 leave class, level and polarity at -1, even when a sign was present.
    const Case cases[] = {
        {L"FTMS + p NSI Full ms2 445.12@cid35.00 [110.00-1000.00]", 0, 2, 0, 445.12, {}},
        {L"+ c Full ms [400.00-2000.00]", 0, 1, 0, 0.0, {}},
        {L"- z ms", 1, 1, 1, 0.0, {}},
        {L"ITMS + c ESI d Full ms3 600.10@cid35.00 410.20@cid35.00 [100.00-900.00]", 0, 3, 0, 410.2, {}},
        {L"+ SIM ms [500-510]", 4, 1, 0, 0.0, {}},
        {L"+ srm ms2 500.00@cid25 [300-310]", 5, 2, 0, 500.0, {}},
        {L"+ c ms", 0, 1, 0, 0.0, {0x8C023A98}},
        {L"+ crm ms2 500@cid", -1, -1, -1, 0.0, {0x8C023A99}},
        {L"+ full pr", -1, -1, -1, 0.0, {0x8C023A99}},
        {L"+ FULL MS2 [100-200]", 0, 2, 0, 0.0, {0x8C023A9A}},
        {L"+ - full ms", 0, 1, 0, 0.0, {}},
        {L"  full   ms   ", 0, 1, -1, 0.0, {}},
        {L"", -1, -1, -1, 0.0, {0x8C023A98, 0x8C023A99}},
    };
    for (const Case& c : cases) {
        XcaliburIntf intf;
        const Parsed parsed = parse(intf, c.filter);
        EXPECT_EQ(parsed.scan.scanType.scanClass, c.cls) << c.filter;
        EXPECT_EQ(parsed.scan.scanType.msLevel, c.level) << c.filter;
        EXPECT_EQ(parsed.scan.scanType.ionPolarity, c.polarity) << c.filter;
        EXPECT_DOUBLE_EQ(parsed.scan.precursorMz, c.precursor) << c.filter;
        // Compares order as well as content: the empty filter must log 0x8C023A98 before
        // 0x8C023A99.
        EXPECT_EQ(parsed.warnings, c.warnings) << c.filter;
    }
}

// Trailing characters after the level fail the number conversion, while a level that is out of
// range or does not suit the scan kind fails an assertion. Only the exception type is checked, so
// one ScanHeader serves all four calls.
TEST(XcaliburScanFilterTest, BadLevelsFailTheParse) {
    XcaliburIntf intf;
    ScanHeader scan;
    EXPECT_THROW(intf.parseScanFilter(L"+ full ms2x", scan, raxoeng::EventSocketPtr()), PAL::StrCvtError);
    EXPECT_THROW(intf.parseScanFilter(L"+ full ms17", scan, raxoeng::EventSocketPtr()), PAL::AssertFailure);
    EXPECT_THROW(intf.parseScanFilter(L"+ sim ms2", scan, raxoeng::EventSocketPtr()), PAL::AssertFailure);
    EXPECT_THROW(intf.parseScanFilter(L"+ srm ms", scan, raxoeng::EventSocketPtr()), PAL::AssertFailure);
}

TEST(XcaliburScanFilterTest, ExperimentTypeFollowsTheSeenFlags) {
    struct Case {
        uint32_t n;
        bool full, zoom, msn;
        int32_t type;
    };
    // A count of 0 gives -1 even with every flag set. The same flags can change meaning with the
    // count: msn alone gives 2 for one and 3 for two.
    const Case cases[] = {
        {0, true, true, true, -1}, {1, true, false, false, 0}, {1, false, true, true, 0},
        {1, false, false, true, 2}, {1, false, false, false, -1}, {2, true, true, false, 4},
        {2, true, false, true, 5}, {2, true, false, false, 1}, {2, false, true, true, 6},
        {2, false, false, true, 3}, {2, false, true, false, 1}, {2, false, false, false, -1},
    };
    // A failing case prints its inputs as digits: 2101 is n = 2 with full and msn set.
    for (const Case& c : cases)
        EXPECT_EQ(XcaliburIntf::experimentType(c.n, c.full, c.zoom, c.msn), c.type)
            << c.n << c.full << c.zoom << c.msn;
}
