// Peak picking on synthetic profile spectra: positions, charges and order of the picked
// peaks, polarity, the minimum peak count, the iteration limit, retained fit data, the
// scoring primitives and width-outlier rejection; cross-checked with OpenMS where present.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include <pthread.h>
#include <time.h>
#include <vector>

#include "eng/cancel_flag.h"
#include "eng/feature_flags.h"
#include "eng/peak_picker.h"
#include "eng/proc_opts.h"
#include "eng/spectrum.h"
#include "eng/task_cancelled_exception.h"
#include "pal/app_error.h"
#include "pal/assert_failure.h"
#include "pal/code_cvt.h"
#include "pal/log_event.h"
#include "pal/recording_event_handler.h"
#include "cost_growth.h"
#include "limited_child.h"
#include "profile_mzml.h"
#include "synthetic_profile.h"
#include "test_folder.h"

extern char** environ;

namespace {

using PAL::SmartPtr;
using raxoeng::CancelFlag;
using raxoeng::FeatureFlags;
using raxoeng::PeakColln;
using raxoeng::PeakPicker;
using raxoeng::ProcOpts;
using raxoeng::Spectrum;
using peaks_test::Envelope;

const std::vector<Envelope> kTwoEnvelopes = {{500.25, 1, 20000.0, 0.3}, {800.40, 2, 16000.0, 0.3}};

raxoeng::SpectrumPoints twoEnvelopeProfile()
{
  return peaks_test::syntheticProfile(300.0, 1200.0, 10.0, kTwoEnvelopes, 20.0, 2.0, 7);
}

ProcOpts msOptions(int16_t maxCharge = 2)
{
  ProcOpts options;
  options.setMaxPeakCharge(raxoeng::optionScanType(1), maxCharge);
  // The synthetic spectra sit on a constant baseline of 20.
  options.setBaselineCorrection(true);
  return options;
}

SmartPtr<Spectrum> preparedSpectrum(const raxoeng::SpectrumPoints& points, const ProcOpts& options,
                                    int32_t polarity = 0)
{
  SmartPtr<raxoeng::DsSpectrum> record(new raxoeng::DsSpectrum());
  record->formatCode = 1;
  record->profileState = 0;
  record->stepValue = 0.1;
  *record->points = points;
  SmartPtr<Spectrum> spectrum(new Spectrum(record, raxoeng::ScanType(0, 1, polarity), 0.0,
                                           raxoeng::kUnknownCharge, options, raxoeng::EventSocketPtr()));
  spectrum->prepare(raxoeng::EventSocketPtr());
  return spectrum;
}

SmartPtr<PeakColln> detect(PeakPicker& picker, const Spectrum& spectrum, bool retain = false,
                           const raxoeng::EventSocketPtr& log = raxoeng::EventSocketPtr())
{
  CancelFlag cancel;
  return picker.detectPeaks(spectrum, FeatureFlags(retain), cancel, log, raxoeng::ProgressPtr());
}

std::wstring assertText(const std::function<void()>& f)
{
  try {
    f();
  } catch (const PAL::AssertFailure& e) {
    return e.message();
  }
  return L"(none)";
}

// Runs a program with its arguments (no shell), its output discarded; its exit code, or -1.
int runProgram(const std::vector<std::string>& args)
{
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool onPath(const std::string& program)
{
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string candidate = dirs.substr(start, end - start) + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

TEST(PeakPicker, FindsBothEnvelopesWithTheirChargesInAscendingOrder)
{
  struct Case {
    int32_t polarity;
    int16_t sign;
  };
  for (const Case c : {Case{0, 1}, Case{1, -1}}) {
    const ProcOpts options = msOptions();
    SmartPtr<Spectrum> spectrum = preparedSpectrum(twoEnvelopeProfile(), options, c.polarity);
    PeakPicker picker;
    SmartPtr<PeakColln> peaks = detect(picker, *spectrum);
    ASSERT_EQ(peaks->size(), 2u) << "polarity " << c.polarity;
    const raxoeng::Peak& first = peaks->peaks()[0];
    const raxoeng::Peak& second = peaks->peaks()[1];
    EXPECT_NEAR(first.mz, 500.25, 0.01);
    EXPECT_EQ(first.charge, c.sign * 1);
    EXPECT_NEAR(second.mz, 800.40, 0.01);
    EXPECT_EQ(second.charge, c.sign * 2);
    for (const raxoeng::Peak& p : peaks->peaks()) {
      EXPECT_EQ(p.selector, 0);
      EXPECT_GE(p.rho, 0.7);
      EXPECT_GE(p.snRatio, 10.0);
      EXPECT_NEAR(p.width(), 0.3, 0.05);
      EXPECT_FALSE(p.rejected);
    }
    // The area is the envelope's summed intensity.
    EXPECT_NEAR(first.area, 20000.0, 1000.0);
    EXPECT_NEAR(second.area, 16000.0, 800.0);
    EXPECT_FALSE(peaks->hasFitData());
  }
}

// The default charge limit of MS scans is 1: the doubly charged envelope at 800.40 (isotopes
// 0.5 apart) is then fitted as one wider singly charged peak, and only raising the limit
// gives it charge 2 at its monoisotopic m/z.
TEST(PeakPicker, DefaultChargeLimitFitsTheDoublyChargedEnvelopeAsSinglyCharged)
{
  EXPECT_EQ(ProcOpts().maxPeakCharge(raxoeng::optionScanType(1)), 1);
  struct Case {
    bool defaultLimit;
    int16_t chargeAt800;
    double mzTolerance;
  };
  for (const Case c : {Case{true, 1, 0.5}, Case{false, 2, 0.02}}) {
    ProcOpts options = c.defaultLimit ? ProcOpts() : msOptions(2);
    options.setBaselineCorrection(true);
    SmartPtr<Spectrum> spectrum = preparedSpectrum(twoEnvelopeProfile(), options);
    PeakPicker picker;
    SmartPtr<PeakColln> peaks = detect(picker, *spectrum);
    const raxoeng::Peak* at800 = nullptr;
    for (const raxoeng::Peak& p : peaks->peaks()) {
      if (c.defaultLimit) {
        EXPECT_EQ(p.charge, 1) << p.mz;
      }
      if (std::fabs(p.mz - 800.40) < c.mzTolerance) at800 = &p;
    }
    ASSERT_NE(at800, nullptr) << c.defaultLimit;
    EXPECT_EQ(at800->charge, c.chargeAt800);
  }
}

namespace {

// The arguments of every candidate event (0x4C030026: rank, m/z, charge, rho, S/N, FWHM).
std::vector<std::vector<std::wstring>> candidateEvents(const PAL::RecordingEventHandler& recorder)
{
  std::vector<std::vector<std::wstring>> out;
  for (const auto& event : recorder.events()) {
    if (event->kind() != PAL::Event::kLog) continue;
    const auto* log = static_cast<const PAL::LogEvent*>(event.get());
    if (log->message().id() == 0x4C030026) out.push_back(log->message().arguments());
  }
  return out;
}

std::vector<std::wstring> logArguments(const PAL::RecordingEventHandler& recorder, uint32_t id)
{
  std::vector<std::wstring> out;
  for (const auto& event : recorder.events()) {
    if (event->kind() != PAL::Event::kLog) continue;
    const auto* log = static_cast<const PAL::LogEvent*>(event.get());
    if (log->message().id() != id) continue;
    for (const std::wstring& a : log->message().arguments()) out.push_back(a);
  }
  return out;
}

}  // namespace

// The search ends once the last 20 candidates' S/N ratios sum below 20 x the minimum S/N.
// On noise alone the candidates' S/N ratios are a few units each: their sum over the first
// 20 lies below 20 x 10, so with the minimum of 10 the search ends after exactly 20
// candidates; with a minimum of 0.1 no 20 of them sum below 2 and the search runs to the
// iteration limit (30). The test checks these sums on the logged ratios.
TEST(PeakPicker, SearchEndsAfterTwentyCandidatesBelowTheMinimumSignalToNoise)
{
  struct Case {
    double minSn;
    std::size_t candidates;
    bool byTheRule;  // else by the iteration limit
  };
  for (const Case c : {Case{10.0, 20, true}, Case{0.1, 30, false}}) {
    ProcOpts options = msOptions(1);
    options.setFilteringMinSNRatio(c.minSn);
    options.setMaxIterations(30);
    const raxoeng::SpectrumPoints noise = peaks_test::syntheticProfile(300.0, 500.0, 10.0, {}, 20.0, 2.0, 11);
    SmartPtr<Spectrum> spectrum = preparedSpectrum(noise, options);
    PAL::RecordingEventHandler recorder;
    PeakPicker picker;
    detect(picker, *spectrum, false, recorder.socket());
    const auto events = candidateEvents(recorder);
    ASSERT_EQ(events.size(), c.candidates) << c.minSn;
    std::vector<double> ratios;
    for (const auto& args : events) {
      ASSERT_EQ(args.size(), 6u);
      ratios.push_back(std::stod(args[4]));
    }
    for (std::size_t end = 20; end <= ratios.size(); ++end) {
      double sum = 0.0;
      for (std::size_t i = end - 20; i < end; ++i) sum += ratios[i];
      const bool below = sum < 20.0 * c.minSn;
      EXPECT_EQ(below, c.byTheRule && end == c.candidates) << "candidates " << end - 19 << " to " << end << " sum " << sum;
    }
  }
}

// Two peaks within the tolerance of one target. The narrow one (FWHM 0.3, total 10000) has
// the larger matched-filter score and is found first; the wide one (FWHM 1.2, total 20000)
// comes second with the larger S/N and takes the target over. By hand: the score of a
// Gaussian of total A and width s under a template of width e is about A / sqrt(e^2 + s^2),
// 10000 / sqrt(0.127^2 + 0.127^2) = 55700 against 20000 / sqrt(0.127^2 + 0.510^2) = 38100
// (sigmas of FWHM 0.3 and 1.2); the S/N is proportional to the total, 1 : 2.
TEST(PeakPicker, TargetTakesTheLaterPeakOfHigherSignalToNoise)
{
  ProcOpts options = msOptions(1);
  options.setPeakWidthRange(0.1, 0.3, 1.5);
  const raxoeng::SpectrumPoints points = peaks_test::syntheticProfile(
      480.0, 530.0, 10.0, {{500.0, 1, 10000.0, 0.3}, {504.0, 1, 20000.0, 1.2}}, 20.0, 2.0, 5);
  SmartPtr<Spectrum> spectrum = preparedSpectrum(points, options);
  PAL::RecordingEventHandler recorder;
  PeakPicker picker;
  CancelFlag cancel;
  std::vector<raxoeng::TargetMzEntry> targets = {{502.0, nullptr}, {520.0, nullptr}};
  SmartPtr<PeakColln> peaks = picker.findTargetPeaks(*spectrum, options, FeatureFlags(false), 2.5, targets, cancel,
                                                     recorder.socket(), raxoeng::ProgressPtr());
  const auto events = candidateEvents(recorder);
  ASSERT_GE(events.size(), 2u);
  EXPECT_NEAR(std::stod(events[0][1]), 500.0, 0.02);
  EXPECT_NEAR(std::stod(events[1][1]), 504.0, 0.05);
  EXPECT_EQ(logArguments(recorder, 0x4C03005F), (std::vector<std::wstring>{L"502"}));
  EXPECT_EQ(logArguments(recorder, 0x4C030060), (std::vector<std::wstring>{L"502"}));
  ASSERT_NE(targets[0].peak, nullptr);
  EXPECT_NEAR(targets[0].peak->mz, 504.0, 0.05);
  EXPECT_EQ(targets[0].peak->rank, 2u);
  EXPECT_EQ(targets[1].peak, nullptr);
}

// Six targets on six envelopes; five have FWHM 0.3 and the one at 900 has FWHM 1.0. By hand:
// sorted by m/z the three slope pairs (400, 700), (500, 800), (600, 900) give slopes 0, 0 and
// (0.425 - 0.127) / 300, median 0; the intercept is the median width (sigma 0.127) and the
// spread the median distance from it, a few thousandths at most; the peak at 900 lies 0.30
// from the line, far beyond three spreads, and is removed. Its target loses its link, the
// others keep theirs.
TEST(PeakPicker, WidthOutlierRemovalDropsOnlyItsTargetsLink)
{
  ProcOpts options = msOptions(1);
  options.setPeakWidthRange(0.1, 0.3, 1.5);
  options.setRejectWidthOutliers(true);
  std::vector<Envelope> envelopes;
  for (double mz : {400.0, 500.0, 600.0, 700.0, 800.0}) envelopes.push_back({mz, 1, 20000.0, 0.3});
  envelopes.push_back({900.0, 1, 20000.0, 1.0});
  const raxoeng::SpectrumPoints points = peaks_test::syntheticProfile(380.0, 920.0, 10.0, envelopes, 20.0, 2.0, 9);
  SmartPtr<Spectrum> spectrum = preparedSpectrum(points, options);
  PeakPicker picker;
  CancelFlag cancel;
  std::vector<raxoeng::TargetMzEntry> targets;
  for (const Envelope& e : envelopes) targets.push_back({e.mz, nullptr});
  SmartPtr<PeakColln> peaks = picker.findTargetPeaks(*spectrum, options, FeatureFlags(false), 0.2, targets, cancel,
                                                     raxoeng::EventSocketPtr(), raxoeng::ProgressPtr());
  EXPECT_EQ(peaks->size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    ASSERT_NE(targets[i].peak, nullptr) << targets[i].mz;
    EXPECT_NEAR(targets[i].peak->mz, targets[i].mz, 0.02);
  }
  EXPECT_EQ(targets[5].peak, nullptr);
}

// The template refresh. A linear axis 400.05 + 0.1 j over 1000 points gives ten blocks of 100
// points whose templates are made for the m/z of their midpoints 50 + 100 b: 435.05 for block
// 3 and 445.05 for block 4. A peak at point 403 (m/z 440.35) is 4.8 from its block's
// template m/z, more than sqrt(440.35) x 0.1 = 2.1, so the templates around it are made
// again for 440.35. By hand: going left the refresh takes every point x that lies nearer
// 440.35 than its own template m/z, that is x >= (440.35 + 435.05) / 2 = 437.70, points 377
// on (437.75); point 376 (437.65) keeps 435.05. The subtracted peak's range begins only at
// about m/z 440.35 - 1 - 3 sigma (point 388), so points 377 to 387 show the refresh alone.
TEST(PeakPicker, TemplatesAroundAFarCandidateAreMadeAgain)
{
  const uint32_t n = 1000;
  ProcOpts options = msOptions(1);
  options.setPeakWidthRange(0.1, 0.3, 1.5);
  options.setMaxIterations(1);
  const raxoeng::SpectrumPoints points =
      peaks_test::syntheticProfile(400.05, 500.0, 10.0, {{440.35, 1, 1000.0, 0.3}}, 0.0, 0.0, 1);
  ASSERT_EQ(points.size(), n);
  SmartPtr<Spectrum> spectrum = preparedSpectrum(points, options);
  PeakPicker picker;
  picker.setAxis({400.05, 0.1}, false, n);
  picker.full().resize(n);
  for (uint32_t j = 0; j < n; ++j) picker.full()[j] = points[j].intensity;
  CancelFlag cancel;
  PAL::SmartPtr<PeakPicker::SignalPeaks> peaks =
      picker.fitPeaks(*spectrum, options, FeatureFlags(false), cancel, raxoeng::EventSocketPtr(), raxoeng::ProgressPtr());
  ASSERT_EQ(peaks->size(), 1u);
  EXPECT_NEAR((*peaks)[0]->peak.mz, 440.35, 0.01);
  EXPECT_GE((*peaks)[0]->first_idx, 388u);
  const std::vector<double>& templates = picker.templateMz();
  EXPECT_NEAR(templates[376], 435.05, 1e-9);
  for (uint32_t j = 377; j <= 387; ++j) EXPECT_NEAR(templates[j], 440.35, 1e-9) << j;
  EXPECT_NEAR(templates[300], 435.05, 1e-9);
  EXPECT_NEAR(templates[700], 475.05, 1e-9);
}

// The no-model branch at the end of a signal. On a signal that is -100 everywhere every score
// is negative and the least negative lies where the template leaves the signal, at its end;
// the refinement then moves the mass past the last m/z (500.06 > 499.95), where the model has
// no point inside its range. By hand: nothing is subtracted, the candidate's S/N is 0, and the
// points from the last m/z - 2 (497.95, point 979) to the end (499.95, point 999) are cleared,
// point 978 keeps its -100.
TEST(PeakPicker, ACandidateWithoutModelClearsTheEndOfTheSignal)
{
  const uint32_t n = 1000;
  ProcOpts options = msOptions(1);
  options.setMaxIterations(1);
  ASSERT_TRUE(options.refineFlag()) << "the registry turns the refinement off";
  const raxoeng::SpectrumPoints points = peaks_test::syntheticProfile(400.05, 500.0, 10.0, {}, 20.0, 0.0, 1);
  SmartPtr<Spectrum> spectrum = preparedSpectrum(points, options);
  PeakPicker picker;
  picker.setAxis({400.05, 0.1}, false, n);
  picker.full().assign(n, -100.0);
  CancelFlag cancel;
  PAL::RecordingEventHandler recorder;
  PAL::SmartPtr<PeakPicker::SignalPeaks> peaks =
      picker.fitPeaks(*spectrum, options, FeatureFlags(false), cancel, recorder.socket(), raxoeng::ProgressPtr());
  EXPECT_TRUE(peaks->empty());
  EXPECT_EQ(logArguments(recorder, 0x4C030068), (std::vector<std::wstring>{L"497.95", L"499.95"}));
  const auto events = candidateEvents(recorder);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_GT(std::stod(events[0][1]), 499.95);
  EXPECT_EQ(std::stod(events[0][4]), 0.0);
  for (uint32_t j = 979; j < n; ++j) EXPECT_EQ(picker.full()[j], 0.0) << j;
  EXPECT_EQ(picker.full()[978], -100.0);
}

TEST(PeakPicker, FewerPeaksThanMinPeakCountGiveAnEmptyCollection)
{
  ProcOpts options = msOptions();
  options.setMinPeakCount(raxoeng::optionScanType(1), 5);
  SmartPtr<Spectrum> spectrum = preparedSpectrum(twoEnvelopeProfile(), options);
  PAL::RecordingEventHandler recorder;
  PeakPicker picker;
  SmartPtr<PeakColln> peaks = detect(picker, *spectrum, true, recorder.socket());
  EXPECT_TRUE(peaks->empty());
  EXPECT_FALSE(peaks->hasFitData());
  bool logged = false;
  for (const auto& event : recorder.events()) {
    if (event->kind() != PAL::Event::kLog) continue;
    const auto* log = static_cast<const PAL::LogEvent*>(event.get());
    if (log->message().id() != 0x4C030029) continue;
    logged = true;
    EXPECT_EQ(log->level(), 5);
    EXPECT_EQ(log->message().arguments(), (std::vector<std::wstring>{L"2", L"5"}));
  }
  EXPECT_TRUE(logged);
}

TEST(PeakPicker, IterationLimit)
{
  struct Case {
    uint32_t iterations;
    std::size_t most;
  };
  for (const Case c : {Case{1, 1}, Case{2, 2}}) {
    ProcOpts options = msOptions();
    options.setMaxIterations(c.iterations);
    SmartPtr<Spectrum> spectrum = preparedSpectrum(twoEnvelopeProfile(), options);
    PAL::RecordingEventHandler recorder;
    PeakPicker picker;
    SmartPtr<PeakColln> peaks = detect(picker, *spectrum, false, recorder.socket());
    EXPECT_LE(peaks->size(), c.most);
    const std::vector<uint32_t> ids = recorder.logMessageIds();
    EXPECT_EQ(static_cast<std::size_t>(std::count(ids.begin(), ids.end(), 0x4C030026u)), c.iterations);
  }
}

TEST(PeakPicker, RetainedFitDataAddUpToTheSummedTrace)
{
  const ProcOpts options = msOptions();
  SmartPtr<Spectrum> spectrum = preparedSpectrum(twoEnvelopeProfile(), options);
  PeakPicker picker;
  SmartPtr<PeakColln> peaks = detect(picker, *spectrum, true);
  ASSERT_EQ(peaks->size(), 2u);
  SmartPtr<raxoeng::PeakFitData> data = peaks->fitData();
  std::vector<raxoeng::SpectrumPoint> baseline;
  std::vector<raxoeng::SpectrumPoint> summed;
  data->baselineTrace(baseline);
  data->summedTrace(summed);
  ASSERT_EQ(baseline.size(), summed.size());
  ASSERT_GE(baseline.size(), spectrum->points().size());

  std::vector<double> peakSum(summed.size(), 0.0);
  double peakTotal = 0.0;
  for (const raxoeng::Peak& p : peaks->peaks()) {
    std::vector<raxoeng::SpectrumPoint> trace;
    data->peakTrace(p, trace);
    ASSERT_FALSE(trace.empty());
    for (const raxoeng::SpectrumPoint& point : trace) {
      const auto at = std::lower_bound(baseline.begin(), baseline.end(), point.mz,
                                       [](const raxoeng::SpectrumPoint& b, double mz) { return b.mz < mz; });
      ASSERT_NE(at, baseline.end());
      const std::size_t i = static_cast<std::size_t>(at - baseline.begin());
      peakSum[i] += point.intensity - baseline[i].intensity;
      peakTotal += point.intensity - baseline[i].intensity;
    }
    EXPECT_NEAR(p.area, peakTotal, 1e-6 * p.area + 1e-6) << "area is the trace total";
    peakTotal = 0.0;
  }
  for (std::size_t i = 0; i < summed.size(); ++i) {
    EXPECT_NEAR(summed[i].intensity - baseline[i].intensity, peakSum[i], 1e-6) << "point " << i;
  }
  // The fitted curves explain the signal above the baseline around each envelope.
  const raxoeng::SpectrumPoints& points = spectrum->points();
  double residual = 0.0;
  double signal = 0.0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const double above = points[i].intensity - 20.0;
    if (std::fabs(points[i].mz - 501.0) > 3.0 && std::fabs(points[i].mz - 801.0) > 3.0) continue;
    residual += std::fabs(above - peakSum[i]);
    signal += std::fabs(above);
  }
  EXPECT_LT(residual, 0.1 * signal);
}

TEST(PeakPicker, CancelledBeforeTheFirstCandidateEnds)
{
  const ProcOpts options = msOptions();
  SmartPtr<Spectrum> spectrum = preparedSpectrum(twoEnvelopeProfile(), options);
  PeakPicker picker;
  CancelFlag cancel;
  cancel.set();
  EXPECT_THROW(picker.detectPeaks(*spectrum, FeatureFlags(false), cancel, raxoeng::EventSocketPtr(),
                                  raxoeng::ProgressPtr()),
               raxoeng::TaskCancelledException);
}

TEST(PeakPicker, TargetsLinkToTheirPeaks)
{
  ProcOpts options = msOptions();
  SmartPtr<Spectrum> spectrum = preparedSpectrum(twoEnvelopeProfile(), options);
  PeakPicker picker;
  CancelFlag cancel;
  std::vector<raxoeng::TargetMzEntry> targets = {{500.3, nullptr}, {650.0, nullptr}, {800.35, nullptr}};
  SmartPtr<PeakColln> peaks = picker.findTargetPeaks(*spectrum, options, FeatureFlags(false), 0.2, targets, cancel,
                                                     raxoeng::EventSocketPtr(), raxoeng::ProgressPtr());
  ASSERT_NE(targets[0].peak, nullptr);
  EXPECT_NEAR(targets[0].peak->mz, 500.25, 0.01);
  EXPECT_EQ(targets[0].peak->charge, 1);
  EXPECT_EQ(targets[1].peak, nullptr);
  ASSERT_NE(targets[2].peak, nullptr);
  EXPECT_EQ(targets[2].peak->charge, 2);
  for (const auto& t : targets) {
    if (t.peak == nullptr) continue;
    EXPECT_GE(t.peak, peaks->peaks().data());
    EXPECT_LT(t.peak, peaks->peaks().data() + peaks->size());
  }
  // Rank order with targets.
  for (std::size_t i = 1; i < peaks->size(); ++i) EXPECT_LT(peaks->peaks()[i - 1].rank, peaks->peaks()[i].rank);

  std::vector<raxoeng::TargetMzEntry> none;
  EXPECT_EQ(assertText([&] {
              picker.findTargetPeaks(*spectrum, options, FeatureFlags(false), 0.2, none, cancel,
                                     raxoeng::EventSocketPtr(), raxoeng::ProgressPtr());
            }),
            L"Empty target m/z list");
  EXPECT_EQ(assertText([&] {
              picker.findTargetPeaks(*spectrum, options, FeatureFlags(false), -0.1, targets, cancel,
                                     raxoeng::EventSocketPtr(), raxoeng::ProgressPtr());
            }),
            L"Invalid m/z tolerance");
}

TEST(PeakPicker, BestScoreTiesGoToTheLowestChargeThenPosition)
{
  PeakPicker picker;
  picker.setAxis({10.0, 0.1}, false, 50);
  picker.setChargeRange(1, 2);
  picker.scores() = {std::vector<double>(50, 0.0), std::vector<double>(50, 0.0)};
  EXPECT_EQ(picker.bestScoreIndex(), 0u);
  picker.scores()[1][7] = 3.0;
  picker.scores()[0][30] = 3.0;
  EXPECT_EQ(picker.bestScoreIndex(), 30u);
  picker.scores()[0][40] = 3.0;
  EXPECT_EQ(picker.bestScoreIndex(), 30u);
  picker.scores()[1][2] = 3.5;
  EXPECT_EQ(picker.bestScoreIndex(), 2u);
}

TEST(PeakPicker, ScoresAreTheCorrelationWithTheShiftedTemplate)
{
  PeakPicker picker;
  const uint32_t n = 400;
  picker.setAxis({400.0, 0.05}, false, n);
  picker.setChargeRange(1, 1);
  picker.full().assign(n, 0.0);
  for (uint32_t i = 0; i < n; ++i) picker.full()[i] = std::sin(0.37 * i) + 0.01 * i;
  picker.scores() = {std::vector<double>(n, -1.0)};
  const double sigma = 0.05;
  const uint32_t midpoint = 200;
  const double mass = picker.mzAt(midpoint);
  picker.updateScores(mass, 1, sigma, midpoint, 150, 260);

  uint32_t pb = 0;
  uint32_t pe = 0;
  picker.peakRange(mass, 1, sigma, pb, pe, true);
  std::vector<double> t;
  picker.addModel(mass, 1, sigma, 1.0, pb, pe, t);
  const int64_t off = midpoint - pb;
  for (int64_t j = 0; j < n; ++j) {
    double expected = -1.0;
    if (j >= 150 && j <= 260) {
      expected = 0.0;
      for (int64_t i = 0; i < static_cast<int64_t>(t.size()); ++i) {
        const int64_t s = j - off + i;
        if (s >= 0 && s < n) expected += t[i] * picker.full()[s];
      }
    }
    EXPECT_NEAR(picker.scoreVector(1)[j], expected, 1e-9) << j;
  }
  EXPECT_EQ(assertText([&] { picker.updateScores(mass, 1, sigma, pb - 1, 0, 10); }),
            L"pk_beg > midpt_idx");
}

TEST(PeakPicker, SubtractPeakRemovesTheLeastSquaresModel)
{
  PeakPicker picker;
  const uint32_t n = 200;
  picker.setAxis({500.0, 0.05}, false, n);
  std::vector<double> model;
  uint32_t first = 0;
  uint32_t last = 0;
  picker.peakRange(503.0, 1, 0.04, first, last, true);
  picker.addModel(503.0, 1, 0.04, 1.0, first, last, model);
  picker.full().assign(n, 0.0);
  for (uint32_t i = first; i <= last; ++i) picker.full()[i] = 25.0 * model[i - first];
  double height = 0.0;
  double area = 0.0;
  std::vector<double> fit;
  ASSERT_TRUE(picker.subtractPeak(503.0, 1, 0.04, first, last, true, height, area, fit));
  EXPECT_NEAR(height, 25.0, 1e-9);
  ASSERT_EQ(fit.size(), last - first + 1);
  for (double v : picker.full()) EXPECT_NEAR(v, 0.0, 1e-9);
}

TEST(PeakPicker, WidthOutlierRejection)
{
  auto makePeaks = [](const std::vector<std::pair<double, double>>& mzSigma) {
    PeakPicker::SignalPeaks peaks;
    uint32_t rank = 1;
    for (const auto& [mz, sigma] : mzSigma) {
      PAL::SmartPtr<raxoeng::SignalPeak> p(new raxoeng::SignalPeak(0, 1));
      p->peak.mz = mz;
      p->peak.sigma = sigma;
      p->peak.rank = rank++;
      peaks.push_back(p);
    }
    return peaks;
  };
  auto rejected = [](const PeakPicker::SignalPeaks& peaks) {
    std::vector<uint32_t> ranks;
    for (const auto& p : peaks)
      if (p->peak.rejected) ranks.push_back(p->peak.rank);
    return ranks;
  };
  // Widths on a line with small scatter and one far off.
  PeakPicker::SignalPeaks line = makePeaks({{400, 0.041}, {500, 0.0498}, {600, 0.0603}, {700, 0.0695},
                                            {800, 0.0802}, {900, 0.0899}, {1000, 0.2}});
  PeakPicker::rejectWidthOutliers(line, 0.0, 1.0);
  EXPECT_EQ(rejected(line), (std::vector<uint32_t>{7}));
  // Three peaks in the band: nothing is rejected.
  PeakPicker::SignalPeaks few = makePeaks({{400, 0.04}, {500, 0.05}, {600, 0.3}, {700, 0.9}});
  PeakPicker::rejectWidthOutliers(few, 0.0, 0.5);
  EXPECT_TRUE(rejected(few).empty());
  // Widths exactly on a line: the spread is 0 and nothing is rejected (no division by 0).
  PeakPicker::SignalPeaks exact = makePeaks({{400, 0.04}, {500, 0.05}, {600, 0.06}, {700, 0.07}, {800, 0.5}});
  PeakPicker::rejectWidthOutliers(exact, 0.0, 1.0);
  EXPECT_TRUE(rejected(exact).empty());
}

TEST(PeakPicker, EmptyOrFlatSpectrumGivesNoPeaks)
{
  raxoeng::SpectrumPoints flat = peaks_test::syntheticProfile(300.0, 400.0, 10.0, {}, 5.0, 0.0, 1);
  SmartPtr<Spectrum> spectrum = preparedSpectrum(flat, msOptions());
  PeakPicker picker;
  EXPECT_TRUE(detect(picker, *spectrum)->empty());
}

TEST(PeakPicker, AgreesWithOpenMSPeakPickerHiRes)
{
  if (!onPath("PeakPickerHiRes")) GTEST_SKIP() << "OpenMS PeakPickerHiRes (package topp) is not installed";
  const std::string folder = std::string(HALVORN_TEST_TMP) + "/peaks_openms_" + std::to_string(::getpid());
  ::mkdir(HALVORN_TEST_TMP, 0755);
  ::mkdir(folder.c_str(), 0755);
  TestFolderSweeper::removeAtTestEnd(folder);
  const raxoeng::SpectrumPoints points = twoEnvelopeProfile();
  ASSERT_TRUE(peaks_test::writeProfileMzML(folder + "/profile.mzML", {&points}));
  ASSERT_EQ(runProgram({"PeakPickerHiRes", "-in", folder + "/profile.mzML", "-out", folder + "/picked.mzML",
                        "-algorithm:signal_to_noise", "0"}),
            0);
  const std::vector<std::vector<double>> picked = peaks_test::readMzArrays(folder + "/picked.mzML");
  ASSERT_EQ(picked.size(), 1u);

  SmartPtr<Spectrum> spectrum = preparedSpectrum(points, msOptions());
  PeakPicker picker;
  SmartPtr<PeakColln> peaks = detect(picker, *spectrum);
  ASSERT_EQ(peaks->size(), 2u);
  for (const raxoeng::Peak& p : peaks->peaks()) {
    double nearest = 1e9;
    for (double mz : picked[0]) nearest = std::min(nearest, std::fabs(mz - p.mz));
    EXPECT_LT(nearest, 0.02) << "no OpenMS centroid near " << p.mz;
  }
}

namespace {

// A text-like profile (format 3, as delivered) prepared for the fit.
// A profile as text XY delivers one (format 3, grid state 0: the points as they lie), or with
// grid state 1 as the mzXML plug-in does (a profile its source asks to regrid).
SmartPtr<Spectrum> asDelivered(const raxoeng::SpectrumPoints& points, const ProcOpts& options, int32_t gridState = 0)
{
  SmartPtr<raxoeng::DsSpectrum> record(new raxoeng::DsSpectrum());
  record->formatCode = 3;
  record->profileState = gridState;
  *record->points = points;
  SmartPtr<Spectrum> spectrum(new Spectrum(record, raxoeng::ScanType(0, 1, 0), 0.0, raxoeng::kUnknownCharge, options,
                                           raxoeng::EventSocketPtr()));
  spectrum->prepare(raxoeng::EventSocketPtr());
  return spectrum;
}

}  // namespace

TEST(PeakPicker, NoPeakPastTheMeasuredRange)
{
  // A spectrum that does not end at 0 gets no peaks past its last m/z (nor before its first),
  // and the real peaks near its end are still found.
  struct Case {
    const char* name;
    raxoeng::SpectrumPoints points;
    std::vector<double> expected;  // m/z of peaks that must be found (within 0.02)
  };
  raxoeng::SpectrumPoints lastOnly;
  for (int i = 0; i < 200; ++i) lastOnly.push_back({400.0 + 0.1 * i, i == 199 ? 1000.0 : 0.0});
  const std::vector<Envelope> nearEnd = {{500.25, 1, 20000.0, 0.3}, {598.0, 2, 30000.0, 0.3}};
  raxoeng::SpectrumPoints cut = peaks_test::syntheticProfile(300.0, 598.7, 10.0, nearEnd, 20.0, 2.0, 11);
  raxoeng::SpectrumPoints floor = peaks_test::syntheticProfile(300.0, 598.0, 10.0, {nearEnd[0]}, 20.0, 2.0, 12);
  for (raxoeng::SpectrumPoint& p : floor) p.intensity += 200.0;
  const Case cases[] = {{"one value at the last point", lastOnly, {}},
                        {"cut inside an envelope", cut, {500.25, 598.0}},
                        {"ends on a raised noise floor", floor, {500.25}}};
  struct Setting {
    int16_t charge;
    bool baseline;
  };
  const Setting settings[] = {{2, true}, {4, true}, {2, false}, {4, false}};
  for (const Case& c : cases) {
    for (const Setting& s : settings) {
      ProcOpts options = msOptions(s.charge);
      options.setBaselineCorrection(s.baseline);
      const std::string name = std::string(c.name) + ", charge up to " + std::to_string(s.charge) +
                               (s.baseline ? ", baseline" : ", no baseline");
      PeakPicker picker;
      SmartPtr<PeakColln> peaks = detect(picker, *asDelivered(c.points, options));
      // Nothing beyond half a point (0.05) past the first and the last.
      for (const raxoeng::Peak& p : peaks->peaks()) {
        EXPECT_LE(p.mz, c.points.back().mz + 0.05) << name;
        EXPECT_GE(p.mz, c.points.front().mz - 0.05) << name;
      }
      for (double mz : c.expected) {
        const bool found = std::any_of(peaks->peaks().begin(), peaks->peaks().end(),
                                       [&](const raxoeng::Peak& p) { return std::fabs(p.mz - mz) < 0.02; });
        EXPECT_TRUE(found) << name << ": " << mz;
      }
    }
  }
}

TEST(PeakPicker, HugeIntensitiesGiveTheScaledPeaks)
{
  // Intensities of 1e200 and above are fitted in a scaled form: the same peaks with areas
  // scaled alike; a spike of 1e300 among values of 1e-300 ends without an internal check.
  const ProcOpts options = msOptions();
  PeakPicker picker;
  const raxoeng::SpectrumPoints points = twoEnvelopeProfile();
  const std::vector<raxoeng::Peak> reference = detect(picker, *asDelivered(points, options))->peaks();
  ASSERT_EQ(reference.size(), 2u);
  for (double factor : {1e200, 1e250, 1e-250}) {
    raxoeng::SpectrumPoints scaled = points;
    for (raxoeng::SpectrumPoint& p : scaled) p.intensity *= factor;
    std::vector<raxoeng::Peak> peaks;
    ASSERT_NO_THROW(peaks = detect(picker, *asDelivered(scaled, options))->peaks()) << factor;
    ASSERT_EQ(peaks.size(), reference.size()) << factor;
    for (std::size_t i = 0; i < peaks.size(); ++i) {
      EXPECT_NEAR(peaks[i].mz, reference[i].mz, 1e-9) << factor;
      EXPECT_NEAR(peaks[i].area / factor, reference[i].area, 1e-9 * reference[i].area) << factor;
      EXPECT_NEAR(peaks[i].snRatio, reference[i].snRatio, 1e-9 * reference[i].snRatio) << factor;
    }
  }
  raxoeng::SpectrumPoints spike;
  for (int i = 0; i < 400; ++i) spike.push_back({400.0 + 0.1 * i, i == 200 ? 1e300 : 1e-300});
  try {
    detect(picker, *asDelivered(spike, options));
  } catch (const PAL::AppError& e) {
    EXPECT_EQ(e.hresult(), raxoeng::Signal::kIntensityHresult);
  }
}

namespace {

// The processor seconds the thread whose clock is `clock` has used so far.
double threadSeconds(clockid_t clock)
{
  timespec now{};
  ::clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Notes when the fit sends the log message `trigger` and, when asked to, sets the cancel flag
// at once (on the fit's thread); otherwise the test thread waits for the message and sets it.
// The fit thread's processor time is noted when the flag is set.
class CancelOnLog : public PAL::EventHandler {
public:
  CancelOnLog(CancelFlag& cancel, uint32_t trigger, bool setHere)
      : m_cancel(cancel), m_trigger(trigger), m_setHere(setHere)
  {
  }
  ~CancelOnLog() override { detachSocket(); }
  bool handle(const SmartPtr<PAL::Event>& event) override
  {
    auto* log = dynamic_cast<PAL::LogEvent*>(event.get());
    if (log == nullptr || log->message().id() != m_trigger) return true;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_setHere && !m_cancel.isSet()) set(CLOCK_THREAD_CPUTIME_ID);
    m_seen = true;
    m_changed.notify_all();
    return true;
  }
  // Waits for the trigger or for the end of the detection, whichever comes first (on a busy
  // machine the steps before the trigger may take long), then sets the flag, noting the time of
  // the fit thread (whose clock is `fitClock`); false when the detection ended without it.
  bool setOnTrigger(clockid_t fitClock)
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_seen || m_ended; });
    if (!m_seen) return false;
    if (!m_cancel.isSet()) set(fitClock);
    return true;
  }
  // Called by the fit thread when the detection has ended, cancelled or not.
  void ended()
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ended = true;
    m_changed.notify_all();
  }
  bool fired() const { return m_cancel.isSet(); }
  double fitSecondsAtSet() const
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_fitSecondsAtSet;
  }

