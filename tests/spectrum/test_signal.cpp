// The signal model: isotope envelope, axis conversions in both directions on linear and
// square-root axes, the bounded axis inversion, peak ranges, the model and its products.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "eng/signal.h"
#include "spectrum_fixtures.h"

using namespace spectrum_test;
using raxoeng::RefineParams;
using raxoeng::Signal;

namespace {

// 20001 points from m/z 100 to about 304 on a gently curved linear axis.
void linearAxis(Signal& s, uint32_t points = 20001)
{
  // The coefficients are those of a polynomial in the point index. At index 20000 the terms are
  // 100 + 200 + 40, and the spacing grows from 0.01 to about 0.014.
  s.setAxis({100.0, 0.01, 1e-7, 0.0, 0.0}, false, points);
  s.full().assign(points, 0.0);
}

// m/z = (10 + 0.0005 i + 1e-10 i^2)^2: time-of-flight like, 100 to about 441.
void rootAxis(Signal& s, uint32_t points = 20001)
{
  // With the flag set, the polynomial gives the square root of m/z, so the spacing in m/z widens
  // towards the end.
  s.setAxis({10.0, 0.0005, 1e-10, 0.0, 0.0}, true, points);
  s.full().assign(points, 0.0);
}

// The initial 0.0 makes accumulate add in double; an integer 0 would truncate at each step.
double sum(const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0); }

}  // namespace

// Checks that the envelope is a Poisson distribution cut off after isotopeCount terms and scaled
// back to a sum of 1. The scaling leaves the ratio of neighbouring terms at lambda / k, which is
// why the ratios can be tested without knowing the factor.
TEST(IsotopeEnvelope, CountAndNormalisation)
{
  EXPECT_EQ(raxoeng::isotopeCount(0.0), 1u);
  EXPECT_GE(raxoeng::isotopeCount(0.1), 1u);
  EXPECT_GE(raxoeng::isotopeCount(0.29), 1u);
  for (double mass : {100.0, 1000.0, 2500.0, 10000.0, 50000.0}) {
    std::vector<double> p;
    const std::size_t n = raxoeng::isotopeEnvelope(mass, p);
    ASSERT_EQ(n, p.size());
    EXPECT_EQ(n, raxoeng::isotopeCount(mass * Signal::kLambdaPerMass));
    EXPECT_NEAR(sum(p), 1.0, 1e-12) << mass;
    const double lambda = mass * Signal::kLambdaPerMass;
    for (std::size_t k = 1; k < n; ++k) EXPECT_NEAR(p[k] / p[k - 1], lambda / k, 1e-12);
  }
}

TEST(SignalAxis, IndexOfInvertsMzAtOnBothAxes)
{
  for (bool root : {false, true}) {
    // Passing the parameters explicitly keeps the registry setting, which a default-constructed
    // Signal reads, out of the test.
    Signal s(RefineParams{});
    root ? rootAxis(s) : linearAxis(s);
    EXPECT_EQ(s.sqrtAxis(), root);
    for (double i : {0.0, 0.5, 1.0, 17.25, 1000.0, 12345.6, 19999.0, 20000.0}) {
      EXPECT_NEAR(s.indexOf(s.mzAt(i), false), i, 1e-6) << root << " " << i;
    }
    // An m/z below the axis gives index 0 even without the limiting flag. Above the axis the flag
    // decides between the last index and an extrapolated one.
    EXPECT_EQ(s.indexOf(s.firstMz() - 1.0, false), 0.0);
    EXPECT_EQ(s.indexOf(s.lastMz() + 5.0, true), 20000.0);
    EXPECT_GT(s.indexOf(s.lastMz() + 5.0, false), 20000.0);  // extrapolated
    // floorIndexOf rounds down and stays on the axis at both ends, so its result can be used
    // directly as an index.
    EXPECT_EQ(s.floorIndexOf(s.mzAt(123.4)), 123u);
    EXPECT_EQ(s.floorIndexOf(s.lastMz() + 1.0), 20000u);
    EXPECT_EQ(s.floorIndexOf(1.0), 0u);
  }
}

TEST(SignalAxis, InversionFailsInsteadOfLooping)
{
  // A flat axis: the derivative is zero.
  Signal flat(RefineParams{});
  flat.setAxis({100.0, 0.0}, false, 10);
  EXPECT_EQ(appErrorCode([&] { flat.indexOf(150.0, false); }), int32_t(0x80040827));
  // An axis that turns back below m/z 200: Newton has no root to converge to.
  Signal bent(RefineParams{});
  // m/z = 100 + i - i^2 peaks at 100.25 for i = 0.5, so 200 is out of reach.
  bent.setAxis({100.0, 1.0, -1.0}, false, 10);
  EXPECT_EQ(appErrorCode([&] { bent.indexOf(200.0, false); }), int32_t(0x80040827));
  // 100.1 does lie on the rising part, near i = 0.11, and the same axis inverts without an error.
  EXPECT_EQ(appErrorCode([&] { bent.floorIndexOf(100.1); }), 0);
}

