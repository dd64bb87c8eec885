// The peak-detection job: detector ids, status, results, cancellation, errors of a plug-in
// call, linked groups, and a detector released while its thread runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <thread>

#include "eng/grid_ceiling.h"
#include "eng/peak_detector.h"
#include "eng/scan_group.h"
#include "eng/spectrum.h"
#include "engine_setting.h"
#include "job_fixture.h"
#include "pal/assert_failure.h"
#include "pal/log_event.h"
#include "pal/recording_event_handler.h"
#include "test_folder.h"

using job_test::TestRun;
using raxoeng::FeatureFlags;
using raxoeng::PeakDetector;
using raxoeng::ProcOpts;

namespace {

const raxoeng::ScanType kMsms = raxoeng::optionScanType(2);

// Polls until the job has left "in progress" (at most 30 s).
int32_t waitDone(const PeakDetector& detector)
{
  for (int i = 0; i < 3000 && detector.status() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return detector.status();
}

std::size_t countOf(const std::vector<uint32_t>& ids, uint32_t id)
{
  return static_cast<std::size_t>(std::count(ids.begin(), ids.end(), id));
}

// Four MS1 scans, each with two envelopes.
void fourScans(TestRun& run)
{
  for (uint32_t id = 1; id <= 4; ++id) run.ms1(id, {{500.25 + id, 1, 20000.0, 0.3}, {800.4, 2, 16000.0, 0.3}});
}

// Runs the four scans of `run` whose scan 3 is refused: the run completes with the lists of
// the other three.
void expectScan3Skipped(TestRun& run, PAL::RecordingEventHandler& log)
{
  PeakDetector detector;
  detector.start(run.all(), job_test::groupingOptions(0, 0), FeatureFlags(false), log.socket(), {});
  ASSERT_EQ(waitDone(detector), 1);
  EXPECT_NO_THROW(detector.rethrowLastError());
  const PAL::SmartPtr<raxoeng::PeakListColln> lists = detector.results();
  ASSERT_TRUE(lists);
  EXPECT_EQ(lists->count(), 3u);
  for (const auto& list : lists->lists()) EXPECT_EQ(list->scanGroup()->scans().count(3), 0u);
}

}  // namespace

// First in this file, so that no detector of this process came before it.
TEST(PeakDetector, IdsStartAtOneAndTheLastFreedIsReusedFirst)
{
  auto first = std::make_unique<PeakDetector>();
  EXPECT_EQ(first->id(), 1u);
  auto second = std::make_unique<PeakDetector>();
  auto third = std::make_unique<PeakDetector>();
  EXPECT_EQ(second->id(), 2u);
  EXPECT_EQ(third->id(), 3u);
  second.reset();
  first.reset();
  EXPECT_EQ(PeakDetector().id(), 1u);
  PeakDetector a;
  PeakDetector b;
  EXPECT_EQ(a.id(), 1u);
  EXPECT_EQ(b.id(), 2u);
  PeakDetector c;
  EXPECT_EQ(c.id(), 4u);
}

TEST(PeakDetector, RunsToCompletionWithListsNumberedInGroupOrder)
{
  TestRun run;
  fourScans(run);
  run.source->blockId = 2;
  PAL::RecordingEventHandler log;
  PAL::RecordingEventHandler progress;
  PeakDetector detector;
  EXPECT_EQ(detector.status(), -1);
  detector.start(run.all(), job_test::groupingOptions(0, 0), FeatureFlags(false), log.socket(), progress.socket());
  ASSERT_TRUE(run.source->waitEntered());
  EXPECT_EQ(detector.status(), 0);
  EXPECT_FALSE(detector.results());
  run.source->release();
  ASSERT_EQ(waitDone(detector), 1);

  const PAL::SmartPtr<raxoeng::PeakListColln> lists = detector.results();
  ASSERT_TRUE(lists);
  ASSERT_EQ(lists->count(), 4u);
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ((*lists)[i]->id(), i + 1);
    EXPECT_EQ((*lists)[i]->scanGroup()->id(), static_cast<int32_t>(i));
    EXPECT_GE((*lists)[i]->peaks()->size(), 2u);
  }
  EXPECT_NO_THROW(detector.rethrowLastError());
  const std::vector<uint32_t> ids = log.logMessageIds();
  for (uint32_t id : {0x4C02000Eu, 0x4C02000Fu, 0x4C020014u, 0x4C020015u}) EXPECT_EQ(countOf(ids, id), 1u) << std::hex << id;
  EXPECT_EQ(countOf(ids, 0x4C020010), 4u);
  const std::vector<int16_t> percents = progress.progressPercents();
  ASSERT_FALSE(percents.empty());
  EXPECT_EQ(percents.back(), 100);