private:
  void set(clockid_t fitClock)
  {
    m_fitSecondsAtSet = threadSeconds(fitClock);
    m_cancel.set();
  }
  CancelFlag& m_cancel;
  uint32_t m_trigger;
  bool m_setHere;
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_seen = false;
  bool m_ended = false;
  double m_fitSecondsAtSet = 0.0;
};

struct CancelOutcome {
  bool triggered = false;  // the log message came
  bool cancelled = false;  // the detection ended by the cancel
  double seconds = 0.0;    // processor time of the detection from the flag set to its end
};

// Detects the peaks of `spectrum` on a thread of its own and sets the cancel flag when the
// detection logs `trigger` (on the detection's thread with setHere, else from this thread).
CancelOutcome cancelOnLog(const Spectrum& spectrum, uint32_t trigger, bool setHere)
{
  CancelFlag cancel;
  CancelOnLog handler(cancel, trigger, setHere);
  PeakPicker picker;
  CancelOutcome outcome;
  double endSeconds = 0.0;
  std::mutex started;
  started.lock();  // the fit waits until its clock is known here
  std::thread fit([&] {
    started.lock();
    started.unlock();
    try {
      picker.detectPeaks(spectrum, FeatureFlags(false), cancel, handler.socket(), raxoeng::ProgressPtr());
    } catch (const raxoeng::TaskCancelledException&) {
      outcome.cancelled = true;
    }
    endSeconds = threadSeconds(CLOCK_THREAD_CPUTIME_ID);
    handler.ended();
  });
  clockid_t fitClock{};
  const bool clocked = ::pthread_getcpuclockid(fit.native_handle(), &fitClock) == 0;
  started.unlock();
  outcome.triggered = clocked && handler.setOnTrigger(fitClock);
  fit.join();
  outcome.seconds = endSeconds - handler.fitSecondsAtSet();
  return outcome;
}

