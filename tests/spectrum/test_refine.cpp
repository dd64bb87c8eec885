// Peak refinement: the RefineParams text and registry value, the penalised objective and a
// refinement that recovers the mass and width of a clean peak.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <cstdlib>
#include <string>

#include "eng/refine_objective.h"
#include "eng/refine_params.h"
#include "eng/signal.h"
#include "pal/assert_failure.h"
#include "pal/str_cvt_error.h"
#include "platform/registry/key.h"
#include "spectrum_fixtures.h"
#include "test_folder.h"

using namespace spectrum_test;
using raxoeng::RefineParams;
using raxoeng::Signal;

TEST(RefineParamsText, Table)
{
  struct Case {
    const wchar_t* text;
    double fRedn, step, eps;
    int32_t maxFn;
  };
  const Case cases[] = {
      {L"", 10, 0.001, 0.001, 1000},
      {L"step=0.0005; max_fn=200", 10, 0.0005, 0.001, 200},
      {L"  f_redn = 2.5 ;;  \t; eps=1e-6\r\n", 2.5, 0.001, 1e-6, 1000},
      {L"step=0.1;step=0.2", 10, 0.2, 0.001, 1000},
      {L"max_fn=7;", 10, 0.001, 0.001, 7},
  };
  for (const Case& c : cases) {
    const RefineParams p = RefineParams::parse(c.text);
    EXPECT_EQ(p.fRedn, c.fRedn) << std::wstring(c.text).size();
    EXPECT_EQ(p.step, c.step);
    EXPECT_EQ(p.eps, c.eps);
    EXPECT_EQ(p.maxFn, c.maxFn);
  }
}

TEST(RefineParamsText, Failures)
{
  EXPECT_EQ(assertText([] { RefineParams::parse(L"STEP=0.1"); }), L"Unknown refine parameter");
  EXPECT_EQ(assertText([] { RefineParams::parse(L"tolerance=1"); }), L"Unknown refine parameter");
  for (const wchar_t* bad : {L"eps=", L"eps", L"step=0.1x", L"max_fn=2.5", L"max_fn=abc"}) {
    EXPECT_THROW(RefineParams::parse(bad), PAL::StrCvtError) << std::wstring(bad).size();
  }
}

TEST(RefineParamsSetting, ReadFromTheRegistry)
{
  const std::string dir = std::string(HALVORN_TEST_TMP) + "/spectrum_refine_" + std::to_string(getpid());
  mkdir(dir.c_str(), 0700);
  TestFolderSweeper::removeAtTestEnd(dir);
  setenv("HALVORN_REGISTRY_DIR", dir.c_str(), 1);
  EXPECT_EQ(RefineParams::settingText(), L"");

  registry::Key key;
  ASSERT_EQ(registry::Key::create(registry::Hive::LocalMachine, L"SOFTWARE\\Halvorn\\RAXO", key), 0);
  ASSERT_EQ(key.setValue(L"RefineParams", registry::Value::expandString(L"eps=0.01;max_fn=50")), 0);
  const RefineParams p = RefineParams::fromSettings();
  EXPECT_EQ(p.eps, 0.01);
  EXPECT_EQ(p.maxFn, 50);
  Signal s;
  EXPECT_EQ(s.refineParams().maxFn, 50);

  // A value of another type leaves the defaults.
  ASSERT_EQ(key.setValue(L"RefineParams", registry::Value::dword(5)), 0);
  EXPECT_EQ(RefineParams::fromSettings().maxFn, 1000);
  // A malformed text makes every signal construction fail.
  ASSERT_EQ(key.setValue(L"RefineParams", registry::Value::string(L"Eps=1")), 0);
  EXPECT_EQ(assertText([] { Signal bad; }), L"Unknown refine parameter");
  key.deleteValue(L"RefineParams");
}

namespace {

// A clean peak of mass 200.03 and width 0.025 on a linear axis from m/z 100, in noise units.
void cleanPeak(Signal& s)
{
  s.setAxis({100.0, 0.01, 0.0, 0.0, 0.0}, false, 20001);
  s.full().assign(20001, 0.0);
  uint32_t first = 0, last = 0;
  s.peakRange(200.03, 1, 0.025, first, last, true);
  std::vector<double> model;
  s.addModel(200.03, 1, 0.025, 100.0, first, last, model);
  for (std::size_t j = 0; j < model.size(); ++j) s.full()[first + j] = model[j];
}

}  // namespace

TEST(RefineObjectiveValue, InsideAndPenalised)
{
  Signal s(RefineParams{});
  cleanPeak(s);
  raxoeng::RefineObjective objective(s, 1, 0.01, 0.05);
  double x[2] = {200.03, 0.015};
  uint32_t first = 0, last = 0;
  s.peakRange(200.03, 1, 0.025, first, last, true);
  const double score = s.matchScore(200.03, 1, 0.025, first, last);
  EXPECT_NEAR(objective.value(2, x), -score, 1e-12);

  // One unit below the lowest mass: l = 2, penalty max(0.75 |s|, 4).
  double below[2] = {s.firstMz() - 1.0, 0.015};
  s.peakRange(below[0], 1, 0.025, first, last, true);
  const double sBelow = s.matchScore(below[0], 1, 0.025, first, last);
  EXPECT_NEAR(objective.value(2, below), -sBelow + std::max(0.75 * std::fabs(sBelow), 4.0), 1e-12);

  // Too wide: sigma 0.06 against the bound 0.05.
  double wide[2] = {200.03, 0.05};
  s.peakRange(200.03, 1, 0.06, first, last, true);
  const double sWide = s.matchScore(200.03, 1, 0.06, first, last);
  const double l = 1.01;
  EXPECT_NEAR(objective.value(2, wide), -sWide + std::max(std::fabs(sWide) * (1 - 1 / (l * l)), l * l), 1e-9);
}

