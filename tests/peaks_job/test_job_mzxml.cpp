// End to end: the MS/MS scan of a real mzXML run through the mzXML plug-in becomes a peak
// list whose fitted peaks lie on centroids of the file.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "ds/datasource_intf_factory.h"
#include "eng/data_source_header.h"
#include "eng/dsi_factory_mgr.h"
#include "eng/peak_detector.h"
#include "eng/scan_group.h"
#include "eng/scan_pool.h"
#include "job_fixture.h"
#include "pal/code_cvt.h"

namespace {

const char* const kRun = HALVORN_TEST_DATA_DIR "/mzxml/run-2scans.mzXML";

}  // namespace

// Opens the run through the plug-in's factory, puts its scan table in a pool, lets a detector fit
// the whole pool on its own thread, then reads scan 2 again through the same interface to compare
// the fitted peaks with the raw points.
TEST(JobMzXml, MsmsScanGivesAPeakListOnTheFileCentroids)
{
  raxoeng::DataSourceIntfFactory* factory =
      raxoeng::DsiFactoryMgr::instance()->getFactory(raxoeng::raxoDataSourceFormatMzXML, raxoeng::EventSocketPtr());
  ASSERT_NE(factory, nullptr);
  PAL::SmartPtr<raxoeng::DataSourceIntf> intf(factory->createIntf());
  const raxoeng::ScanTable table = intf->callOpen(PAL::fromUtf8(kRun), 1, raxoeng::OpenParams(),
                                                  raxoeng::EventSocketPtr(), raxoeng::ProgressPtr());
  PAL::SmartPtr<raxoeng::ScanPool> pool(new raxoeng::ScanPool(
      intf, table, raxoeng::raxoDataSourceFormatMzXML, L"",
      PAL::SmartPtr<raxoeng::DataSourceHeader>(new raxoeng::DataSourceHeader(raxoeng::HeaderInfo())),
      raxoeng::EventSocketPtr()));
  ASSERT_EQ(pool->count(), 2u);

  const raxoeng::ScanType msms = raxoeng::optionScanType(2);
  raxoeng::ProcOpts options = job_test::groupingOptions(0, 0);
  // With no charge source set, the default range on the next line supplies the precursor charges,
  // which is why the list is expected to carry both 2 and 3.
  options.setPrecursorChargeSources(msms, {});
  options.setPrecursorDefaultChargeRange(msms, 2, 3);
  options.setMinPeakCount(msms, 1);
  // Fragments of an ion-trap scan: singly charged, so no envelope spans two centroids.
  options.setMaxPeakCharge(msms, 1);
  // Peaks as wide as the uncentroided sticks; wider fits span two centroids and are dropped.
  options.setPeakWidthRange(0.1, 0.4, 0.6);

  raxoeng::PeakDetector detector;
  detector.start(PAL::SmartPtr<raxoeng::ScanCollection>(new raxoeng::ScanCollection(pool)), options,
                 raxoeng::FeatureFlags(false), raxoeng::EventSocketPtr(), raxoeng::EventSocketPtr());
  // Waits at most 6000 x 10 ms, one minute; a job still running then has status 0 and fails the
  // next assertion instead of hanging the test.
  for (int i = 0; i < 6000 && detector.status() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(detector.status(), 1);
  EXPECT_NO_THROW(detector.rethrowLastError());

  const PAL::SmartPtr<raxoeng::PeakListColln> lists = detector.results();
  ASSERT_TRUE(lists);
  PAL::SmartPtr<raxoeng::PeakList> msmsList;
  // Lists are found by the scans of their group, not by position, so the check doesn't depend on
  // the order of the lists.
  for (const auto& list : lists->lists()) {
    if (list->scanGroup()->scans().count(2) != 0) msmsList = list;
  }
  ASSERT_TRUE(msmsList);
  EXPECT_EQ(msmsList->chargeVector(), (std::vector<int16_t>{2, 3}));
  EXPECT_NEAR(msmsList->precursorMZ(), 445.35, 1e-3);

  const raxoeng::DsPointVector centroids = *intf->callGetRawSpectrum(2, raxoeng::EventSocketPtr())->points;
  // An empty list would pass the loop below without a single comparison, hence the minimum.
  EXPECT_GE(msmsList->peaks()->size(), 10u) << "peaks";
  for (const raxoeng::Peak& peak : msmsList->peaks()->peaks()) {
    // Starting from the largest double makes a peak fail if there are no centroids. For example, a
    // peak at 500.30 with centroids at 500.05 and 500.36 gives 0.06 and passes.
    double nearest = std::numeric_limits<double>::max();
    for (const auto& point : centroids) nearest = std::min(nearest, std::fabs(point.mz - peak.mz));
    EXPECT_LE(nearest, 0.1) << peak.mz << " z=" << peak.charge << " sigma=" << peak.sigma << " sn=" << peak.snRatio;
  }
}