// The processor seconds the detection of `spectrum` takes when nothing cancels it: what a
// cancel that is not heeded would leave to run, measured in the same run as the cancel.
double uncancelledSeconds(const Spectrum& spectrum)
{
  CancelFlag cancel;
  PeakPicker picker;
  const double started = threadSeconds(CLOCK_THREAD_CPUTIME_ID);
  picker.detectPeaks(spectrum, FeatureFlags(false), cancel, raxoeng::EventSocketPtr(), raxoeng::ProgressPtr());
  return threadSeconds(CLOCK_THREAD_CPUTIME_ID) - started;
}

}  // namespace

TEST(PeakPicker, CancelEndsALargeFitAtOnce)
{
  // 5000 points 3e-5 apart: every template spans the whole signal, and the fit without a
  // cancel takes seconds, its first scoring alone most of a second. A cancel set as the first
  // scoring begins, on the fit's thread or from another thread while it runs, ends the fit in a
  // small part of the time the whole fit takes (measured alike in the same run).
  raxoeng::SpectrumPoints points;
  for (int i = 0; i < 5000; ++i) {
    points.push_back({500.0 + 3e-5 * i, 10.0 + (i * 7) % 11 + (i % 1000 == 500 ? 500.0 : 0.0)});
  }
  ProcOpts options;
  options.setMaxPeakCharge(raxoeng::optionScanType(1), 8);
  SmartPtr<Spectrum> spectrum = asDelivered(points, options);
  const double whole = uncancelledSeconds(*spectrum);
  // 0x4C030025: the charge range, logged just before the first scoring.
  for (bool setHere : {true, false}) {
    const CancelOutcome outcome = cancelOnLog(*spectrum, 0x4C030025u, setHere);
    ASSERT_TRUE(outcome.triggered) << (setHere ? "set on the fit's thread" : "set from another thread");
    EXPECT_TRUE(outcome.cancelled) << (setHere ? "set on the fit's thread" : "set from another thread");
    EXPECT_LT(outcome.seconds, whole / 4) << (setHere ? "set on the fit's thread" : "set from another thread");
  }
}

