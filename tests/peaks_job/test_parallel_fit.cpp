// Scan groups fitted on worker threads give what one thread gives: the same lists in the same
// order with the same ids and peaks, and the same log and progress events in the same order,
// also when a group is refused by the grid ceiling, when a plug-in call fails and when the
// run is cancelled. Runs with "MaxFitThreads" 1 are the reference.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ds/datasource_intf_factory.h"
#include "eng/data_source_header.h"
#include "eng/dsi_factory_mgr.h"
#include "eng/peak_detector.h"
#include "eng/scan_group.h"
#include "eng/scan_pool.h"
#include "engine_setting.h"
#include "job_fixture.h"
#include "pal/code_cvt.h"
#include "pal/log_event.h"
#include "pal/progress_event.h"
#include "pal/recording_event_handler.h"
#include "test_folder.h"

using job_test::TestRun;

namespace {

const char* const kRealRun = HALVORN_TEST_DATA_DIR "/mzxml/run-2scans.mzXML";
const raxoeng::ScanType kMs = raxoeng::optionScanType(1);
const raxoeng::ScanType kMsms = raxoeng::optionScanType(2);
// More groups than the serial-only limit of 50, so that the workers fit them.
const uint32_t kGroups = 56;

// Everything a run shows, as text: status, lists with their peaks, and every event.
struct Outcome {
  int32_t status = -1;
  std::vector<std::string> lists;
  std::vector<std::string> events;
};

std::string narrow(const std::wstring& text)
{
  return PAL::toUtf8(text);
}

std::string messageText(const PAL::Message& message)
{
  std::ostringstream out;
  out << std::hex << message.id() << std::dec;
  for (const std::wstring& arg : message.arguments()) out << '|' << narrow(arg);
  return out.str();
}

std::string eventText(const PAL::Event& event)
{
  std::ostringstream out;
  if (event.kind() == PAL::Event::kLog) {
    const auto& log = static_cast<const PAL::LogEvent&>(event);
    out << "log " << log.level() << ' ' << messageText(log.message());
  } else if (event.kind() == PAL::Event::kProgress) {
    const auto& progress = static_cast<const PAL::ProgressEvent&>(event);
    out << "progress " << progress.nodeId() << ' ' << progress.percent() << ' ' << progress.done() << ' '
        << messageText(progress.message());
  } else {
    out << "event " << event.kind();
  }
  return out.str();
}

std::string listText(const raxoeng::PeakList& list)
{
  std::ostringstream out;
  out.precision(17);
  out << "list " << list.id() << " group " << list.scanGroup()->id() << " mz " << list.precursorMZ() << " z";
  for (int16_t charge : list.chargeVector()) out << ' ' << charge;
  for (const raxoeng::Peak& peak : list.peaks()->peaks()) {
    out << " [" << peak.mz << ' ' << peak.charge << ' ' << peak.area << ' ' << peak.sigma << ' ' << peak.rho << ' '
        << peak.snRatio << ' ' << peak.rank << ' ' << peak.rejected << ']';
  }
  return out.str();
}

// Runs one detector to its end with log and progress on one recorder, so that the order of
// the two kinds of events is compared too. `cancelAfterRead` cancels once the source holds
// the fetch of its blocked scan.
Outcome detect(const PAL::SmartPtr<raxoeng::ScanCollection>& scans, const raxoeng::ProcOpts& options,
               job_test::FakeSource* blocking = nullptr)
{
  Outcome outcome;
  PAL::RecordingEventHandler recorder;
  {
    raxoeng::PeakDetector detector;
    detector.start(scans, options, raxoeng::FeatureFlags(false), recorder.socket(), recorder.socket());
    if (blocking != nullptr) {
      EXPECT_TRUE(blocking->waitEntered());
      detector.cancel();
      blocking->release();
    }
    // At most ten minutes: a sanitizer build on a busy machine takes minutes for the larger runs.
    for (int i = 0; i < 60000 && detector.status() == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    outcome.status = detector.status();
    const PAL::SmartPtr<raxoeng::PeakListColln> lists = detector.results();
    if (lists) {
      for (const auto& list : lists->lists()) outcome.lists.push_back(listText(*list));
    }
  }
  for (const auto& event : recorder.events()) outcome.events.push_back(eventText(*event));
  return outcome;
}

void expectSame(const Outcome& serial, const Outcome& parallel)
{
  EXPECT_EQ(serial.status, parallel.status);
  EXPECT_EQ(serial.lists, parallel.lists);
  ASSERT_EQ(serial.events.size(), parallel.events.size());
  for (std::size_t i = 0; i < serial.events.size(); ++i) {
    ASSERT_EQ(serial.events[i], parallel.events[i]) << "event " << i;
  }
}

// A generated run: MS scans with envelopes of charges 1 to 3 that move from scan to scan,
// and MS/MS scans of unknown charge whose default charges 2 and 3 make linked groups.
void generatedRun(TestRun& run)
{
  uint32_t id = 1;
  for (uint32_t i = 0; i < kGroups / 2; ++i) {
    const double shift = 0.37 * i;
    const uint32_t survey = id;
    run.ms1(id++, {{420.2 + shift, 1, 18000.0 + 300.0 * i, 0.3},
                   {611.8 + shift, 2, 15000.0, 0.3},
                   {905.5 - shift, 3, 9000.0 + 100.0 * i, 0.3}});
    run.ms2(id++, 500.0 + 7.0 * i, raxoeng::kUnknownCharge, survey);
  }
}

raxoeng::ProcOpts generatedOptions()
{
  raxoeng::ProcOpts options = job_test::groupingOptions(0, 0);
  options.setMaxPeakCharge(kMs, 3);
  options.setPrecursorChargeSources(kMsms, {});
  return options;
}

// MS/MS scans of the same precursors in three cycles in a row, summed in time domain into
// groups of three scans; every fourth MS/MS scan is centroided, so that sums convert it.
const uint32_t kSummedCycles = 60;

uint32_t summedScanId(uint32_t cycle, uint32_t precursor)
{
  return 4 * cycle + 2 + precursor;
}

void summedRun(TestRun& run)
{
  for (uint32_t cycle = 0; cycle < kSummedCycles; ++cycle) {
    const uint32_t survey = 4 * cycle + 1;
    run.ms1(survey);
    for (uint32_t k = 0; k < 3; ++k) {
      const uint32_t id = summedScanId(cycle, k);
      run.ms2(id, 400.0 + 37.0 * (cycle / 3) + 11.0 * k, 2, survey);
      if (id % 4 == 0) run.source->formats[id] = 0;
    }
  }
}

PAL::SmartPtr<raxoeng::DataSourceIntf> openReal(raxoeng::ScanTable& table)
{
  raxoeng::DataSourceIntfFactory* factory =
      raxoeng::DsiFactoryMgr::instance()->getFactory(raxoeng::raxoDataSourceFormatMzXML, raxoeng::EventSocketPtr());
  if (factory == nullptr) return PAL::SmartPtr<raxoeng::DataSourceIntf>();
  PAL::SmartPtr<raxoeng::DataSourceIntf> intf(factory->createIntf());
  table = intf->callOpen(PAL::fromUtf8(kRealRun), 1, raxoeng::OpenParams(), raxoeng::EventSocketPtr(),
                         raxoeng::ProgressPtr());
  return intf;
}

raxoeng::ProcOpts realOptions()
{
  raxoeng::ProcOpts options = job_test::groupingOptions(0, 0);
  options.setPrecursorChargeSources(kMsms, {});
  options.setPrecursorDefaultChargeRange(kMsms, 2, 3);
  options.setMaxPeakCharge(kMsms, 1);
  options.setPeakWidthRange(0.1, 0.4, 0.6);
  return options;
}

std::size_t countEvents(const Outcome& outcome, const std::string& text)
{
  std::size_t count = 0;
  for (const std::string& event : outcome.events) count += event.find(text) != std::string::npos ? 1 : 0;
  return count;
}

class ParallelFit : public ::testing::Test {
protected:
  void SetUp() override { m_folder = makeTestFolderWithRegistry("parallel_fit"); }

  // The outcome with one fitting thread, then with every core.
  template <typename Run>
  void compare(Run run)
  {
    setEngineSetting(L"MaxFitThreads", 1);
    const Outcome serial = run();
    setEngineSetting(L"MaxFitThreads", 0);
    const Outcome parallel = run();
    expectSame(serial, parallel);
    m_serial = serial;
  }

  std::string m_folder;
  Outcome m_serial;
};

}  // namespace

TEST_F(ParallelFit, GeneratedRunGivesTheSerialListsAndEvents)
{
  compare([] {
    TestRun run;
    generatedRun(run);
    return detect(run.all(), generatedOptions());
  });
  EXPECT_EQ(m_serial.status, 1);
  EXPECT_GE(m_serial.lists.size(), kGroups / 2);
}

// Summed groups: the reads of a group's scans and their sums are sent interleaved as one
// thread sends them, also when a read in the middle of a group fails and when a sum is
// refused by the grid ceiling.
TEST_F(ParallelFit, SummedGroupsGiveTheSerialListsAndEvents)
{
  struct Case {
    const char* name;
    uint32_t failId;          // 0: every read succeeds
    uint32_t wideCentroidId;  // 0: every grid within the ceiling
    int32_t status;
  };
  const uint32_t middle = summedScanId(31, 1);
  for (const Case c : {Case{"plain", 0, 0, 1}, Case{"failed read", middle, 0, 3},
                       Case{"refused sum", 0, summedScanId(22, 1), 1}}) {
    SCOPED_TRACE(c.name);
    setEngineSetting(L"MaxGridPoints", c.wideCentroidId == 0 ? 0 : 20000);
    compare([&c] {
      TestRun run;
      summedRun(run);
      run.source->failId = c.failId;
      if (c.wideCentroidId != 0) {
        run.source->formats[c.wideCentroidId] = 0;
        run.source->spectra[c.wideCentroidId].push_back({3000.0, 50.0});
      }
      return detect(run.all(), job_test::groupingOptions(0, 2));
    });
    EXPECT_EQ(m_serial.status, c.status);
    if (c.status == 1) {
      EXPECT_GE(m_serial.lists.size(), kSummedCycles / 3);
    }
    // The groups were summed, and the refusal came from a sum.
    EXPECT_GT(countEvents(m_serial, " 4c03001e|"), kSummedCycles);
    EXPECT_EQ(countEvents(m_serial, "c8020080|"), c.wideCentroidId == 0 ? 0u : 1u);
  }
}

TEST_F(ParallelFit, GridCeilingRefusalsAreLoggedInTurn)
{
  setEngineSetting(L"MaxGridPoints", 20000);
  compare([] {
    TestRun run;
    generatedRun(run);
    // Two scans as centroids with a far point: their grids pass the ceiling.
    for (uint32_t id : {5u, 40u}) {
      run.source->spectra[id].push_back({3000.0, 50.0});
      run.source->formats[id] = 0;
    }
    return detect(run.all(), generatedOptions());
  });
  EXPECT_EQ(m_serial.status, 1);
}

TEST_F(ParallelFit, IntensityRefusalsAreLoggedInTurn)
{
  compare([] {
    TestRun run;
    generatedRun(run);
    // Two scans with a spike the fit cannot hold beside their noise.
    for (uint32_t id : {5u, 40u}) {
      for (raxoeng::SpectrumPoint& p : run.source->spectra[id]) p.intensity *= 1e-60;
      run.source->spectra[id][run.source->spectra[id].size() / 2].intensity = 1e100;
    }
    return detect(run.all(), generatedOptions());
  });
  EXPECT_EQ(m_serial.status, 1);
}

TEST_F(ParallelFit, PluginFailureEndsTheRunAfterTheSameEvents)
{
  compare([] {
    TestRun run;
    generatedRun(run);
    run.source->failId = 41;
    return detect(run.all(), generatedOptions());
  });
  EXPECT_EQ(m_serial.status, 3);
}

TEST_F(ParallelFit, CancelledRunEndsWithoutLists)
{
  setEngineSetting(L"MaxFitThreads", 0);
  TestRun run;
  generatedRun(run);
  run.source->blockId = 25;
  const Outcome outcome = detect(run.all(), generatedOptions(), run.source.get());
  EXPECT_EQ(outcome.status, 2);
  EXPECT_TRUE(outcome.lists.empty());
  ASSERT_FALSE(outcome.events.empty());
  EXPECT_EQ(countEvents(outcome, "4c020013"), 1u);
}

TEST_F(ParallelFit, RealRunGivesTheSerialListsAndEvents)
{
  raxoeng::ScanTable table;
  if (!openReal(table)) GTEST_SKIP() << "the mzXML plug-in is not built";
  compare([] {
    raxoeng::ScanTable table;
    PAL::SmartPtr<raxoeng::DataSourceIntf> intf = openReal(table);
    PAL::SmartPtr<raxoeng::ScanPool> pool(new raxoeng::ScanPool(
        intf, table, raxoeng::raxoDataSourceFormatMzXML, L"",
        PAL::SmartPtr<raxoeng::DataSourceHeader>(new raxoeng::DataSourceHeader(raxoeng::HeaderInfo())),
        raxoeng::EventSocketPtr()));
    return detect(PAL::SmartPtr<raxoeng::ScanCollection>(new raxoeng::ScanCollection(pool)), realOptions());
  });
  EXPECT_EQ(m_serial.status, 1);
  EXPECT_FALSE(m_serial.lists.empty());
}

// The two real scans served again and again, so that the run has enough groups for the workers.
TEST_F(ParallelFit, RepeatedRealSpectraGiveTheSerialListsAndEvents)
{
  raxoeng::ScanTable table;
  PAL::SmartPtr<raxoeng::DataSourceIntf> intf = openReal(table);
  if (!intf) GTEST_SKIP() << "the mzXML plug-in is not built";
  ASSERT_EQ(table->size(), 2u);
  std::vector<raxoeng::SpectrumPoints> points;
  for (const raxoeng::ScanHeader& header : *table) {
    points.push_back(*intf->callGetRawSpectrum(header.id, raxoeng::EventSocketPtr())->points);
  }
  const raxoeng::ScanHeader survey = (*table)[0];
  const raxoeng::ScanHeader msms = (*table)[1];
  compare([&] {
    TestRun run;
    uint32_t id = 1;
    for (uint32_t i = 0; i < kGroups / 2; ++i) {
      const uint32_t first = id;
      run.add(id, survey.scanType, 0.0, raxoeng::kUnknownCharge, raxoeng::kUnknownScanId, points[0]);
      run.source->formats[id++] = 0;
      run.add(id, msms.scanType, msms.precursorMz, raxoeng::kUnknownCharge, first, points[1]);
      run.source->formats[id++] = 0;
    }
    return detect(run.all(), realOptions());
  });
  EXPECT_EQ(m_serial.status, 1);
  EXPECT_FALSE(m_serial.lists.empty());
}
