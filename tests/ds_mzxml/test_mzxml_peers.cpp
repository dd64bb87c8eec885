// The plug-in against independent mzXML readers on the real run and on generated runs:
// msconvert (peak arrays, MS levels, precursors) and OpenMS FileInfo (scan count, peak
// counts, retention times). A test skips, saying so, when its peer is not installed.
// Also: every unusable form of a generated file's index gives the same scan table.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "ds/datasource_intf_factory.h"
#include "eng/dsi_factory_mgr.h"
#include "mzxml_test_support.h"

using namespace mzxmltest;

namespace {

// Our view of a file through the plug-in manager.
std::vector<RunScan> readOurs(const std::string& path) {
    // Format 10 is the one the plug-in manager names "mzXML".
    auto* factory = raxoeng::DsiFactoryMgr::instance()->getFactory(10, raxoeng::EventSocketPtr());
    // A fresh data source for each call: one that is already open refuses a second open.
    PAL::SmartPtr<raxoeng::DataSourceIntf> intf(factory->createIntf());
    const auto table = intf->callOpen(PAL::fromUtf8(path), 1, raxoeng::OpenParams(), raxoeng::EventSocketPtr(),
                                      raxoeng::ProgressPtr());
    std::vector<RunScan> scans;
    for (const auto& header : *table) {
        RunScan scan;
        scan.msLevel = header.scanType.msLevel;
        scan.retentionTime = header.retentionTime;
        scan.precursorMz = header.precursorMz;
        // Spectra are fetched by the id from the scan table, so a wrong id or offset shows up as
        // wrong peaks in the comparison.
        const auto spectrum = intf->callGetRawSpectrum(header.id, raxoeng::EventSocketPtr());
        for (const auto& point : *spectrum->points) {
            scan.mz.push_back(point.mz);
            scan.intensity.push_back(point.intensity);
        }
        // The count comes from the points actually handed over, not from the count the file
        // claims, so a listing check also covers the decoding.
        scan.peakCount = scan.mz.size();
        scans.push_back(scan);
    }
    return scans;
}

// Exact on peaks, near on precursor m/z, silent on retention times. A failed ASSERT leaves only
// this function, so the calling test still goes on to its next run.
void expectSamePeaks(const std::vector<RunScan>& ours, const std::vector<RunScan>& peer, const std::string& what) {
    // This must come first: the loop indexes both lists with the same i.
    ASSERT_EQ(ours.size(), peer.size()) << what;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        EXPECT_EQ(ours[i].msLevel, peer[i].msLevel) << what << " scan " << i + 1;
        EXPECT_NEAR(ours[i].precursorMz, peer[i].precursorMz, 1e-4) << what << " scan " << i + 1;
        // Equal lengths here and on the next line keep the index k inside all four arrays.
        ASSERT_EQ(ours[i].mz.size(), peer[i].mz.size()) << what << " scan " << i + 1;
        ASSERT_EQ(ours[i].intensity.size(), peer[i].intensity.size()) << what << " scan " << i + 1;
        for (std::size_t k = 0; k < ours[i].mz.size(); ++k) {
            // the peer prints the 32-bit values with enough digits to give them back exactly
            ASSERT_EQ(static_cast<float>(ours[i].mz[k]), static_cast<float>(peer[i].mz[k])) << what << " scan " << i + 1 << " peak " << k;
            ASSERT_EQ(static_cast<float>(ours[i].intensity[k]), static_cast<float>(peer[i].intensity[k]))
                << what << " scan " << i + 1 << " peak " << k;
        }
    }
}

// The lighter check, for a peer that lists scans without their peak values: it compares peak
// counts and adds the retention times that expectSamePeaks leaves out.
void expectSameListing(const std::vector<RunScan>& ours, const std::vector<RunScan>& peer, const std::string& what) {
    ASSERT_EQ(ours.size(), peer.size()) << what;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        EXPECT_EQ(ours[i].msLevel, peer[i].msLevel) << what << " scan " << i + 1;
        EXPECT_EQ(ours[i].peakCount, peer[i].peakCount) << what << " scan " << i + 1;
        EXPECT_NEAR(ours[i].retentionTime, peer[i].retentionTime, 0.01) << what << " scan " << i + 1;
        // Precursors are compared at MS level 2 only; at other levels the peer's value is not
        // looked at.
        if (ours[i].msLevel == 2) {
            EXPECT_NEAR(ours[i].precursorMz, peer[i].precursorMz, 0.01) << what << " scan " << i + 1;
        }
    }
}

// Generated runs; the variants of one run hold the same scans. msconvert trusts a file's
// index and refuses base64 text broken into lines, so for those variants it reads the
// variant named by `msconvertReads` (same scans, a form it accepts) instead.
struct Generated {
    const char* name;
    std::vector<std::string> options;
    // Used unchecked as a subscript, so it must be a valid position. An entry that names its own
    // position has msconvert read a file generated with the same options as ours.
    std::size_t msconvertReads;  // index into kGenerated
};

// Both runs must stand above kGenerated: objects at namespace scope are initialised in the order
// they are written, and the table below copies these.
const std::vector<std::string> kRunA = {"--scans", "40", "--peaks", "150", "--msms", "3", "--seed", "3"};
const std::vector<std::string> kRunB = {"--scans", "23", "--peaks", "400", "--msms", "5", "--seed", "9"};