TEST(PeakPicker, CancelEndsThePreparationOfALargeSpectrumAtOnce)
{
  // 3,000,000 points 1e-4 apart with the baseline correction on: its running median (999 points)
  // alone takes seconds. A cancel set from another thread as a step of the preparation begins
  // ends the detection in a small part of the time the whole detection takes (measured alike in
  // the same run).
  raxoeng::SpectrumPoints points(3000000);
  for (std::size_t i = 0; i < points.size(); ++i) {
    points[i] = {400.0 + 1e-4 * static_cast<double>(i), 50.0 + static_cast<double>((i * 7) % 13)};
  }
  ProcOpts options;
  options.setBaselineCorrection(true);
  SmartPtr<Spectrum> spectrum = asDelivered(points, options);
  const double whole = uncancelledSeconds(*spectrum);
  struct Trigger {
    uint32_t id;
    const char* step;
  };
  // The axis fit, the extension, the baseline's window and the noise level: each logged as its
  // step begins or ends.
  for (const Trigger t : {Trigger{0x4C030022, "axis"}, Trigger{0x4C030023, "extension"},
                          Trigger{0x4C030024, "baseline"}, Trigger{0x4C030033, "noise"}}) {
    const CancelOutcome outcome = cancelOnLog(*spectrum, t.id, false);
    ASSERT_TRUE(outcome.triggered) << t.step;
    EXPECT_TRUE(outcome.cancelled) << t.step;
    EXPECT_LT(outcome.seconds, whole / 4) << t.step;
  }
}

