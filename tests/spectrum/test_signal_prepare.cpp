// Loading spectra into the signal: point checks, the axis model choice, the extension,
// baseline window, noise, filter window, target ranges and normalisation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "eng/signal.h"
#include "pal/app_error.h"
#include "pal/code_cvt.h"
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

TEST(SignalPrepare, ExtensionHoldsNothingAboveTheLastBaseline)
{
  // Past the last point the signal continues the last intensity only where that is 0 or lies
  // within three noise levels of its baseline (as it always did); a spectrum cut inside a peak
  // or ending high above its noise gets its baseline there instead, never a plateau.
  struct Case {
    const char* name;
    double last;    // intensity of the last point
    bool baseline;  // baseline correction
    bool kept;      // whether the extension continues the last intensity
  };
  const Case cases[] = {{"cut inside a peak", 5000.0, false, false},
                        {"ends high above its noise", 60.0, false, false},
                        {"ends in its noise", 12.0, false, true},
                        {"ends at 0", 0.0, false, true},
                        {"cut inside a peak, baseline", 5000.0, true, true},
                        {"ends at 0, baseline", 0.0, true, true}};
  for (const Case& c : cases) {
    SpectrumPoints points = preparedSpectrum(400, false)->points();
    points.back().intensity = c.last;
    ProcOpts options;
    options.setBaselineCorrection(c.baseline);
    PAL::SmartPtr<Spectrum> spectrum = makeSpectrum(3, 0, 0.0, points, options);
    spectrum->prepare({});
    std::vector<TargetMzEntry> none;
    Signal signal(RefineParams{});
    signal.prepare(*spectrum, options, 0.0, none, {});
    ASSERT_GT(signal.numPts(), signal.origNumPts()) << c.name;
    const double lastBaseline = signal.nmean()[signal.origNumPts() - 1];
    // With a baseline subtracted the extension holds 0: the baseline's end is that of its whole
    // window nearest to the end, and what it leaves of the last point is not repeated.
    const double expected = c.kept && !c.baseline ? (c.last - lastBaseline) / signal.sd() : 0.0;
    for (uint32_t i = signal.origNumPts(); i < signal.numPts(); ++i) {
      ASSERT_EQ(signal.full()[i], expected) << c.name << " at " << i;
      ASSERT_EQ(signal.nmean()[i], lastBaseline) << c.name << " at " << i;
    }
    // Half a point (0.005) beyond the first and the last.
    EXPECT_NEAR(signal.measuredLastMz(), points.back().mz + 0.005, 1e-6) << c.name;
    EXPECT_NEAR(signal.measuredFirstMz(), points.front().mz - 0.005, 1e-6) << c.name;
  }
}

TEST(SignalPrepare, LengthFollowsThePointCount)
{
  // However fine the axis, the prepared signal holds at most 2n + 4096 points; a spectrum on
  // an ordinary grid still reaches one whole envelope past its last point.
  struct Case {
    int n;
    double step;
    bool bounded;  // whether the bound, not the envelope, ends the extension
  };
  const Case cases[] = {{1000, 1e-9, true}, {5000, 3e-5, true}, {20, 1e-6, true}, {2000, 0.1, false},
                        {300, 0.01, false}};
  for (const Case& c : cases) {
    SpectrumPoints points;
    for (int i = 0; i < c.n; ++i) points.push_back({500.0 + c.step * i, 10.0 + (i * 7) % 11});
    PAL::SmartPtr<Spectrum> spectrum = makeSpectrum(3, 0, 0.0, points);
    spectrum->prepare({});
    std::vector<TargetMzEntry> none;
    Signal signal(RefineParams{});
    signal.prepare(*spectrum, ProcOpts(), 0.0, none, {});
    const std::string name = std::to_string(c.n) + " points " + std::to_string(c.step) + " apart";
    EXPECT_LE(signal.numPts(), 2u * c.n + 4096u) << name;
    EXPECT_EQ(signal.full().size(), signal.numPts()) << name;
    if (c.bounded) {
      EXPECT_EQ(signal.numPts(), 2u * c.n + 4096u) << name;
    } else {
      // One singly charged envelope of the widest peak past the last point.
      EXPECT_GT(signal.lastMz(), points.back().mz + 1.0) << name;
    }
  }
}

