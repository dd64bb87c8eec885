// Points of every plug-in pass one boundary, the engine's scans: points that are not finite
// numbers are dropped there, a far m/z is split off by the spectrum's grid (no grid is built
// over the gap before it), and an absurd but finite one that no grid index can hold is refused by
// the checked grid sizing, never converted unchecked. One
// table over the text XY and mzXML plug-ins; each case runs in a child whose memory is limited,
// so that a grid sized from the m/z span fails there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "eng/grid_ceiling.h"
#include "eng/spectrum.h"
#include "limited_child.h"
#include "mzxml_test_support.h"
#include "open_source.h"
#include "pal/app_error.h"
#include "test_folder.h"

namespace {

const float kInfF = std::numeric_limits<float>::infinity();
const float kNanF = std::numeric_limits<float>::quiet_NaN();

enum Outcome { kPrepared = 10, kGridRefused = 11, kOtherFailure = 12 };

struct Case {
    const char* name;
    int32_t format;        // raxoeng::raxoDataSourceFormat... of the plug-in
    std::string content;   // the file
    std::vector<double> mz;  // m/z kept at the boundary
    bool dropWarning;      // the boundary reports dropped points
    Outcome outcome;       // of preparing the scan's spectrum
};

std::string mzxmlFile(const std::vector<float>& values) {
    mzxmltest::Fixture fixture;
    fixture.scans = mzxmltest::simpleScans(1);
    fixture.scans[0].values = values;
    return fixture.text();
}

}  // namespace

TEST(PluginPoints, NonFiniteDroppedFarSplitOffAndAbsurdRefusedForEveryPlugin) {
    const int32_t text = raxoeng::raxoDataSourceFormatText;
    const int32_t mzxml = raxoeng::raxoDataSourceFormatMzXML;
    const std::vector<Case> cases = {
        {"text: one far point", text, "100 10\n100.2 5\n1e7 20\n", {100, 100.2, 1e7}, false, kPrepared},
        {"text: absurd m/z", text, "100 10\n3e38 20\n", {100, 3e38}, false, kGridRefused},
        {"text: m/z past any integer", text, "100 10\n1e300 20\n", {100, 1e300}, false, kGridRefused},
        {"text: sound", text, "100 10\n300 20\n", {100, 300}, false, kPrepared},
        {"mzXML: infinite m/z", mzxml, mzxmlFile({100, 10, kInfF, 5, 300, 30}), {100, 300}, true, kPrepared},
        {"mzXML: NaN intensity", mzxml, mzxmlFile({100, kNanF, 200, 20, 300, 30}), {200, 300}, true, kPrepared},
        {"mzXML: infinite intensity", mzxml, mzxmlFile({100, 10, 200, kInfF, 300, 30}), {100, 300}, true, kPrepared},
        {"mzXML: one far point", mzxml, mzxmlFile({100, 10, 1e7f, 20}), {100, 1e7}, false, kPrepared},
        {"mzXML: float maximum m/z", mzxml, mzxmlFile({100, 10, 3e38f, 20}), {100, 3e38f}, false, kGridRefused},
    };
    const std::string folder = makeTestFolderWithRegistry("plugin_points");
    for (const Case& c : cases) {
        const std::string path = folder + (c.format == text ? "/data.txt" : "/data.mzXML");
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.content;
        const boundary_test::OpenSource source = boundary_test::openSource(c.format, path);
        const PAL::SmartPtr<raxoeng::ScanPool>& pool = source.pool;
        ASSERT_TRUE(pool) << c.name;
        PAL::RecordingEventHandler log;
        const raxoeng::DsSpectrumPtr raw = pool->scan(1)->rawSpectrum(log.socket());
        std::vector<double> mz;
        for (const raxoeng::DsPoint& p : *raw->points) mz.push_back(p.mz);
        EXPECT_EQ(mz, c.mz) << c.name;
        EXPECT_EQ(mzxmltest::logged(log, 0x8C020080).size(), c.dropWarning ? 1u : 0u) << c.name;
        const int outcome = runWithMemoryLimit(rlim_t(1) << 30, [&] {
            try {
                pool->scan(1)->spectrum(raxoeng::ProcOpts(), raxoeng::EventSocketPtr());
                return int(kPrepared);
            } catch (const PAL::AppError& e) {
                return int(e.hresult() == raxoeng::GridCeiling::kHresult ? kGridRefused : kOtherFailure);
            }
        });
        EXPECT_EQ(outcome, c.outcome) << c.name;
    }
    std::filesystem::remove_all(folder);
}
