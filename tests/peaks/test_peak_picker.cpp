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
#include <cmath>
#include <string>
#include <vector>

#include "eng/cancel_flag.h"
#include "eng/feature_flags.h"
#include "eng/peak_picker.h"
#include "eng/proc_opts.h"
#include "eng/spectrum.h"
#include "eng/task_cancelled_exception.h"
#include "pal/assert_failure.h"
#include "pal/log_event.h"
#include "pal/recording_event_handler.h"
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

TEST(PeakPicker, ChargeOneOnlyByDefault)
{
  ProcOpts options;
  options.setBaselineCorrection(true);
  SmartPtr<Spectrum> spectrum = preparedSpectrum(twoEnvelopeProfile(), options);
  PeakPicker picker;
  SmartPtr<PeakColln> peaks = detect(picker, *spectrum);
  ASSERT_FALSE(peaks->empty());
  for (const raxoeng::Peak& p : peaks->peaks()) EXPECT_EQ(p.charge, 1);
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