// Takes the base options by value, so the shared run stays as it is and only the copy grows: kRunA
// has 8 strings, and with "--index", "none" the result has 10.
std::vector<std::string> with(std::vector<std::string> options, const std::vector<std::string>& more) {
    options.insert(options.end(), more.begin(), more.end());
    return options;
}

// The order matters, because the last number of an entry is a position in this list: "broken
// offset" names 0, the indexed form of run A, and "wrapped base64" names 5, the unwrapped run B.
// An entry put in the middle shifts the ones after it, and their numbers must follow.
const std::vector<Generated> kGenerated = {
    {"indexed", kRunA, 0},
    {"no index", with(kRunA, {"--index", "none"}), 1},
    {"broken offset", with(kRunA, {"--index", "broken-offset"}), 0},
    {"broken id", with(kRunA, {"--index", "broken-id"}), 3},
    {"index offset past the end", with(kRunA, {"--index", "past-end"}), 0},
    {"minutes", with(kRunB, {"--minutes"}), 5},
    {"wrapped base64", with(kRunB, {"--wrap"}), 5},
};

}  // namespace

TEST(MzXmlPeerTest, MsconvertReadsThePeaksWeRead) {
    // GTEST_SKIP returns from the test, so nothing below runs without the peer.
    if (!isExecutable(kMsconvert)) GTEST_SKIP() << "msconvert (Debian package libpwiz-tools) is not installed";
    const std::string folder = testFolder();
    expectSamePeaks(readOurs(kRealRun), readMsconvert(kRealRun, folder), "run-2scans");
    for (const auto& g : kGenerated) {
        // Both names are reused for each variant, so the files must be generated again before each
        // comparison.
        const std::string path = folder + "/generated.mzXML";
        const std::string peerPath = folder + "/peer.mzXML";
        generate(path, g.options);
        // For "broken offset" our file has the bad index while the peer's is generated from entry
        // 0, with the same scans and a good index.
        generate(peerPath, kGenerated[g.msconvertReads].options);
        expectSamePeaks(readOurs(path), readMsconvert(peerPath, folder), g.name);
    }
}

TEST(MzXmlPeerTest, FileInfoListsTheScansWeList) {
    if (!isExecutable(kFileInfo)) GTEST_SKIP() << "FileInfo (Debian package topp) is not installed";
    const std::string folder = testFolder();
    expectSameListing(readOurs(kRealRun), readFileInfo(kRealRun, folder), "run-2scans");
    // FileInfo is given the very file we read, whatever its index looks like, so no second file is
    // generated here.
    for (const auto& g : kGenerated) {
        const std::string path = folder + "/generated.mzXML";
        generate(path, g.options);
        expectSameListing(readOurs(path), readFileInfo(path, folder), g.name);
    }
}

TEST(MzXmlPeerTest, EveryIndexFormGivesTheSameScanTable) {
    const std::string folder = testFolder();
    // large enough that searching the file takes several blocks
    const std::vector<std::string> base = {"--scans", "30", "--peaks", "2000", "--msms", "4", "--seed", "5"};
    std::vector<raxoeng::ScanHeader> reference;
    // "good" must stay first: its table becomes the reference for the other four.
    for (const std::string index : {"good", "none", "broken-offset", "broken-id", "past-end"}) {
        const std::string path = folder + "/" + index + ".mzXML";
        std::vector<std::string> options = base;
        options.insert(options.end(), {"--index", index});
        generate(path, options);
        auto* factory = raxoeng::DsiFactoryMgr::instance()->getFactory(10, raxoeng::EventSocketPtr());
        PAL::SmartPtr<raxoeng::DataSourceIntf> intf(factory->createIntf());
        const auto table = intf->callOpen(PAL::fromUtf8(path), 1, raxoeng::OpenParams(), raxoeng::EventSocketPtr(),
                                          raxoeng::ProgressPtr());
        // Besides checking the count, this makes the reference non-empty after the first pass and
        // keeps the subscripts below in range.
        ASSERT_EQ(table->size(), 30u) << index;
        if (reference.empty()) {
            reference = *table;
            continue;
        }
        for (std::size_t i = 0; i < reference.size(); ++i) {
            const raxoeng::ScanHeader& a = reference[i];
            const raxoeng::ScanHeader& b = (*table)[i];
            // Doubles are compared with == on purpose: the same text must give the same value
            // whichever way the scan was found.
            EXPECT_TRUE(a.id == b.id && a.scanType == b.scanType && a.label.kind == b.label.kind &&
                        a.retentionTime == b.retentionTime && a.intensity == b.intensity &&
                        a.precursorMz == b.precursorMz && a.precursorCharge == b.precursorCharge &&
                        a.precursorId == b.precursorId)
                << index << " scan " << i + 1;
        }
        // Reading the last scan's peaks shows that the positions behind the table work too, not
        // just the values in it.
        EXPECT_EQ(intf->callGetRawSpectrum(30, raxoeng::EventSocketPtr())->points->size(), 500u) << index;
    }
    // With 4 MS/MS scans after each MS1 scan, scans 1 and 6 are MS1. Scan 5 therefore points back
    // to 1, scan 6 has no precursor scan and scan 7 points to 6.
    EXPECT_EQ(reference[4].precursorId, 1u);
    EXPECT_EQ(reference[5].precursorId, raxoeng::kUnknownScanId);
    EXPECT_EQ(reference[6].precursorId, 6u);
}