  // Cancelling a completed job keeps its status and drops its lists.
  detector.cancel();
  EXPECT_EQ(detector.status(), 1);
  EXPECT_FALSE(detector.results());
}

TEST(PeakDetector, SecondStartFails)
{
  TestRun run;
  fourScans(run);
  PeakDetector detector;
  detector.start(run.all(), job_test::groupingOptions(0, 0), FeatureFlags(false), {}, {});
  try {
    detector.start(run.all(), job_test::groupingOptions(0, 0), FeatureFlags(false), {}, {});
    FAIL() << "second start accepted";
  } catch (const PAL::AssertFailure& e) {
    EXPECT_EQ(e.message(), L"Thread already started");
  }
  EXPECT_EQ(waitDone(detector), 1);
}

TEST(PeakDetector, CancelWhileRunningEndsWithoutResult)
{
  TestRun run;
  fourScans(run);
  run.source->blockId = 2;
  PAL::RecordingEventHandler log;
  PeakDetector detector;
  detector.start(run.all(), job_test::groupingOptions(0, 0), FeatureFlags(false), log.socket(), {});
  ASSERT_TRUE(run.source->waitEntered());
  detector.cancel();
  run.source->release();
  EXPECT_EQ(waitDone(detector), 2);
  EXPECT_FALSE(detector.results());
  EXPECT_NO_THROW(detector.rethrowLastError());
  EXPECT_EQ(countOf(log.logMessageIds(), 0x4C020013), 1u);
  EXPECT_EQ(run.source->fetches(3), 0);
}

TEST(PeakDetector, PluginErrorInOneGroupFailsTheRun)
{
  TestRun run;
  fourScans(run);
  run.source->failId = 3;  // the spectrum of group 3 (id 2)
  PeakDetector detector;
  detector.start(run.all(), job_test::groupingOptions(0, 0), FeatureFlags(false), {}, {});
  EXPECT_EQ(waitDone(detector), 3);
  EXPECT_FALSE(detector.results());
  try {
    detector.rethrowLastError();
    FAIL() << "no stored error";
  } catch (const PAL::AppError& e) {
    EXPECT_EQ(e.hresult(), job_test::kInjectedHresult);
    EXPECT_EQ(e.message().id(), 0xC8020045u);
  }
}

TEST(PeakDetector, SpectrumPastTheGridCeilingIsLoggedAndTheRunGoesOn)
{
  const std::string folder = makeTestFolderWithRegistry("peaks_job");
  setEngineSetting(L"MaxGridPoints", 20000);
  TestRun run;
  fourScans(run);
  // Scan 3 as centroids with one point at m/z 3000: uncentroided at 10 points per Da from
  // m/z 300 its grid needs about 27000 points; the linear profiles of the others about 9100.
  run.source->spectra[3].push_back({3000.0, 50.0});
  run.source->formats[3] = 0;
  PAL::RecordingEventHandler log;
  expectScan3Skipped(run, log);
  EXPECT_EQ(countOf(log.logMessageIds(), raxoeng::GridCeiling::kMessageId), 1u);
  std::filesystem::remove_all(folder);
}

TEST(PeakDetector, EmptyCollectionCompletesWithNoLists)
{
  TestRun run;
  fourScans(run);
  PAL::RecordingEventHandler log;
  PeakDetector detector;
  detector.start(run.only({}), job_test::groupingOptions(0, 0), FeatureFlags(false), log.socket(), {});
  ASSERT_EQ(waitDone(detector), 1);
  ASSERT_TRUE(detector.results());
  EXPECT_EQ(detector.results()->count(), 0u);
  EXPECT_EQ(log.logMessageIds(), (std::vector<uint32_t>{0x8C020008}));
}