TEST(SignalPrepare, FivePointsAreAccepted)
{
  // Five points are enough: a degree-4 axis fitted to them cannot be carried over the
  // extension, and the straight line fitted to the same points serves instead.
  struct Case {
    const char* name;
    double first;
    double step;
  };
  const Case cases[] = {{"0.01 apart at 500", 500.0, 0.01}, {"0.01 apart at 100.003", 100.003, 0.01},
                        {"0.1 apart at 1500", 1500.0, 0.1}, {"1e-4 apart at 250", 250.0, 1e-4}};
  for (const Case& c : cases) {
    SpectrumPoints points;
    for (int i = 0; i < 5; ++i) points.push_back({c.first + c.step * i, 10.0 + i * i});
    PAL::SmartPtr<Spectrum> spectrum = makeSpectrum(3, 0, 0.0, points);
    spectrum->prepare({});
    std::vector<TargetMzEntry> none;
    Signal signal(RefineParams{});
    EXPECT_EQ(appErrorCode([&] { signal.prepare(*spectrum, ProcOpts(), 0.0, none, {}); }), 0) << c.name;
    EXPECT_EQ(signal.origNumPts(), 5u) << c.name;
    ASSERT_GT(signal.numPts(), 5u) << c.name;
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(signal.mzAt(i), points[i].mz, 1e-6) << c.name;
    for (uint32_t i = 1; i < signal.numPts(); ++i) {
      ASSERT_GT(signal.mzAt(i), signal.mzAt(i - 1.0)) << c.name << " at " << i;
    }
  }
}

TEST(SignalPrepare, IntensitiesFarFromOneAreScaledOrRefused)
{
  // Intensities beyond the squares a double holds are fitted scaled: the signal in noise units
  // is the same, the noise level and the baseline scale with them. Values that are not finite,
  // or a spike the noise level cannot measure, are refused with the engine's own error.
  SpectrumPoints base = preparedSpectrum(3000, false)->points();
  ProcOpts options;
  options.setBaselineCorrection(true);
  std::vector<TargetMzEntry> none;
  PAL::SmartPtr<Spectrum> unscaled = makeSpectrum(3, 0, 0.0, base, options);
  unscaled->prepare({});
  Signal reference(RefineParams{});
  reference.prepare(*unscaled, options, 0.0, none, {});
  for (double factor : {0x1p700, 0x1p-700}) {
    SpectrumPoints scaled = base;
    for (SpectrumPoint& p : scaled) p.intensity *= factor;
    PAL::SmartPtr<Spectrum> spectrum = makeSpectrum(3, 0, 0.0, scaled, options);
    spectrum->prepare({});
    Signal signal(RefineParams{});
    signal.prepare(*spectrum, options, 0.0, none, {});
    ASSERT_EQ(signal.numPts(), reference.numPts());
    EXPECT_EQ(signal.full(), reference.full()) << factor;
    EXPECT_EQ(signal.sd(), reference.sd() * factor) << factor;
    EXPECT_EQ(signal.nmean().back(), reference.nmean().back() * factor) << factor;
  }
  struct Refused {
    const char* name;
    double spike;
    double rest;
  };
  const Refused refused[] = {{"infinite", HUGE_VAL, 1.0}, {"not a number", NAN, 1.0},
                             {"1e100 among 1e-100", 1e100, 1e-100}};
  for (const Refused& c : refused) {
    SpectrumPoints points;
    for (int i = 0; i < 400; ++i) points.push_back({400.0 + 0.1 * i, i == 200 ? c.spike : c.rest * (1 + i % 3)});
    PAL::SmartPtr<Spectrum> spectrum = makeSpectrum(3, 0, 0.0, points, options);
    spectrum->prepare({});
    Signal signal(RefineParams{});
    EXPECT_EQ(appErrorCode([&] { signal.prepare(*spectrum, options, 0.0, none, {}); }), Signal::kIntensityHresult)
        << c.name;
  }
}

