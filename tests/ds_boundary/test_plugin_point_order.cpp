// Points out of m/z order on every reader road: a text XY file and an mzXML scan hold their
// pairs in any order, and the engine's scans take them in m/z order (a stable sort: points of
// equal m/z in their order in the file), with an information event naming the scan where the
// engine sorted them; nothing is refused and nothing is lost. Through the peak-detection job,
// MS/MS scans out of order, summed into one list, give the list they give in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "eng/peak_detector.h"
#include "eng/scan_group.h"
#include "eng/spectrum.h"
#include "mzxml_test_support.h"
#include "open_source.h"
#include "pal/app_error.h"
#include "test_folder.h"

namespace {

using Pairs = std::vector<std::pair<double, double>>;  // m/z, intensity

struct Case {
    const char* name;
    Pairs given;      // in the file's order
    Pairs taken;      // as the engine takes them
    bool sortedByEngine;  // the scan's points came out of order from the plug-in
};

std::string textFile(const Pairs& pairs) {
    std::string text;
    for (const auto& p : pairs) text += std::to_string(p.first) + " " + std::to_string(p.second) + "\n";
    return text;
}

std::string mzxmlFile(const Pairs& pairs) {
    mzxmltest::Fixture fixture;
    fixture.scans = mzxmltest::simpleScans(1);
    fixture.scans[0].values.clear();
    for (const auto& p : pairs) {
        fixture.scans[0].values.push_back(static_cast<float>(p.first));
        fixture.scans[0].values.push_back(static_cast<float>(p.second));
    }
    return fixture.text();
}

// Many points on three m/z values, given in falling m/z, each with an intensity of its own: a
// sort that is not stable mixes the intensities of one m/z.
Case manyEqual() {
    Case c{"many of equal m/z", {}, {}, true};
    for (int i = 0; i < 60; ++i) c.given.emplace_back(300.0 - 100.0 * (i / 20), 1.0 + i);
    c.taken = c.given;
    std::stable_sort(c.taken.begin(), c.taken.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return c;
}

// Waits, without sleeping, until the job has left "in progress" (at most 60 s).
int32_t waitDone(const raxoeng::PeakDetector& detector) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (detector.status() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    return detector.status();
}

}  // namespace

TEST(PluginPointOrder, EveryReaderRoadTakesThePointsInMzOrder) {
    const Pairs ordered = {{100, 1}, {150, 2}, {200, 3}, {250, 4}, {300, 5}};
    const std::vector<Case> cases = {
        {"in order", ordered, ordered, false},
        {"reversed", {{300, 5}, {250, 4}, {200, 3}, {150, 2}, {100, 1}}, ordered, true},
        {"one pair swapped", {{100, 1}, {150, 2}, {250, 4}, {200, 3}, {300, 5}}, ordered, true},
        {"equal m/z", {{200, 7}, {100, 1}, {200, 3}, {100, 2}}, {{100, 1}, {100, 2}, {200, 7}, {200, 3}}, true},
        {"equal m/z in order", {{100, 1}, {100, 2}, {200, 3}}, {{100, 1}, {100, 2}, {200, 3}}, false},
        manyEqual(),
        {"one point", {{150, 2}}, {{150, 2}}, false},
        {"empty", {}, {}, false},
    };
    const int32_t text = raxoeng::raxoDataSourceFormatText;
    const int32_t mzxml = raxoeng::raxoDataSourceFormatMzXML;
    const std::string folder = makeTestFolderWithRegistry("plugin_point_order");
    for (const int32_t format : {text, mzxml}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(format == text ? "text: " : "mzXML: ") + c.name);
            const std::string path = folder + (format == text ? "/data.txt" : "/data.mzXML");
            std::ofstream(path, std::ios::binary | std::ios::trunc) << (format == text ? textFile(c.given) : mzxmlFile(c.given));
            const boundary_test::OpenSource source = boundary_test::openSource(format, path);
            ASSERT_TRUE(source.pool);
            PAL::RecordingEventHandler log;
            raxoeng::DsSpectrumPtr raw;
            try {
                raw = source.pool->scan(1)->rawSpectrum(log.socket());
            } catch (const PAL::AppError& e) {
                ADD_FAILURE() << "refused: " << std::hex << e.hresult();
                continue;
            }
            Pairs taken;
            for (const raxoeng::DsPoint& p : *raw->points) taken.emplace_back(p.mz, p.intensity);
            EXPECT_EQ(taken, c.taken);
            // The text reader puts its lines in m/z order itself; the engine sorts what an
            // mzXML scan hands on, and says so.
            const bool event = format == mzxml && c.sortedByEngine;
            EXPECT_EQ(mzxmltest::logged(log, 0x4C020087).size(), event ? 1u : 0u);
            EXPECT_NO_THROW(source.pool->scan(1)->spectrum(raxoeng::ProcOpts(), raxoeng::EventSocketPtr()));
        }
    }
    std::filesystem::remove_all(folder);
}