TEST(PeakPicker, ExpectedWidthWiderThanTheSpectrumCostsLittle)
{
  // Four envelopes on 14,001 and 140,001 points spanning m/z 430 to 570: at the default widths
  // the four are found (with their charges); an expected width of 1000 (allowed, with a maximum
  // of 1000) is fitted on a grid of a fixed number of points per expected width: ten times the
  // points cost about ten times as much (the grid, not the fit), where the fit on the points as
  // they lie costs minutes.
  const std::vector<Envelope> envelopes = {
      {450.25, 1, 20000.0, 0.3}, {480.4, 2, 16000.0, 0.3}, {520.1, 1, 18000.0, 0.3}, {550.3, 2, 15000.0, 0.3}};
  std::map<std::size_t, raxoeng::SpectrumPoints> pointsPerDa;
  for (const std::size_t perDa : {100, 1000})
    pointsPerDa[perDa] = peaks_test::syntheticProfile(430.0, 570.0, static_cast<double>(perDa), envelopes, 20.0, 2.0, 5);
  ProcOpts wide = msOptions();
  wide.setPeakWidthRange(1e-3, 1000.0, 1000.0);
  const double growth = costGrowth(100, 1000, [&](std::size_t perDa) {
    PeakPicker picker;
    detect(picker, *asDelivered(pointsPerDa[perDa], wide));
  }, 3);
  EXPECT_LT(growth, linearGrowthBound(100, 1000));
  PeakPicker picker;
  const raxoeng::SpectrumPoints points = peaks_test::syntheticProfile(430.0, 570.0, 100.0, envelopes, 20.0, 2.0, 5);
  const SmartPtr<PeakColln> found = detect(picker, *asDelivered(points, msOptions()));
  for (const Envelope& e : envelopes) {
    EXPECT_TRUE(std::any_of(found->peaks().begin(), found->peaks().end(), [&](const raxoeng::Peak& p) {
      return std::fabs(p.mz - e.mz) < 0.02 && p.charge == e.charge;
    })) << e.mz;
  }
}