TEST(SignalPrepare, AnAxisOfExtremeMzNamesANumber)
{
  // One m/z of 1e308 (or 1e200, 1e40) at the end of a text spectrum: the powers of the axis fit
  // leave the finite range and its deviation is no number. The refusal (0x80040827 / 0xC8020027)
  // names the largest m/z then, never nan or inf.
  std::vector<TargetMzEntry> none;
  const ProcOpts options;
  for (const double extreme : {1e308, 1e200, 1e40}) {
    SpectrumPoints points;
    for (int i = 0; i < 40; ++i) points.push_back({400.0 + 0.1 * i, 10.0 + i % 5});
    points.push_back({extreme, 12.0});
    PAL::SmartPtr<Spectrum> spectrum = makeSpectrum(3, 0, 0.0, points, options);
    spectrum->prepare({});
    Signal signal(RefineParams{});
    std::wstring argument = L"(no failure)";
    uint32_t code = 0;
    try {
      signal.prepare(*spectrum, options, 0.0, none, {});
    } catch (const PAL::AppError& e) {
      code = static_cast<uint32_t>(e.hresult());
      argument = e.message().arguments().at(0);
    }
    EXPECT_EQ(code, 0x80040827u) << extreme;
    EXPECT_EQ(argument.find(L"nan"), std::wstring::npos) << extreme << " " << PAL::toUtf8(argument);
    EXPECT_EQ(argument.find(L"inf"), std::wstring::npos) << extreme << " " << PAL::toUtf8(argument);
    EXPECT_TRUE(std::isfinite(std::stod(argument))) << PAL::toUtf8(argument);
  }
}

namespace {

// Centroids from 200 to about 1,200 (a few close together, as isotopes), every intensity its own.
SpectrumPoints centroids()
{
  SpectrumPoints points;
  for (int k = 0; k < 40; ++k) {
    const double mz = 200.0 + 25.0 * k + 0.123 * (k % 7);
    points.push_back({mz, 1000.0 + 37.0 * k});
    points.push_back({mz + 0.5017, 600.0 + 11.0 * k});
  }
  return points;
}

}  // namespace

// One signal prepared in turn from an uncentroiding grid (a straight axis), a profile whose m/z
// lie on a square-root axis and the grid again: each time the m/z of every point, the extension
// included, are those the axis gives.
TEST(SignalPrepare, PointMzFollowsEachAxisInTurn)
{
  ProcOpts options;
  options.setUncentroidingPointsPerDa(ms1(), 100);
  options.setUncentroidingHalfWidth(ms1(), 0.02);
  PAL::SmartPtr<Spectrum> grid = makeSpectrum(0, -1, 0.0, centroids(), options);
  grid->prepare({});
  SpectrumPoints rootPoints;
  for (int k = 0; k < 3000; ++k) {
    const double root = 20.0 + 0.002 * k;
    rootPoints.push_back({root * root, 50.0 + 400.0 * std::exp(-0.5 * std::pow((k % 300 - 150) / 4.0, 2.0))});
  }
  PAL::SmartPtr<Spectrum> tof = makeSpectrum(2, 0, 0.0, rootPoints, options);
  tof->prepare({});
  struct Case {
    const char* name;
    const Spectrum* spectrum;
    bool sqrtAxis;
  };
  const Case cases[] = {{"grid", grid.get(), false}, {"square-root axis", tof.get(), true}, {"grid again", grid.get(), false}};
  std::vector<TargetMzEntry> none;
  Signal signal(RefineParams{});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    signal.prepare(*c.spectrum, options, 0.0, none, {});
    ASSERT_EQ(signal.sqrtAxis(), c.sqrtAxis);
    ASSERT_GT(signal.numPts(), signal.origNumPts());
    const double* mz = signal.pointMz();
    for (uint32_t i = 0; i < signal.numPts(); ++i) ASSERT_EQ(mz[i], signal.mzAt(static_cast<double>(i))) << i;
    const SpectrumPoints& points = c.spectrum->points();
    for (std::size_t i = 0; i < points.size(); i += 37) ASSERT_NEAR(mz[i], points[i].mz, 1e-6) << i;
  }
}