TEST(RefineFit, RecoversMassAndWidth)
{
  Signal s(RefineParams{});
  cleanPeak(s);
  uint32_t first = 0, last = 0;
  s.peakRange(200.0, 1, 0.03, first, last, true);
  double mass = 200.0;
  double sigma = 0.03;
  const double rho = s.refineFit(first, last, 0.01, 0.1, 1, mass, sigma);
  EXPECT_NEAR(mass, 200.03, 2e-3);
  EXPECT_NEAR(sigma, 0.025, 2e-3);
  EXPECT_GT(rho, 0.99);
  EXPECT_LE(rho, 1.0 + 1e-9);
}

// A refinement asked for in two calls that share one memory, its forward differences alone and
// then both passes from the same start, ends where both passes from the start end, to the bit:
// the second call recalls every point of the first and evaluates only its central differences'.
// The forward differences alone take fewer trials, for a fit no better.
TEST(RefineFit, ForwardPassThenBothPassesWithOneMemoryIsTheWholeRefinement)
{
  Signal s(RefineParams{});
  cleanPeak(s);
  // A little deterministic ripple, so that the fit does not end on the generating model.
  for (std::size_t i = 0; i < s.full().size(); ++i) s.full()[i] += 0.05 * std::sin(0.7 * static_cast<double>(i));
  uint32_t first = 0, last = 0;
  s.peakRange(200.0, 1, 0.03, first, last, true);
  using raxoeng::RefineObjective;
  using math_xtra::MinimiserPasses;

  double wholeMass = 200.0, wholeSigma = 0.03;
  s.resetFitWork();
  const double wholeRho = s.refineFit(first, last, 0.01, 0.1, 1, wholeMass, wholeSigma);
  const uint64_t wholeTrials = s.fitWork().trials;

  RefineObjective::Memory memory(RefineObjective::kLongRecall);
  double forwardMass = 200.0, forwardSigma = 0.03;
  s.resetFitWork();
  const double forwardRho =
      s.refineFit(first, last, 0.01, 0.1, 1, forwardMass, forwardSigma, MinimiserPasses::kForward, &memory);
  const uint64_t forwardTrials = s.fitWork().trials;
  EXPECT_LT(forwardTrials, wholeTrials);
  EXPECT_LE(forwardRho, wholeRho);
  // The memory holds the forward differences' end point with its score.
  const RefineObjective::Kept* end = RefineObjective::recall(memory, forwardMass, forwardSigma);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(end->value, -end->score);
  EXPECT_GT(end->norm2, 0.0);

  double mass = 200.0, sigma = 0.03;
  s.resetFitWork();
  const double rho = s.refineFit(first, last, 0.01, 0.1, 1, mass, sigma, MinimiserPasses::kBoth, &memory);
  EXPECT_EQ(mass, wholeMass);
  EXPECT_EQ(sigma, wholeSigma);
  EXPECT_EQ(rho, wholeRho);
  EXPECT_GE(s.fitWork().recalled, forwardTrials);
  EXPECT_EQ(s.fitWork().trials, wholeTrials - forwardTrials);
}

// A step thrown far beyond the signal (as one point of 3e38 among ordinary intensities throws
// it) is modelled at the far bound, one signal width past the last m/z, with the penalty of its
// own mass: one model each, however far (an envelope at 4e15 would have trillions of terms),
// and worse than the peak itself. A refinement started there comes back within the bound.
TEST(RefineObjectiveValue, AMassFarBeyondTheSignalCostsOneModelAtTheFarBound)
{
  Signal s(RefineParams{});
  cleanPeak(s);
  const double far = 2.0 * s.lastMz() - s.firstMz();
  uint32_t first = 0, last = 0;
  s.peakRange(far, 1, 0.015 + 0.01, first, last, true);
  const double atFar = s.matchScore(far, 1, 0.015 + 0.01, first, last);
  double inside[2] = {200.03, 0.015};
  raxoeng::RefineObjective objective(s, 1, 0.01, 0.05);
  const double peak = objective.value(2, inside);
  for (double mass : {far + 1.0, 4e15, 1e300, std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(mass);
    s.resetFitWork();
    double x[2] = {mass, 0.015};
    const double value = objective.value(2, x);
    EXPECT_EQ(s.fitWork().models, 1u);
    const double l = mass - s.lastMz() + 1.0;
    EXPECT_EQ(value, -atFar + std::max(std::fabs(atFar) * (1.0 - 1.0 / (l * l)), l * l));
    EXPECT_GT(value, peak);
  }

  for (double start : {4e15, 1e100}) {
    SCOPED_TRACE(start);
    s.resetFitWork();
    double mass = start;
    double sigma = 0.03;
    s.peakRange(200.0, 1, 0.03, first, last, true);
    s.refineFit(first, last, 0.01, 0.1, 1, mass, sigma);
    EXPECT_LE(mass, far);
    EXPECT_LE(s.fitWork().models, static_cast<uint64_t>(RefineParams{}.maxFn) + 8u);
  }

  // The envelope of a mass beyond any signal is refused, never counted term by term.
  std::vector<double> terms;
  for (double mass : {4e15, std::numeric_limits<double>::infinity()}) {
    EXPECT_THROW(raxoeng::isotopeEnvelope(mass, terms), PAL::AssertFailure) << mass;
  }
}