TEST(PeakPicker, NarrowSpectraWithAWiderExpectedWidthKeepTheirPeaks)
{
  // Small signals whose expected width is wider than their m/z range are fitted as they always
  // were (their cost is small): one peak of FWHM 0.01 in a window of 0.09 Da at the default
  // widths (0.01 / 0.1 / 1), and a charge-2 pair in a window of 0.9 Da at an expected width of 1.
  struct Case {
    double first, last;
    Envelope envelope;
    double expectedWidth;
    double sigma;  // the fitted sigma, or 0 to leave it unchecked
  };
  for (const Case& c : {Case{800.0, 800.09, {800.045, 1, 5000.0, 0.01}, 0.1, 0.01 * 0.42466090014400937},
                        Case{799.9, 800.8, {800.2, 2, 20000.0, 0.03}, 1.0, 0.0}}) {
    const raxoeng::SpectrumPoints points = peaks_test::syntheticProfile(c.first, c.last, 1000.0, {c.envelope}, 20.0, 0.5, 3);
    ProcOpts options = msOptions();
    options.setPeakWidthRange(0.01, c.expectedWidth, 1.0);
    PeakPicker picker;
    PAL::RecordingEventHandler log;
    const SmartPtr<PeakColln> found = detect(picker, *asDelivered(points, options), false, log.socket());
    ASSERT_FALSE(found->empty()) << c.envelope.mz;
    const auto near = std::find_if(found->peaks().begin(), found->peaks().end(), [&](const raxoeng::Peak& p) {
      return std::fabs(p.mz - c.envelope.mz) < 0.005;
    });
    ASSERT_NE(near, found->peaks().end()) << c.envelope.mz;
    if (c.sigma > 0.0) {
      EXPECT_NEAR(near->sigma, c.sigma, 0.1 * c.sigma);
    }
  }
}

TEST(PeakPicker, ZeroFlankedProfileIsFittedAsItsRegriddedPoints)
{
  // A zero-flanked profile (as a text XY file gives it: format 3 taken as its points lie): runs
  // of points every 0.005 Da around each envelope, a zero on either side, and gaps of Da
  // between the runs. Its m/z axis cannot be modelled point by point; it gives the peaks of the
  // same points regridded (as a profile mzXML scan gives them), and never the axis failure.
  const std::vector<Envelope> envelopes = {
      {450.25, 1, 20000.0, 0.03}, {612.4, 2, 16000.0, 0.03}, {800.1, 1, 18000.0, 0.03}, {1020.3, 2, 15000.0, 0.03}};
  const raxoeng::SpectrumPoints dense = peaks_test::syntheticProfile(440.0, 1030.0, 200.0, envelopes, 0.0, 0.0, 5);
  raxoeng::SpectrumPoints flanked;
  for (std::size_t i = 0; i < dense.size(); ++i) {
    const bool inside = dense[i].intensity > 1e-3;
    const bool nextInside = i + 1 < dense.size() && dense[i + 1].intensity > 1e-3;
    const bool lastInside = i > 0 && dense[i - 1].intensity > 1e-3;
    if (inside) {
      flanked.push_back(dense[i]);
    } else if (nextInside || lastInside) {
      flanked.push_back({dense[i].mz, 0.0});
    }
  }
  ASSERT_LT(flanked.size(), dense.size() / 10);
  const ProcOpts options = msOptions();
  auto delivered = [&](int32_t profileState) {
    SmartPtr<raxoeng::DsSpectrum> record(new raxoeng::DsSpectrum());
    record->formatCode = 3;
    record->profileState = profileState;
    *record->points = flanked;
    SmartPtr<Spectrum> spectrum(new Spectrum(record, raxoeng::ScanType(0, 1, 0), 0.0, raxoeng::kUnknownCharge,
                                             options, raxoeng::EventSocketPtr()));
    spectrum->prepare(raxoeng::EventSocketPtr());
    return spectrum;
  };
  PeakPicker regriddedPicker;
  const std::vector<raxoeng::Peak> regridded = detect(regriddedPicker, *delivered(1))->peaks();
  ASSERT_GE(regridded.size(), envelopes.size());
  // The signal cannot take the points as they lie.
  {
    raxoeng::Signal signal;
    std::vector<raxoeng::TargetMzEntry> targets;
    uint32_t code = 0;
    try {
      signal.prepare(*delivered(0), options, 0.0, targets, raxoeng::EventSocketPtr(), nullptr);
    } catch (const PAL::AppError& e) {
      code = static_cast<uint32_t>(e.hresult());
    }
    EXPECT_EQ(code, 0x80040827u);
  }
  PeakPicker picker;
  std::vector<raxoeng::Peak> asLaid;
  ASSERT_NO_THROW(asLaid = detect(picker, *delivered(0))->peaks());
  ASSERT_EQ(asLaid.size(), regridded.size());
  for (std::size_t i = 0; i < asLaid.size(); ++i) {
    EXPECT_EQ(asLaid[i].mz, regridded[i].mz) << i;
    EXPECT_EQ(asLaid[i].area, regridded[i].area) << i;
    EXPECT_EQ(asLaid[i].charge, regridded[i].charge) << i;
  }
  for (const Envelope& e : envelopes) {
    EXPECT_TRUE(std::any_of(asLaid.begin(), asLaid.end(), [&](const raxoeng::Peak& p) {
      // The envelope, named by its first or second isotope.
      return p.charge == e.charge && p.mz > e.mz - 0.01 && p.mz < e.mz + 1.01 / e.charge + 0.01;
    })) << e.mz;
  }
}

TEST(PeakPicker, AnMzOf1e308IsSplitOffTheMeasuredPoints)
{
  // A text spectrum whose last m/z is 1e308: no grid can reach it, and no regrid is built over
  // the gap before it. The point is split off, and the measured points are fitted alone.
  raxoeng::SpectrumPoints points;
  for (int i = 0; i < 40; ++i) points.push_back({400.0 + 0.1 * i, 10.0 + i % 5});
  points.push_back({1e308, 12.0});
  PeakPicker picker;
  SmartPtr<PeakColln> found;
  ASSERT_NO_THROW(found = detect(picker, *asDelivered(points, msOptions())));
  for (const raxoeng::Peak& p : found->peaks()) EXPECT_LT(p.mz, 405.0);
}

namespace {

// Two windows of 2 Da, each with a noisy floor and one envelope, `apart` Da from each other.
raxoeng::SpectrumPoints twoWindows(double apart, uint32_t seed)
{
  raxoeng::SpectrumPoints points =
      peaks_test::syntheticProfile(600.0, 602.0, 100.0, {{600.6, 1, 30000.0, 0.05}}, 200.0, 20.0, seed);
  const raxoeng::SpectrumPoints far = peaks_test::syntheticProfile(
      602.0 + apart, 604.0 + apart, 100.0, {{602.6 + apart, 1, 30000.0, 0.05}}, 200.0, 20.0, seed + 1);
  points.insert(points.end(), far.begin(), far.end());
  return points;
}

}  // namespace