// The grid that uncentroiding builds is start + k x step: the signal takes that axis as it is,
// and it gives the m/z of the grid points to 1e-9; a degree-4 axis fitted to the same points
// strays from them by a few 1e-8 (its power sums over 10^5 points lose that much).
TEST(SignalPrepare, UncentroidedGridKeepsItsOwnAxis)
{
  struct Case {
    uint32_t perDa;
    double halfWidth;
  };
  for (const Case& c : {Case{100, 0.02}, Case{10, 0.2}}) {
    SCOPED_TRACE(c.perDa);
    ProcOpts options;
    options.setUncentroidingPointsPerDa(ms1(), c.perDa);
    options.setUncentroidingHalfWidth(ms1(), c.halfWidth);
    PAL::SmartPtr<Spectrum> made = makeSpectrum(0, -1, 0.0, centroids(), options);
    made->prepare({});
    double origin = 0.0;
    double step = 0.0;
    ASSERT_TRUE(made->knownGrid(origin, step));
    EXPECT_EQ(step, 1.0 / c.perDa);
    const SpectrumPoints& grid = made->points();
    EXPECT_EQ(origin, grid.front().mz);

    std::vector<TargetMzEntry> none;
    Signal known(RefineParams{});
    known.prepare(*made, options, 0.0, none, {});
    EXPECT_FALSE(known.sqrtAxis());
    EXPECT_EQ(known.axisCoeffs(), (std::vector<double>{origin, step, 0.0, 0.0, 0.0}));
    ASSERT_EQ(known.origNumPts(), grid.size());

    // The same points delivered as a profile: not a grid of the spectrum's own, its axis fitted.
    PAL::SmartPtr<Spectrum> delivered = makeSpectrum(2, 0, 0.0, grid, options);
    delivered->prepare({});
    EXPECT_FALSE(delivered->knownGrid(origin, step));
    Signal fitted(RefineParams{});
    fitted.prepare(*delivered, options, 0.0, none, {});
    EXPECT_FALSE(fitted.sqrtAxis());
    ASSERT_EQ(fitted.numPts(), known.numPts());
    for (std::size_t i = 0; i < grid.size(); i += 97) {
      EXPECT_NEAR(known.mzAt(static_cast<double>(i)), grid[i].mz, 1e-9) << i;
      EXPECT_NEAR(fitted.mzAt(static_cast<double>(i)), grid[i].mz, 5e-8) << i;
    }
    EXPECT_NEAR(known.lastMz(), fitted.lastMz(), 5e-8);
    EXPECT_EQ(known.sd(), fitted.sd());
    EXPECT_TRUE(known.full() == fitted.full());
  }
}

// Only a grid built whole knows its axis: one built in pieces (centroids too far apart for one
// grid) or put on a grid by regridding is fitted as before.
TEST(SignalPrepare, GridsBuiltInPiecesOrRegriddedFitTheirAxis)
{
  ProcOpts options;
  options.setUncentroidingPointsPerDa(ms1(), 100);
  options.setUncentroidingHalfWidth(ms1(), 0.02);
  PAL::SmartPtr<Spectrum> pieces = makeSpectrum(0, -1, 0.0, {{150.0, 100.0}, {151.0, 50.0}, {9500.0, 80.0}}, options);
  pieces->prepare({});
  double origin = 0.0;
  double step = 0.0;
  EXPECT_EQ(pieces->gridState(), 1);
  EXPECT_FALSE(pieces->knownGrid(origin, step));

  SpectrumPoints profile;
  for (int i = 0; i < 400; ++i) profile.push_back({400.0 + 0.013 * i, 5.0 + (i % 50 == 25 ? 300.0 : i % 3)});
  PAL::SmartPtr<Spectrum> regridded = makeSpectrum(2, 1, 0.0, profile, options);
  regridded->prepareOnGrid({}, 0.01);
  EXPECT_FALSE(regridded->knownGrid(origin, step));
  std::vector<TargetMzEntry> none;
  Signal signal(RefineParams{});
  signal.prepare(*regridded, options, 0.0, none, {});
  EXPECT_NE(signal.axisCoeffs()[2], 0.0);
}

// A signal prepared again for another spectrum holds what a fresh one would: nothing of the
// larger spectrum before it stays behind.
TEST(SignalPrepare, ReusedSignalEqualsAFreshOne)
{
  std::vector<TargetMzEntry> none;
  Signal reused(RefineParams{});
  reused.prepare(*preparedSpectrum(6000, false, 250.0), ProcOpts(), 0.0, none, {});
  const PAL::SmartPtr<Spectrum> second = preparedSpectrum(1500, true, 500.0);
  reused.prepare(*second, ProcOpts(), 0.0, none, {});
  Signal fresh(RefineParams{});
  fresh.prepare(*second, ProcOpts(), 0.0, none, {});
  EXPECT_EQ(reused.numPts(), fresh.numPts());
  EXPECT_EQ(reused.axisCoeffs(), fresh.axisCoeffs());
  EXPECT_EQ(reused.sd(), fresh.sd());
  EXPECT_TRUE(reused.full() == fresh.full());
  EXPECT_TRUE(reused.nmean() == fresh.nmean());
}