TEST(PeakDetector, LinkedChargesShareOneListUnlessThePrecursorLimitsTheCharge)
{
  for (bool limit : {false, true}) {
    TestRun run;
    run.add(1, raxoeng::ScanType(0, 2, 0), 900.0, raxoeng::kUnknownCharge, raxoeng::kUnknownScanId,
            job_test::profile({{450.2, 1, 15000.0, 0.3}, {700.4, 1, 12000.0, 0.3}, {820.4, 2, 12000.0, 0.3}}));
    ProcOpts options = job_test::groupingOptions(0, 0);
    options.setPrecursorDefaultChargeRange(kMsms, 2, 4);
    options.setUsePrecursorAsMaxCharge(kMsms, limit);
    PAL::RecordingEventHandler log;
    PeakDetector detector;
    detector.start(run.all(), options, FeatureFlags(false), log.socket(), {});
    ASSERT_EQ(waitDone(detector), 1) << limit;
    const PAL::SmartPtr<raxoeng::PeakListColln> lists = detector.results();
    ASSERT_TRUE(lists);
    if (!limit) {
      ASSERT_EQ(lists->count(), 1u);
      EXPECT_EQ((*lists)[0]->chargeVector(), (std::vector<int16_t>{2, 3, 4}));
      EXPECT_EQ(countOf(log.logMessageIds(), 0x4C030031), 2u);
      EXPECT_EQ(run.source->fetches(1), 1);
    } else {
      ASSERT_EQ(lists->count(), 3u);
      for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ((*lists)[i]->chargeVector(), (std::vector<int16_t>{static_cast<int16_t>(2 + i)}));
      }
    }
  }
}

TEST(PeakDetector, ReleasingARunningDetectorKeepsTheJobAliveAndCancelsIt)
{
  TestRun run;
  fourScans(run);
  run.source->blockId = 2;
  PAL::RecordingEventHandler log;
  uint32_t releasedId = 0;
  {
    PeakDetector detector;
    releasedId = detector.id();
    detector.start(run.all(), job_test::groupingOptions(0, 0), FeatureFlags(false), log.socket(), {});
    ASSERT_TRUE(run.source->waitEntered());
  }
  EXPECT_EQ(PeakDetector::sweepReleasedJobs(), 1u);
  {
    // The thread still sends progress under its id, so a new job gets another.
    const PeakDetector meanwhile;
    EXPECT_NE(meanwhile.id(), releasedId);
  }
  run.source->release();
  std::size_t running = 1;
  for (int i = 0; i < 3000 && running != 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    running = PeakDetector::sweepReleasedJobs();
  }
  EXPECT_EQ(running, 0u);
  EXPECT_EQ(countOf(log.logMessageIds(), 0x4C020013), 1u);
  EXPECT_EQ(run.source->fetches(3), 0);
  EXPECT_EQ(PeakDetector().id(), releasedId) << "given back once the thread has ended";
}

// A scan refused by its reader as out of order costs only its own group: the refusal is logged
// as a warning and the other groups keep their lists.
TEST(PeakDetector, ScanRefusedAsOutOfOrderByItsReaderIsLoggedAndTheRunGoesOn)
{
  TestRun run;
  fourScans(run);
  run.source->failId = 3;
  run.source->failHresult = raxoeng::Spectrum::kNotAscendingHresult;
  PAL::RecordingEventHandler log;
  expectScan3Skipped(run, log);
  std::size_t warnings = 0;
  for (const PAL::SmartPtr<PAL::Event>& e : log.events()) {
    auto* entry = dynamic_cast<PAL::LogEvent*>(e.get());
    if (entry != nullptr && entry->level() == PAL::LogEvent::kWarning && entry->message().id() == 0xC8020045u) {
      ++warnings;
    }
  }
  EXPECT_EQ(warnings, 1u);
}

