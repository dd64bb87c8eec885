// Loading spectra into the signal: point checks, the axis model choice, the extension,
// baseline window, noise, filter window, target ranges and normalisation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "eng/signal.h"
#include "pal/log_event.h"
#include "pal/recording_event_handler.h"
#include "spectrum_fixtures.h"

using namespace spectrum_test;
using raxoeng::ProcOpts;
using raxoeng::RefineParams;
using raxoeng::Signal;
using raxoeng::Spectrum;
using raxoeng::Peak;
using raxoeng::TargetMzEntry;

namespace {

// Noise around 10 with a few peaks, on an even grid from `start` (format 1) or on a
// time-of-flight-like axis m/z = (a + b i)^2 (format 2).
PAL::SmartPtr<Spectrum> preparedSpectrum(int n, bool tofAxis, double start = 300.0,
                                         const ProcOpts& options = ProcOpts(),
                                         const raxoeng::ScanType& type = ms1())
{
  std::mt19937 rng(n);
  std::normal_distribution<double> noise(10.0, 1.0);
  SpectrumPoints points;
  for (int i = 0; i < n; ++i) {
    const double mz = tofAxis ? std::pow(std::sqrt(start) + 0.0004 * i, 2) : start + 0.01 * i;
    double y = noise(rng);
    if (i % 500 == 250) y += 200.0;
    points.push_back({mz, y});
  }
  PAL::SmartPtr<Spectrum> s = tofAxis ? makeSpectrum(2, 0, 0.0, points, options, type)
                                      : makeSpectrum(1, 0, 0.01, points, options, type);
  s->prepare({});
  return s;
}

// The messages of the log events of `id`.
std::vector<PAL::Message> logsOf(const PAL::RecordingEventHandler& recorder, uint32_t id)
{
  std::vector<PAL::Message> found;
  for (const PAL::SmartPtr<PAL::Event>& e : recorder.events()) {
    auto* log = dynamic_cast<PAL::LogEvent*>(e.get());
    if (log != nullptr && log->message().id() == id) found.push_back(log->message());
  }
  return found;
}

std::size_t countLogs(const PAL::RecordingEventHandler& recorder, uint32_t id)
{
  const std::vector<uint32_t> ids = recorder.logMessageIds();
  return static_cast<std::size_t>(std::count(ids.begin(), ids.end(), id));
}

}  // namespace

TEST(SignalPrepare, PointCountAndOrder)
{
  std::vector<TargetMzEntry> none;
  Signal signal(RefineParams{});
  {
    PAL::RecordingEventHandler recorder;
    signal.prepare(*preparedSpectrum(4, false), ProcOpts(), 0.0, none, recorder.socket());
    EXPECT_EQ(signal.numPts(), 0u);
    EXPECT_EQ(signal.origNumPts(), 0u);
    EXPECT_EQ(countLogs(recorder, 0x4C030038), 1u);
  }
  signal.prepare(*preparedSpectrum(5, false), ProcOpts(), 0.0, none, {});
  EXPECT_GE(signal.numPts(), 5u);
  EXPECT_EQ(signal.origNumPts(), 5u);

  PAL::SmartPtr<Spectrum> descending = makeSpectrum(2, 0, 0, {{100, 1}, {100.1, 2}, {100.05, 3}, {100.2, 4}, {100.3, 5}});
  descending->prepare({});
  EXPECT_EQ(appErrorCode([&] { signal.prepare(*descending, ProcOpts(), 0.0, none, {}); }), int32_t(0x8004082D));

  SpectrumPoints repeatedPoints;
  for (int i = 0; i < 60; ++i) repeatedPoints.push_back({100.0 + 0.1 * i, 1.0 + i % 7});
  repeatedPoints.insert(repeatedPoints.begin() + 30, repeatedPoints[30]);
  PAL::SmartPtr<Spectrum> repeated = makeSpectrum(2, 0, 0, repeatedPoints);
  repeated->prepare({});
  PAL::RecordingEventHandler recorder;
  signal.prepare(*repeated, ProcOpts(), 0.0, none, recorder.socket());
  EXPECT_EQ(countLogs(recorder, 0xC8020012), 1u);
  EXPECT_GT(signal.numPts(), 0u);

  PAL::SmartPtr<Spectrum> unprepared = makeSpectrum(0, -1, 0, {{100, 1}});
  EXPECT_EQ(assertText([&] { signal.prepare(*unprepared, ProcOpts(), 0.0, none, {}); }), L"Spectrum not normalised");
}