// Points out of order and intensities that are no number are refused with the error of the
// first of them, wherever the other lies.
TEST(SignalPrepare, TheFirstBadPointNamesTheError)
{
  struct Case {
    const char* name;
    std::size_t descendingAt;
    std::size_t notANumberAt;
    int32_t error;
  };
  const Case cases[] = {
      {"out of order first", 3, 7, int32_t(0x8004082D)},
      {"no number first", 7, 3, Signal::kIntensityHresult},
      {"no number at the first point", 5, 0, Signal::kIntensityHresult},
      {"only out of order", 40, 1000, int32_t(0x8004082D)},
      {"only no number", 1000, 40, Signal::kIntensityHresult},
  };
  std::vector<TargetMzEntry> none;
  Signal signal(RefineParams{});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpectrumPoints points;
    for (int i = 0; i < 60; ++i) points.push_back({100.0 + 0.1 * i, 1.0 + i % 7});
    if (c.descendingAt < points.size()) points[c.descendingAt].mz = points[c.descendingAt - 1].mz - 0.05;
    if (c.notANumberAt < points.size()) points[c.notANumberAt].intensity = std::nan("");
    PAL::SmartPtr<Spectrum> s = makeSpectrum(2, 0, 0, points);
    s->prepare({});
    EXPECT_EQ(appErrorCode([&] { signal.prepare(*s, ProcOpts(), 0.0, none, {}); }), c.error);
  }
}

// Spectra summed after one of them was put on its uncentroiding grid (centroids or profiles
// within its range, beside it or below it, three times over, or the grid summed into an empty
// spectrum): the axis the signal takes gives the m/z of every point of the sum, and a grid the
// spectrum still reports as its own is start + k x step.
TEST(SignalPrepare, SummedGridsTakeTheAxisOfTheirPoints)
{
  ProcOpts options;
  options.setUncentroidingPointsPerDa(ms1(), 100);
  options.setUncentroidingHalfWidth(ms1(), 0.02);
  const auto shifted = [](double from, double to, double offset) {
    SpectrumPoints points;
    for (const SpectrumPoint& p : centroids()) {
      if (p.mz >= from && p.mz <= to) points.push_back({p.mz + offset, p.intensity});
    }
    return points;
  };
  const auto profile = [](double first, double spacing) {
    SpectrumPoints points;
    for (int i = 0; i < 3000; ++i) points.push_back({first + spacing * i, 10.0 + (i % 100 == 50 ? 500.0 : 0.0)});
    return points;
  };
  struct Case {
    const char* name;
    int32_t format;
    double stepping;
    SpectrumPoints points;
  };
  const Case cases[] = {
      {"centroids within", 0, 0.0, shifted(300.0, 900.0, 0.004)},
      {"centroids beyond both ends", 0, 0.0, shifted(150.0, 1300.0, -60.0)},
      {"centroids below", 0, 0.0, shifted(200.0, 300.0, -90.0)},
      {"profile off the grid", 1, 0.01, profile(500.005, 0.01)},
      {"profile of its own spacing", 2, 0.0, profile(500.0, 0.0137)},
      {"nothing", 0, 0.0, {}},
  };
  std::vector<TargetMzEntry> none;
  Signal signal(RefineParams{});
  const auto axisFollowsPoints = [&](const Spectrum& s) {
    double origin = 0.0;
    double step = 0.0;
    const SpectrumPoints& points = s.points();
    if (s.knownGrid(origin, step)) {
      for (std::size_t k = 0; k < points.size(); ++k) {
        ASSERT_EQ(points[k].mz, origin + static_cast<double>(k) * step) << k;
      }
    }
    signal.prepare(s, options, 0.0, none, {});
    ASSERT_EQ(signal.origNumPts(), points.size());
    for (std::size_t k = 0; k < points.size(); ++k) {
      ASSERT_NEAR(signal.mzAt(static_cast<double>(k)), points[k].mz, 1e-7) << k;
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PAL::SmartPtr<Spectrum> sum = makeSpectrum(0, -1, 0.0, centroids(), options);
    sum->prepare({});
    for (int round = 0; round < 3; ++round) {
      sum->merge(makeSpectrum(c.format, c.format == 0 ? -1 : 0, c.stepping, c.points, options), {});
      sum->prepare({});
      axisFollowsPoints(*sum);
    }
  }
  SCOPED_TRACE("a grid summed into nothing");
  PAL::SmartPtr<Spectrum> empty = makeSpectrum(0, -1, 0.0, {}, options);
  PAL::SmartPtr<Spectrum> grid = makeSpectrum(0, -1, 0.0, centroids(), options);
  grid->prepare({});
  empty->merge(grid, {});
  empty->prepare({});
  axisFollowsPoints(*empty);
}
