// A negative-ion mzXML run through the peak-detection job: the file stores the precursor
// charge's magnitude, the plug-in gives it the sign of the scan's polarity, so the scan pool
// accepts the run and the MS/MS peak list carries negative charges.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "eng/peak_detector.h"
#include "eng/scan_group.h"
#include "mzxml_test_support.h"
#include "open_source.h"
#include "test_folder.h"

namespace {

// Waits, without sleeping, until the job has left "in progress" (at most 60 s).
int32_t waitDone(const raxoeng::PeakDetector& detector) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (detector.status() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    return detector.status();
}

// Centroids of fragments, every 47.3 Da from m/z 150 with rising intensities.
std::vector<float> fragments() {
    std::vector<float> values;
    for (int k = 0; k < 12; ++k) {
        values.push_back(150.0f + 47.3f * static_cast<float>(k));
        values.push_back(1000.0f + 250.0f * static_cast<float>(k));
    }
    return values;
}

}  // namespace

TEST(NegativeMzXmlJob, ChargesFollowThePolarityThroughPeakDetection) {
    const std::string folder = makeTestFolderWithRegistry("negative_mzxml");
    mzxmltest::Fixture fixture;
    fixture.scans = mzxmltest::simpleScans(2);
    fixture.scans[0].polarity = "-";
    fixture.scans[0].values = fragments();
    fixture.scans[1].polarity = "-";
    fixture.scans[1].msLevel = 2;
    fixture.scans[1].precursor = "445.35";
    fixture.scans[1].charge = "2";
    fixture.scans[1].values = fragments();
    const std::string path = folder + "/negative.mzXML";
    mzxmltest::writeFile(path, fixture.text());

    const boundary_test::OpenSource source = boundary_test::openSource(raxoeng::raxoDataSourceFormatMzXML, path);
    const PAL::SmartPtr<raxoeng::ScanPool>& pool = source.pool;
    ASSERT_TRUE(pool);
    ASSERT_EQ(pool->count(), 2u);
    EXPECT_EQ(pool->scan(2)->precursorCharge(), -2);

    const raxoeng::ProcOpts options = boundary_test::chargeFromFileOptions();
    raxoeng::PeakDetector detector;
    detector.start(PAL::SmartPtr<raxoeng::ScanCollection>(new raxoeng::ScanCollection(pool)), options,
                   raxoeng::FeatureFlags(false), raxoeng::EventSocketPtr(), raxoeng::EventSocketPtr());
    ASSERT_EQ(waitDone(detector), 1);
    EXPECT_NO_THROW(detector.rethrowLastError());
    const PAL::SmartPtr<raxoeng::PeakListColln> lists = detector.results();
    ASSERT_TRUE(lists);
    PAL::SmartPtr<raxoeng::PeakList> msmsList;
    for (const auto& list : lists->lists()) {
        if (list->scanGroup()->scans().count(2) != 0) msmsList = list;
    }
    ASSERT_TRUE(msmsList);
    EXPECT_EQ(msmsList->chargeVector(), (std::vector<int16_t>{-2}));
    ASSERT_FALSE(msmsList->peaks()->empty());
    for (const raxoeng::Peak& peak : msmsList->peaks()->peaks()) EXPECT_EQ(peak.charge, -1) << peak.mz;
    std::filesystem::remove_all(folder);
}