TEST(PeakPicker, NoPeakWhereNothingWasMeasured)
{
  // Two measured windows 200 and 20 Da apart, as text XY (points as they lie) and as a profile
  // its source asks to regrid, with and without baseline correction: no peak lies in the gap
  // (where the regrid's line across it gave dozens as wide as the options allow), and each
  // window keeps its own peak (with baseline correction the 0 in the 20-Da gap took most of the
  // noise segments, and the noise level became that of the peaks).
  for (const double apart : {200.0, 20.0}) {
    const raxoeng::SpectrumPoints points = twoWindows(apart, 11);
    for (const bool baseline : {false, true}) {
      ProcOpts options;
      options.setBaselineCorrection(baseline);
      options.setPeakWidthRange(0.01, 0.1, 1.0);
      for (const bool regrid : {false, true}) {
        const std::string name = std::to_string(apart) + (baseline ? " baseline" : "") + (regrid ? " regrid" : " xy");
        PeakPicker picker;
        const SmartPtr<PeakColln> found = detect(picker, regrid ? *asDelivered(points, options, 1) : *asDelivered(points, options));
        for (const raxoeng::Peak& p : found->peaks()) {
          EXPECT_FALSE(p.mz > 602.5 && p.mz < 601.5 + apart) << name << ": a peak at " << p.mz;
        }
        for (const double mz : {600.6, 602.6 + apart}) {
          EXPECT_TRUE(std::any_of(found->peaks().begin(), found->peaks().end(),
                                  [&](const raxoeng::Peak& p) { return std::fabs(p.mz - mz) < 0.1; }))
              << name << ": no peak at " << mz;
        }
      }
    }
  }
}

TEST(PeakPicker, AStrayFarPointCostsNoMoreThanThePointsMeasured)
{
  // A window at m/z 800-802 with one peak at 801, and one stray point at m/z 1e6: a grid over the
  // whole range would hold ten million points. As text XY and as a profile to regrid: the real
  // peak is found, nothing beyond the window, within 512 MiB, and at about the cost of the window
  // without the stray point (each detection run ten times, so that the window's cost is
  // measurable).
  const raxoeng::SpectrumPoints window =
      peaks_test::syntheticProfile(800.0, 802.0, 100.0, {{801.0, 1, 30000.0, 0.05}}, 200.0, 20.0, 3);
  raxoeng::SpectrumPoints points = window;
  points.push_back({1e6, 250.0});
  for (const bool regrid : {false, true}) {
    const ChildOutcome outcome = runInLimitedChild(
        [] {
          ::alarm(120);  // a hang ends the child
          const rlimit memory{512u << 20, 512u << 20};
          return kSanitizedBuild || ::setrlimit(RLIMIT_AS, &memory) == 0;
        },
        [&] {
      // The window's own sampling: a regrid at 100 points per Da.
      ProcOpts options;
      options.setRegriddingPointsPerDa(raxoeng::optionScanType(1), 100);
      int code = 0;
      const double growth = costGrowth(0, 1, [&](std::size_t stray) {
        const raxoeng::SpectrumPoints& measured = stray != 0 ? points : window;
        for (int round = 0; round < 10; ++round) {
          PeakPicker picker;
          const SmartPtr<PeakColln> found =
              detect(picker, regrid ? *asDelivered(measured, options, 1) : *asDelivered(measured, options));
          bool real = false;
          for (const raxoeng::Peak& p : found->peaks()) {
            if (p.mz > 803.0) code = 2;
            real = real || std::fabs(p.mz - 801.0) < 0.1;
          }
          if (!real) code = 1;
        }
      }, 3);
      return code != 0 ? code : growth < 3.0 ? 0 : 4;
    });
    EXPECT_TRUE(outcome.exited) << regrid << ": ended by signal " << outcome.code;
    EXPECT_EQ(outcome.code, 0) << regrid << " (4: the stray point costs more than the window)";
  }
}

TEST(PeakPicker, A32BitProfileWithRepeatedMzGivesItsPeak)
{
  // 40,000 points over m/z 800-801 (every 2.5e-5 Da) read as 32-bit values: runs of two and three
  // equal m/z. Regridded at 100 points per Da, the scan gives its peak at 800.5, with finite
  // values, as the same points as text XY do.
  raxoeng::SpectrumPoints points =
      peaks_test::syntheticProfile(800.0, 801.0, 40000.0, {{800.5, 1, 2000000.0, 0.02}}, 200.0, 20.0, 5);
  for (raxoeng::SpectrumPoint& p : points) p.mz = static_cast<double>(static_cast<float>(p.mz));
  ProcOpts options;
  options.setBaselineCorrection(true);
  options.setRegriddingPointsPerDa(raxoeng::optionScanType(1), 100);
  for (const bool regrid : {true, false}) {
    PeakPicker picker;
    PAL::RecordingEventHandler log;
    SmartPtr<PeakColln> found;
    ASSERT_NO_THROW(found = detect(picker, regrid ? *asDelivered(points, options, 1) : *asDelivered(points, options), false,
                                   log.socket()))
        << regrid;
    const auto near = std::find_if(found->peaks().begin(), found->peaks().end(),
                                   [](const raxoeng::Peak& p) { return std::fabs(p.mz - 800.5) < 0.01; });
    ASSERT_NE(near, found->peaks().end()) << regrid;
    EXPECT_TRUE(std::isfinite(near->area) && near->area > 0.0) << regrid;
  }
}

TEST(PeakPicker, AFitsWorkFollowsThePointsPerExpectedWidth)
{
  // Text XY profiles finer than the expected width needs, fitted at a cost that follows their
  // points: 6,144 and 6,145 points over 0.099 Da (no cliff between them: the same peaks and
  // about the same cost), 28,096 points over 0.101 Da and 100,000 points over 1 Da (about the
  // cost of 6,144 points times the ratio of the points).
  struct Case {
    double first, last;
    std::size_t count;
    double mz;
  };
  std::map<std::size_t, raxoeng::SpectrumPoints> profiles;
  for (const Case& c : {Case{800.0, 800.099, 6144, 800.05}, Case{800.0, 800.099, 6145, 800.05},
                        Case{800.0, 800.101, 28096, 800.05}, Case{800.0, 801.0, 100000, 800.5}}) {
    const double perDa = static_cast<double>(c.count - 1) / (c.last - c.first);
    raxoeng::SpectrumPoints points =
        peaks_test::syntheticProfile(c.first, c.last + 0.5 / perDa, perDa, {{c.mz, 1, 50000.0, 0.02}}, 200.0, 5.0, 9);
    points.resize(c.count);
    ASSERT_LE(points.back().mz, c.last + 1e-9) << c.count;
    profiles[c.count] = points;
  }
  std::map<std::size_t, std::size_t> found;
  const auto fit = [&](std::size_t count) {
    PeakPicker picker;
    found[count] = detect(picker, *asDelivered(profiles[count], ProcOpts()))->size();
  };
  EXPECT_LT(costGrowth(6144, 6145, fit, 3), 2.0);
  EXPECT_EQ(found[6144], found[6145]);
  for (const std::size_t count : {28096, 100000}) EXPECT_LT(costGrowth(6144, count, fit, 3), linearGrowthBound(6144, count)) << count;
}

namespace {

// Two windows `width` Da wide from m/z 600, `apart` Da from each other, each with a noisy floor
// and one envelope 0.6 Da into it.
raxoeng::SpectrumPoints windowsOf(double width, double apart, uint32_t seed)
{
  raxoeng::SpectrumPoints points =
      peaks_test::syntheticProfile(600.0, 600.0 + width, 100.0, {{600.6, 1, 30000.0, 0.05}}, 200.0, 20.0, seed);
  const double second = 600.0 + width + apart;
  const raxoeng::SpectrumPoints far = peaks_test::syntheticProfile(
      second, second + width, 100.0, {{second + 0.6, 1, 30000.0, 0.05}}, 200.0, 20.0, seed + 1);
  points.insert(points.end(), far.begin(), far.end());
  return points;
}

// The signal-to-noise ratio of the peak within 0.1 of `mz`, or 0 when there is none.
double snNear(const PeakColln& peaks, double mz)
{
  double sn = 0.0;
  for (const raxoeng::Peak& p : peaks.peaks()) {
    if (std::fabs(p.mz - mz) < 0.1) sn = std::max(sn, p.snRatio);
  }
  return sn;
}

// The peaks of `scans` profile scans (as an mzXML scan delivers one: format 3 to regrid) of the
// same two windows, each with noise of its own, summed as a scan group sums them.
SmartPtr<PeakColln> summedScans(double width, double apart, int scans, const ProcOpts& options)
{
  SmartPtr<Spectrum> sum;
  for (int k = 0; k < scans; ++k) {
    SmartPtr<raxoeng::DsSpectrum> record(new raxoeng::DsSpectrum());
    record->formatCode = 3;
    record->profileState = 1;
    *record->points = windowsOf(width, apart, static_cast<uint32_t>(20 + 2 * k));
    SmartPtr<Spectrum> one(new Spectrum(record, raxoeng::ScanType(0, 2, 0), 700.0, 2, options,
                                        raxoeng::EventSocketPtr()));
    if (!sum) {
      sum = one;
    } else {
      sum->merge(one, raxoeng::EventSocketPtr());
    }
  }
  sum->prepare(raxoeng::EventSocketPtr());
  PeakPicker picker;
  return detect(picker, *sum);
}

}  // namespace