TEST(SignalPrepare, FlatOrNonPositiveIntensities)
{
  std::vector<TargetMzEntry> none;
  Signal signal(RefineParams{});
  struct Case {
    double intensity;
    uint32_t message;
  };
  for (const Case& c : {Case{7.0, 0x4C030034}, Case{0.0, 0x4C030034}}) {
    SpectrumPoints points;
    for (int i = 0; i < 20; ++i) points.push_back({100.0 + 0.1 * i, c.intensity});
    PAL::SmartPtr<Spectrum> s = makeSpectrum(1, 0, 0.1, points);
    s->prepare({});
    PAL::RecordingEventHandler recorder;
    signal.prepare(*s, ProcOpts(), 0.0, none, recorder.socket());
    EXPECT_EQ(signal.numPts(), 0u);
    EXPECT_EQ(countLogs(recorder, c.message), 1u);
  }
  SpectrumPoints negative;
  for (int i = 0; i < 20; ++i) negative.push_back({100.0 + 0.1 * i, -1.0 - i});
  PAL::SmartPtr<Spectrum> s = makeSpectrum(1, 0, 0.1, negative);
  s->prepare({});
  PAL::RecordingEventHandler recorder;
  signal.prepare(*s, ProcOpts(), 0.0, none, recorder.socket());
  EXPECT_EQ(countLogs(recorder, 0x4C030035), 1u);
}

TEST(SignalPrepare, AxisModelChoiceAndExtension)
{
  std::vector<TargetMzEntry> none;
  Signal signal(RefineParams{});
  signal.prepare(*preparedSpectrum(3000, true), ProcOpts(), 0.0, none, {});
  EXPECT_TRUE(signal.sqrtAxis());
  signal.prepare(*preparedSpectrum(3000, false), ProcOpts(), 0.0, none, {});
  EXPECT_FALSE(signal.sqrtAxis());
  EXPECT_NEAR(signal.firstMz(), 300.0, 1e-6);
  EXPECT_EQ(signal.origNumPts(), 3000u);
  // One singly charged envelope (plus three widths of the widest peak) past the last point.
  EXPECT_GT(signal.numPts(), 3000u + 100u);
  EXPECT_EQ(signal.full().size(), signal.numPts());
  EXPECT_EQ(signal.nmean().size(), signal.numPts());
  EXPECT_NEAR(signal.lastMz(), signal.mzAt(signal.numPts() - 1.0), 1e-9);
  EXPECT_GT(signal.sd(), 0.0);
}

TEST(SignalPrepare, BaselineWindow)
{
  struct Case {
    int n;
    bool correction;
    bool zoom;
    int expectedLength;  // 0: no baseline
  };
  const Case cases[] = {{50, true, false, 50},    {99, true, false, 99},   {100, true, false, 11},
                        {5000, true, false, 501}, {20000, true, false, 999}, {5000, false, false, 0},
                        {5000, true, true, 0}};
  for (const Case& c : cases) {
    ProcOpts options;
    options.setBaselineCorrection(c.correction);
    const raxoeng::ScanType type = c.zoom ? raxoeng::ScanType(1, 1, 0) : ms1();
    PAL::SmartPtr<Spectrum> s = preparedSpectrum(c.n, false, 300.0, options, type);
    std::vector<TargetMzEntry> none;
    Signal signal(RefineParams{});
    PAL::RecordingEventHandler recorder;
    signal.prepare(*s, options, 0.0, none, recorder.socket());
    const auto logs = logsOf(recorder, 0x4C030024);
    if (c.expectedLength == 0) {
      EXPECT_TRUE(logs.empty()) << c.n;
      EXPECT_TRUE(std::all_of(signal.nmean().begin(), signal.nmean().end(), [](double v) { return v == 0.0; }));
      continue;
    }
    ASSERT_EQ(logs.size(), 1u) << c.n;
    EXPECT_EQ(logs[0].arguments()[0], std::to_wstring(c.expectedLength)) << c.n;
    // The baseline follows the noise level of about 10.
    EXPECT_NEAR(signal.nmean()[c.n / 2], 10.0, 1.5) << c.n;
  }
}