TEST(PluginPointOrder, SummedMsmsScansOutOfOrderGiveTheListTheyGiveInOrder) {
    // Centroids of fragments of one precursor: singly charged, 47.3 Da apart, rising.
    std::vector<float> fragments;
    for (int k = 0; k < 12; ++k) {
        fragments.push_back(150.0f + 47.3f * static_cast<float>(k));
        fragments.push_back(1000.0f + 250.0f * static_cast<float>(k));
    }
    const auto reordered = [&](const std::function<void(std::vector<std::pair<float, float>>&)>& change) {
        std::vector<std::pair<float, float>> pairs;
        for (std::size_t i = 0; i < fragments.size(); i += 2) pairs.emplace_back(fragments[i], fragments[i + 1]);
        change(pairs);
        std::vector<float> values;
        for (const auto& p : pairs) {
            values.push_back(p.first);
            values.push_back(p.second);
        }
        return values;
    };
    struct Order {
        const char* name;
        std::function<void(std::vector<std::pair<float, float>>&)> change;
    };
    const Order orders[] = {
        {"in order", [](auto&) {}},
        {"reversed", [](auto& p) { std::reverse(p.begin(), p.end()); }},
        {"one pair swapped", [](auto& p) { std::swap(p[4], p[5]); }},
    };
    const std::string folder = makeTestFolderWithRegistry("point_order_job");
    std::map<uint32_t, std::vector<std::pair<double, int16_t>>> expected;
    for (const Order& order : orders) {
        SCOPED_TRACE(order.name);
        mzxmltest::Fixture fixture;
        fixture.scans = mzxmltest::simpleScans(3);
        fixture.scans[0].values = fragments;
        for (std::size_t s = 1; s < 3; ++s) {
            fixture.scans[s].msLevel = 2;
            fixture.scans[s].precursor = "445.35";
            fixture.scans[s].charge = "2";
            fixture.scans[s].retentionTime = s == 1 ? "PT2S" : "PT3S";
            fixture.scans[s].values = reordered(order.change);
        }
        const std::string path = folder + "/run.mzXML";
        mzxmltest::writeFile(path, fixture.text());
        const boundary_test::OpenSource source = boundary_test::openSource(raxoeng::raxoDataSourceFormatMzXML, path);
        ASSERT_TRUE(source.pool);

        const raxoeng::ProcOpts options = boundary_test::chargeFromFileOptions();
        PAL::RecordingEventHandler log;
        raxoeng::PeakDetector detector;
        detector.start(PAL::SmartPtr<raxoeng::ScanCollection>(new raxoeng::ScanCollection(source.pool)), options,
                       raxoeng::FeatureFlags(false), log.socket(), raxoeng::EventSocketPtr());
        ASSERT_EQ(waitDone(detector), 1);
        EXPECT_NO_THROW(detector.rethrowLastError());
        const PAL::SmartPtr<raxoeng::PeakListColln> lists = detector.results();
        ASSERT_TRUE(lists);
        std::map<uint32_t, std::vector<std::pair<double, int16_t>>> peaks;
        bool summed = false;
        for (const auto& list : lists->lists()) {
            const auto& scans = list->scanGroup()->scans();
            if (scans.count(2) != 0 && scans.count(3) != 0) summed = true;
            auto& kept = peaks[scans.begin()->first];
            for (const raxoeng::Peak& peak : list->peaks()->peaks()) kept.emplace_back(peak.mz, peak.charge);
        }
        EXPECT_TRUE(summed) << "the two MS/MS scans are summed into one list";
        const bool sorted = std::string(order.name) != "in order";
        EXPECT_EQ(mzxmltest::logged(log, 0x4C020087).size(), sorted ? 2u : 0u);
        if (!sorted) {
            ASSERT_FALSE(peaks[2].empty());
            expected = peaks;
        } else {
            EXPECT_EQ(peaks, expected);
        }
    }
    std::filesystem::remove_all(folder);
}