TEST(PeakPicker, ASumOfLikeScansKeepsTheSignalToNoiseOfOneScan)
{
  // MS/MS scans of two narrow windows summed: the sum of 2 or 3 like scans gives each window's
  // peak at least the signal-to-noise ratio one scan gives it, and no peak between the windows.
  struct Case {
    double width, apart;
    bool baseline;
  };
  for (const Case& c : {Case{2.0, 20.0, true}, Case{2.0, 200.0, false}, Case{10.0, 20.0, true}, Case{20.0, 20.0, false}}) {
    ProcOpts options;
    options.setBaselineCorrection(c.baseline);
    // Each window holds one peak: a list of two is kept.
    options.setMinPeakCount(raxoeng::optionScanType(2), 1);
    const double second = 600.6 + c.width + c.apart;
    const SmartPtr<PeakColln> one = summedScans(c.width, c.apart, 1, options);
    const std::string name = std::to_string(c.width) + " Da, " + std::to_string(c.apart) + " apart" +
                             (c.baseline ? ", baseline" : "");
    const double oneFirst = snNear(*one, 600.6);
    const double oneSecond = snNear(*one, second);
    ASSERT_GT(oneFirst, 0.0) << name;
    ASSERT_GT(oneSecond, 0.0) << name;
    for (const int scans : {2, 3}) {
      const SmartPtr<PeakColln> sum = summedScans(c.width, c.apart, scans, options);
      EXPECT_GE(snNear(*sum, 600.6), 0.9 * oneFirst) << name << ", " << scans << " scans";
      EXPECT_GE(snNear(*sum, second), 0.9 * oneSecond) << name << ", " << scans << " scans";
      for (const raxoeng::Peak& p : sum->peaks()) {
        EXPECT_FALSE(p.mz > 600.5 + c.width && p.mz < second - 0.5) << name << ", " << scans << " scans: a peak at " << p.mz;
      }
    }
  }
}

TEST(PeakPicker, NarrowWindowsFarApartOrBesideAStrayPointKeepTheirPeaks)
{
  // Two 2-Da windows with baseline correction: 300 to 1200 Da apart, or 20 Da apart beside one
  // stray point far above them (a grid built over the gap, or split there into pieces). As text
  // XY and as a profile to regrid, both windows give their peak, and nothing is found between
  // or beyond them: the noise level comes from the measured points, not from the 0 of the gaps
  // and of the extension past the last point.
  struct Case {
    double apart;
    double stray;  // 0: none
  };
  ProcOpts options;
  options.setBaselineCorrection(true);
  for (const Case& c : {Case{300.0, 0.0}, Case{400.0, 0.0}, Case{800.0, 0.0}, Case{1200.0, 0.0}, Case{20.0, 2000.0},
                        Case{20.0, 10000.0}, Case{20.0, 60000.0}, Case{20.0, 1e5}, Case{20.0, 1e6}}) {
    raxoeng::SpectrumPoints points = windowsOf(2.0, c.apart, 31);
    if (c.stray > 0.0) points.push_back({c.stray, 6.0});
    const double second = 602.6 + c.apart;
    for (const int32_t gridState : {0, 1}) {
      const std::string name = std::to_string(c.apart) + " apart, stray " + std::to_string(c.stray) +
                               (gridState == 1 ? ", regrid" : ", xy");
      PeakPicker picker;
      const SmartPtr<PeakColln> found = detect(picker, *asDelivered(points, options, gridState));
      EXPECT_GT(snNear(*found, 600.6), 100.0) << name;
      EXPECT_GT(snNear(*found, second), 100.0) << name;
      for (const raxoeng::Peak& p : found->peaks()) {
        const bool inWindow = (p.mz > 599.5 && p.mz < 602.5) || (p.mz > second - 1.1 && p.mz < second + 1.9);
        EXPECT_TRUE(inWindow) << name << ": a peak at " << p.mz;
      }
    }
  }
}

TEST(PeakPicker, PointsSharingA32BitMzKeepTheirPeaksArea)
{
  // One profile scan sampled every 5e-5 or 2.5e-5 Da, its m/z read as 32-bit values: above m/z
  // 1024 two to five samples share each value (a sum of them gave twice the area). The peak's
  // area and signal-to-noise ratio are those of the same samples at their 64-bit m/z, below 1024
  // and above alike, as text XY and as a profile to regrid: within 15%, since the rounding moves
  // each sample by up to half a float step, which alone changes the fitted width a little.
  ProcOpts options;
  options.setBaselineCorrection(true);
  for (const double step : {5e-5, 2.5e-5}) {
    for (const double mz : {1022.0, 1026.0}) {
      const raxoeng::SpectrumPoints exact =
          peaks_test::syntheticProfile(mz - 1.0, mz + 3.0, 1.0 / step, {{mz, 1, 50.0 / step, 0.05}}, 200.0,
                                       20.0, 5);
      raxoeng::SpectrumPoints rounded = exact;
      for (raxoeng::SpectrumPoint& p : rounded) p.mz = static_cast<double>(static_cast<float>(p.mz));
      for (const int32_t gridState : {0, 1}) {
        const std::string name = std::to_string(step) + " at " + std::to_string(mz) + (gridState == 1 ? ", regrid" : ", xy");
        PeakPicker picker;
        const SmartPtr<PeakColln> reference = detect(picker, *asDelivered(exact, options, gridState));
        const SmartPtr<PeakColln> found = detect(picker, *asDelivered(rounded, options, gridState));
        const auto near = [&](const PeakColln& peaks) {
          const auto at = std::find_if(peaks.peaks().begin(), peaks.peaks().end(),
                                       [&](const raxoeng::Peak& p) { return std::fabs(p.mz - mz) < 0.05; });
          return at == peaks.peaks().end() ? raxoeng::Peak() : *at;
        };
        const raxoeng::Peak want = near(*reference);
        const raxoeng::Peak got = near(*found);
        ASSERT_GT(want.area, 0.0) << name;
        EXPECT_NEAR(got.area / want.area, 1.0, 0.15) << name;
        EXPECT_NEAR(got.snRatio / want.snRatio, 1.0, 0.15) << name;
      }
    }
  }
}

TEST(PeakPicker, AFitGridCopysSignalToNoiseIsAgainstTheNoiseOfThePointsAsSampled)
{
  // A text XY profile sampled at 400 points per expected width (fitted on its fit-grid copy) on a
  // floor of 200 with baseline correction: the peak's signal-to-noise ratio is its area over the
  // noise level of the points as sampled, as the fit on every point gives it (the square root of
  // the points per grid point took the copy's noise for white noise: a ratio of 0.28 here).
  ProcOpts options;
  options.setBaselineCorrection(true);
  const double perDa = 400.0 / options.expectedPeakWidth();
  const raxoeng::SpectrumPoints points =
      peaks_test::syntheticProfile(799.3, 802.3, perDa, {{800.3, 1, 50000.0, 0.05}}, 200.0, 5.0, 9);
  const SmartPtr<Spectrum> spectrum = asDelivered(points, options);
  ASSERT_TRUE(PeakPicker::denserThanFit(*spectrum, options));
  const auto nearest = [](const std::vector<raxoeng::Peak>& peaks) {
    raxoeng::Peak best;
    for (const raxoeng::Peak& p : peaks) {
      if (std::fabs(p.mz - 800.3) < 0.05 && p.snRatio > best.snRatio) best = p;
    }
    return best;
  };
  PeakPicker picker;
  const raxoeng::Peak copy = nearest(detect(picker, *spectrum)->peaks());
  CancelFlag cancel;
  std::vector<raxoeng::TargetMzEntry> targets;
  picker.prepare(*spectrum, options, 0.0, targets, raxoeng::EventSocketPtr(), &cancel);
  const SmartPtr<PeakPicker::SignalPeaks> fitted =
      picker.fitPeaks(*spectrum, options, FeatureFlags(false), cancel, raxoeng::EventSocketPtr(), raxoeng::ProgressPtr());
  std::vector<raxoeng::Peak> all;
  for (const PeakPicker::SignalPeakPtr& p : *fitted) all.push_back(p->peak);
  const raxoeng::Peak exact = nearest(all);
  ASSERT_GT(copy.area, 0.0);
  ASSERT_GT(exact.area, 0.0);
  EXPECT_NEAR(copy.snRatio / copy.area, exact.snRatio / exact.area, 0.01 * exact.snRatio / exact.area);
  EXPECT_NEAR(copy.area / exact.area, 1.0, 0.2);
}