// Points a data source hands on out of m/z order (reversed, one pair swapped, shuffled) are
// taken in m/z order where they enter the engine: the scan gives the list it gives in order,
// with one information event naming it, and nothing is refused.
TEST(PeakDetector, ScanOutOfOrderGivesTheListItGivesInOrder)
{
  const auto listsOf = [](TestRun& run, PAL::RecordingEventHandler& log) {
    PeakDetector detector;
    detector.start(run.all(), job_test::groupingOptions(0, 0), FeatureFlags(false), log.socket(), {});
    EXPECT_EQ(waitDone(detector), 1);
    EXPECT_NO_THROW(detector.rethrowLastError());
    std::map<uint32_t, std::vector<std::pair<double, int16_t>>> peaks;
    const PAL::SmartPtr<raxoeng::PeakListColln> lists = detector.results();
    if (!lists) return peaks;
    for (const auto& list : lists->lists()) {
      auto& kept = peaks[list->scanGroup()->scans().begin()->first];
      for (const raxoeng::Peak& peak : list->peaks()->peaks()) kept.emplace_back(peak.mz, peak.charge);
    }
    return peaks;
  };
  TestRun ordered;
  fourScans(ordered);
  PAL::RecordingEventHandler orderedLog;
  const auto expected = listsOf(ordered, orderedLog);
  ASSERT_EQ(expected.size(), 4u);
  ASSERT_FALSE(expected.at(3).empty());
  EXPECT_EQ(countOf(orderedLog.logMessageIds(), 0x4C020087), 0u);

  struct Case {
    const char* name;
    std::function<void(std::vector<raxoeng::SpectrumPoint>&)> reorder;
  };
  const Case cases[] = {
      {"reversed", [](std::vector<raxoeng::SpectrumPoint>& p) { std::reverse(p.begin(), p.end()); }},
      {"one pair swapped", [](std::vector<raxoeng::SpectrumPoint>& p) { std::swap(p[p.size() / 2], p[p.size() / 2 + 1]); }},
      {"shuffled", [](std::vector<raxoeng::SpectrumPoint>& p) { std::shuffle(p.begin(), p.end(), std::mt19937(5)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestRun run;
    fourScans(run);
    c.reorder(run.source->spectra[3]);
    PAL::RecordingEventHandler log;
    EXPECT_EQ(listsOf(run, log), expected);
    EXPECT_EQ(countOf(log.logMessageIds(), 0x4C020087), 1u);
    EXPECT_EQ(countOf(log.logMessageIds(), 0xC802002D), 0u);
  }
}

TEST(PeakDetector, SpectrumTheFitCannotHoldIsLoggedWithItsScanAndTheRunGoesOn)
{
  // An intensity of 1e100 among values of about 1e-59 in scan 3 (the normalised spike's square
  // is past the largest double) is refused with the engine's own warning naming the scan,
  // never an internal check; the other groups keep their lists.
  TestRun run;
  fourScans(run);
  std::vector<raxoeng::SpectrumPoint>& points = run.source->spectra[3];
  for (raxoeng::SpectrumPoint& p : points) p.intensity *= 1e-60;
  points[points.size() / 2].intensity = 1e100;
  PAL::RecordingEventHandler log;
  expectScan3Skipped(run, log);
  std::vector<PAL::Message> warnings;
  for (const PAL::SmartPtr<PAL::Event>& e : log.events()) {
    auto* entry = dynamic_cast<PAL::LogEvent*>(e.get());
    if (entry != nullptr && entry->message().id() == 0xC8020082) warnings.push_back(entry->message());
  }
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].arguments().at(0), L"3");
  EXPECT_EQ(warnings[0].arguments().at(1), L"1e+100");
}

TEST(PeakDetector, CancelEndsASumOfManyScansAtOnce)
{
  // "Sum all scans together" of 200 centroided MS1 scans of 20,000 points each, every scan with
  // m/z values of its own: summed into one running sum scan by scan, the scans after a cancel
  // take seconds. Cancelled while scan 20 is read, the run ends without reading another scan.
  TestRun run;
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> mz(300.0, 2000.0);
  for (uint32_t id = 1; id <= 200; ++id) {
    std::vector<double> values(20000);
    for (double& value : values) value = mz(rng);
    std::sort(values.begin(), values.end());
    raxoeng::SpectrumPoints points;
    for (double value : values) points.push_back({value, 100.0 + static_cast<double>(points.size() % 17)});
    run.add(id, raxoeng::ScanType(0, 1, 0), 0.0, raxoeng::kUnknownCharge, raxoeng::kUnknownScanId, points);
    run.source->formats[id] = 0;
  }
  run.source->blockId = 20;
  PeakDetector detector;
  detector.start(run.all(), job_test::groupingOptions(1, 0), FeatureFlags(false), {}, {});
  ASSERT_TRUE(run.source->waitEntered());
  detector.cancel();
  run.source->release();
  EXPECT_EQ(waitDone(detector), 2);
  EXPECT_FALSE(detector.results());
  EXPECT_EQ(run.source->fetches(21), 0);
}