TEST(SignalPrepare, FilterWindowAndNormalisation)
{
  std::vector<TargetMzEntry> none;
  Signal signal(RefineParams{});
  ProcOpts options;
  options.setFilteringPeakMZRange(305.0, 310.0);
  signal.prepare(*preparedSpectrum(3000, false), options, 0.0, none, {});
  ASSERT_EQ(signal.ranges().size(), 1u);
  const auto range = signal.ranges()[0];
  EXPECT_NEAR(signal.mzAt(range.first), 305.0, 0.011);
  EXPECT_NEAR(signal.mzAt(range.second), 310.0, 0.011);
  EXPECT_EQ(signal.full()[range.first - 1], 0.0);
  EXPECT_EQ(signal.full()[range.second + 1], 0.0);
  // Inside: the intensities (no baseline correction by default) in noise units.
  EXPECT_NEAR(signal.full()[range.first + 10] * signal.sd(), 10.0, 5.0);

  for (double minimum : {400.0, 1000.0}) {
    ProcOpts high;
    high.setFilteringPeakMZRange(minimum, 2000.0);
    PAL::RecordingEventHandler recorder;
    signal.prepare(*preparedSpectrum(3000, false), high, 0.0, none, recorder.socket());
    EXPECT_EQ(signal.numPts(), 0u);
    EXPECT_EQ(countLogs(recorder, 0x4C030036), 1u);
  }
  ProcOpts low;
  low.setFilteringPeakMZRange(50.0, 200.0);
  PAL::RecordingEventHandler recorder;
  signal.prepare(*preparedSpectrum(3000, false), low, 0.0, none, recorder.socket());
  EXPECT_EQ(signal.numPts(), 0u);
  EXPECT_EQ(countLogs(recorder, 0x4C030037), 1u);
}

TEST(SignalPrepare, TargetRanges)
{
  Signal signal(RefineParams{});
  ProcOpts options;
  options.setPeakWidthRange(0.01, 0.05, 0.1);
  options.setFilteringPeakMZRange(50.0, 325.0);
  PAL::SmartPtr<Spectrum> s = preparedSpectrum(3000, false, 300.0, options);  // m/z 300 to 330

  // Two close targets share one range; a third one far away has its own; one beyond the
  // filter window is dropped.
  Peak dummy;
  std::vector<TargetMzEntry> targets{{305.0, &dummy}, {305.6, &dummy}, {320.0, &dummy}, {900.0, &dummy}};
  PAL::RecordingEventHandler recorder;
  signal.prepare(*s, options, 0.2, targets, recorder.socket());
  EXPECT_EQ(signal.ranges().size(), 2u);
  EXPECT_EQ(signal.targets().size(), 3u);
  EXPECT_EQ(signal.mzTolerance(), 0.2);
  for (const TargetMzEntry& t : targets) EXPECT_EQ(t.peak, nullptr);
  EXPECT_EQ(countLogs(recorder, 0x4C03005A), 1u);
  EXPECT_LT(signal.mzAt(signal.ranges()[0].first), 304.3);
  EXPECT_GT(signal.mzAt(signal.ranges()[0].second), 306.3);
  EXPECT_EQ(signal.full()[0], 0.0);

  std::vector<TargetMzEntry> outside{{900.0, nullptr}};
  PAL::RecordingEventHandler none;
  signal.prepare(*s, options, 0.2, outside, none.socket());
  EXPECT_EQ(signal.numPts(), 0u);
  EXPECT_EQ(countLogs(none, 0x4C03005C), 1u);

  std::vector<TargetMzEntry> unordered{{310.0, nullptr}, {305.0, nullptr}};
  EXPECT_EQ(assertText([&] { signal.prepare(*s, options, 0.2, unordered, {}); }),
            L"Target m/z values out of order or dups");
  std::vector<TargetMzEntry> zero{{0.0, nullptr}};
  EXPECT_EQ(assertText([&] { signal.prepare(*s, options, 0.2, zero, {}); }), L"Unknown target m/z");
}