// The area passed in is spread over the points, so their plain sum returns it. The allowance of 3
// in 1000 covers the tails outside the peak range and the sampling.
TEST(SignalModel, AddModelSumsToTheAreaInsideTheRange)
{
  struct Case {
    bool root;
    double mass;
    int16_t charge;
    double sigma;
  };
  for (const Case& c : {Case{false, 150.0, 1, 0.02}, Case{false, 400.0, 2, 0.05}, Case{true, 1500.0, 5, 0.01},
                        Case{true, 300.0, 1, 0.003}}) {
    Signal s(RefineParams{});
    c.root ? rootAxis(s) : linearAxis(s);
    uint32_t first = 0, last = 0;
    s.peakRange(c.mass, c.charge, c.sigma, first, last, true);
    std::vector<double> out;
    s.addModel(c.mass, c.charge, c.sigma, 1000.0, first, last, out);
    ASSERT_EQ(out.size(), last - first + 1);
    EXPECT_NEAR(sum(out), 1000.0, 3.0) << c.mass;
    // The highest point lies on one of the isotopes at (M + k x 1.0029) / z.
    const std::size_t top = std::max_element(out.begin(), out.end()) - out.begin();
    // Finds the isotope nearest to the highest point, since for heavier masses that need not be
    // the first one. No proton mass enters: mass 1500 at charge 5 starts at m/z 300, with isotopes
    // about 0.2 apart.
    const double k = std::round((s.mzAt(first + top) * c.charge - c.mass) / Signal::kIsotopeSpacing);
    EXPECT_NEAR(s.mzAt(first + top), (c.mass + k * Signal::kIsotopeSpacing) / c.charge, 2.0 * c.sigma + 0.02)
        << c.mass;
  }
}

TEST(SignalModel, RangesAndPreconditions)
{
  Signal s(RefineParams{});
  linearAxis(s, 1000);
  std::vector<double> out;
  // With 1000 points the last valid index is 999. The end index is inclusive, so 1000 is already
  // refused.
  EXPECT_EQ(assertText([&] { s.addModel(150, 1, 0.02, 1, 10, 1000, out); }), L"end >= m_num_pts");
  EXPECT_EQ(assertText([&] { s.addModel(150, 1, 0.02, 1, 20, 10, out); }), L"beg > end");
  // A peak far away from first..last contributes nothing.
  s.addModel(105.0, 1, 0.01, 1, 800, 900, out);
  EXPECT_EQ(sum(out), 0.0);

  uint32_t first = 0, last = 0;
  // Without the limiting flag the range may run past the last point, and addModel would refuse it.
  // Ranges meant for indexing need the flag.
  s.peakRange(s.lastMz(), 1, 0.05, first, last, false);
  EXPECT_GT(last, 999u);
  s.peakRange(s.lastMz(), 1, 0.05, first, last, true);
  EXPECT_EQ(last, 999u);
  s.peakRange(100.0, 1, 0.05, first, last, true);
  EXPECT_EQ(first, 0u);
}

TEST(SignalModel, ProductsAndMatchScore)
{
  Signal s(RefineParams{});
  linearAxis(s);
  uint32_t first = 0, last = 0;
  s.peakRange(200.0, 1, 0.02, first, last, true);
  std::vector<double> model;
  s.addModel(200.0, 1, 0.02, 50.0, first, last, model);
  // The signal becomes exactly 50 times the unit model, which fixes both products: dot is 50 x
  // norm2, and the score, dot / sqrt(norm2), is 50 x sqrt(norm2).
  for (std::size_t j = 0; j < model.size(); ++j) s.full()[first + j] = model[j];
  double dot = 0.0, norm2 = 0.0;
  std::vector<double> unit;
  s.modelProducts(200.0, 1, 0.02, first, last, dot, norm2, unit);
  EXPECT_NEAR(dot, 50.0 * norm2, 1e-9);
  EXPECT_NEAR(s.matchScore(200.0, 1, 0.02, first, last), 50.0 * std::sqrt(norm2), 1e-9);
  // A shifted model matches worse.
  EXPECT_LT(s.matchScore(200.05, 1, 0.02, first, last), s.matchScore(200.0, 1, 0.02, first, last));
  EXPECT_EQ(assertText([&] { s.modelProducts(NAN, 1, 0.02, first, last, dot, norm2, unit); }), L"mass is NAN");
  EXPECT_EQ(assertText([&] { s.modelProducts(200, 1, NAN, first, last, dot, norm2, unit); }), L"width is NAN");
}

TEST(SignalPeakRecord, DefaultsAndRange)
{
  // A default record marks itself empty through the largest index, the unknown charge 32767 and
  // selector -1. The constructor with a range asserts when the first index exceeds the last.
  raxoeng::SignalPeak p;
  EXPECT_FALSE(p.holdsPeak());
  EXPECT_EQ(p.first_idx, 4294967295u);
  EXPECT_EQ(p.peak.charge, 32767);
  EXPECT_EQ(p.peak.selector, -1);
  EXPECT_EQ(raxoeng::SignalPeak(3, 7).last_idx, 7u);
  EXPECT_EQ(assertText([] { raxoeng::SignalPeak(7, 3); }), L"Invalid peak range");
}
