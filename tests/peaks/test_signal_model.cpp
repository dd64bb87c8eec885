// The model evaluation reads the normal-CDF table through its own index arithmetic, in a
// vector and a scalar form: both must give exactly the doubles of the table's own look-up, and
// the model exactly those of the plain loop over the points, for any centre and width, also at
// the table's interval bounds and outside -4..4.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "eng/signal.h"
#include "eng/signal_axis_index.h"
#include "eng/signal_kernels.h"
#include "math_xtra/normal_cdf_table.h"

namespace {

using math_xtra::NormalCdfTable;
namespace kernels = raxoeng::signal_kernels;

bool sameBits(double a, double b)
{
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Edges whose t = (edge - mu) / sk falls on and beside the table's interval bounds near -4, 0
// and 4, at random inside and outside -4..4 and far outside; padded to whole vectors.
std::vector<double> testEdges(double mu, double sk, std::mt19937& random)
{
  std::vector<double> edges;
  std::uniform_real_distribution<double> anywhere(-6.0, 6.0);
  for (int k = 0; k < 96; ++k) {
    double t = anywhere(random);
    if (k < 16) t = -4.0 + k * NormalCdfTable::kInterval;
    if (k >= 16 && k < 32) t = 4.0 - (k - 16) * NormalCdfTable::kInterval;
    if (k >= 32 && k < 40) t = (k - 36) * NormalCdfTable::kInterval;
    const double edge = mu + t * sk;
    edges.push_back(edge);
    edges.push_back(std::nextafter(edge, -HUGE_VAL));
    edges.push_back(std::nextafter(edge, HUGE_VAL));
  }
  for (double t : {-4.0, 4.0, -4.000125, 4.000125, -1e300, 1e300}) edges.push_back(mu + t * sk);
  edges.push_back(HUGE_VAL);
  edges.push_back(-HUGE_VAL);
  while (edges.size() % kernels::kLanes != 0) edges.push_back(mu);
  return edges;
}

struct Axis {
  std::vector<double> coeffs;
  bool sqrtAxis;
  uint32_t points;
};

// Square-root axes with curvature (time of flight), a linear one with curvature and a coarse
// linear one.
std::vector<Axis> testAxes()
{
  return {{{14.0, 0.0009, 2e-9, -1e-14, 3e-20}, true, 40000},
          {{300.0, 0.02, 1e-8, 0.0, 0.0}, false, 60000},
          {{20.0, 0.0025, -1e-8, 2e-13, 0.0}, true, 10000},
          {{400.0, 0.16, 0.0, 0.0, 0.0}, false, 10000}};
}

// The model as one loop over the points of each isotope term, reading the table's own look-up.
std::vector<double> plainModel(const raxoeng::Signal& signal, double mass, int16_t charge, double sigma,
                               double amplitude, uint32_t first, uint32_t last)
{
  const PAL::SmartPtr<NormalCdfTable> table = math_xtra::sharedNormalCdfTable();
  const int64_t width = static_cast<int64_t>(last) - first;
  std::vector<double> out(static_cast<std::size_t>(width + 1), 0.0);
  std::vector<double> terms;
  const std::size_t n = raxoeng::isotopeEnvelope(mass, terms);
  for (std::size_t k = 0; k < n; ++k) {
    const double mu = mass / charge + static_cast<double>(k) * raxoeng::Signal::kIsotopeSpacing / charge;
    const double sk = std::sqrt(sigma * sigma + static_cast<double>(k) * raxoeng::Signal::kIsotopeVariance);
    int64_t lower = static_cast<int64_t>(std::floor(signal.indexOf(mu - 3.0 * sk, true))) - first - 1;
    int64_t upper = static_cast<int64_t>(std::floor(signal.indexOf(mu + 3.0 * sk, true))) - first + 2;
    lower = std::min<int64_t>(std::max<int64_t>(lower, 0), width);
    upper = std::min<int64_t>(std::max<int64_t>(upper, 0), width);
    const double weight = amplitude * terms[k];
    double previous = table->lookup((signal.mzAt(static_cast<double>(lower + first) - 0.5) - mu) / sk);
    for (int64_t j = lower; j <= upper; ++j) {
      const double current = table->lookup((signal.mzAt(static_cast<double>(j + first) + 0.5) - mu) / sk);
      out[static_cast<std::size_t>(j)] += (current - previous) * weight;
      previous = current;
    }
  }
  return out;
}

// The axis fit's power and residual sums of the preparation: the vector forms are the scalar
// forms to the bit, on even grids, time-of-flight-like axes and short spectra (the residual
// forms' tails of fewer than four or eight points), from m/z and intensity pairs.
TEST(ModelLookUps, AxisFitSumsOfTheVectorFormAreTheScalarOnes)
{
  std::mt19937 random(31);
  std::uniform_real_distribution<double> jitter(-1e-4, 1e-4);
  for (int trial = 0; trial < 60; ++trial) {
    const std::size_t count = trial < 24 ? static_cast<std::size_t>(trial + 1) : 50 + random() % 30000;
    std::vector<double> pairs(2 * count);
    const double start = 50.0 + trial * 7.5;
    for (std::size_t j = 0; j < count; ++j) {
      const double t = static_cast<double>(j);
      const double root = std::sqrt(start) + 0.0004 * t;
      pairs[2 * j] = trial % 2 == 0 ? start + 0.01 * t + jitter(random) : root * root;
      pairs[2 * j + 1] = 100.0 + t;
    }
    double fastS[9] = {1.5}, fastT[5] = {}, fastU[5] = {};
    double slowS[9] = {1.5}, slowT[5] = {}, slowU[5] = {};
    kernels::axisPowerSums(pairs.data(), 2, count, fastS, fastT, fastU);
    kernels::axisPowerSumsScalar(pairs.data(), 2, count, slowS, slowT, slowU);
    for (int k = 0; k < 9; ++k) EXPECT_TRUE(sameBits(fastS[k], slowS[k])) << "trial " << trial << " S" << k;
    for (int k = 0; k < 5; ++k) EXPECT_TRUE(sameBits(fastT[k], slowT[k])) << "trial " << trial << " T" << k;
    for (int k = 0; k < 5; ++k) EXPECT_TRUE(sameBits(fastU[k], slowU[k])) << "trial " << trial << " U" << k;

    const double root[5] = {std::sqrt(start), 0.0004, 1e-9, -2e-13, 3e-18};
    const double linear[5] = {start, 0.01, 2e-8, -1e-12, 4e-17};
    double fast[4] = {0.25, 0.0, 0.0, 0.0};
    double slow[4] = {0.25, 0.0, 0.0, 0.0};
    kernels::axisResidualSums(pairs.data(), 2, count, root, linear, fast);
    kernels::axisResidualSumsScalar(pairs.data(), 2, count, root, linear, slow);
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(sameBits(fast[k], slow[k])) << "trial " << trial << " residual " << k;
  }
}

}  // namespace

// An m/z that is no number or infinite (which the preparation's order check lets pass) makes the
// same sums no number or infinite in the vector forms as in the scalar form, wherever it lies in
// a vector of eight or in the tail; the other sums stay the same to the bit.
TEST(ModelLookUps, AxisFitSumsSeeNaNAndInfinityAsTheScalarFormDoes)
{
  const double faults[] = {std::nan(""), HUGE_VAL, -HUGE_VAL, -0.0};
  for (std::size_t count : {std::size_t{13}, std::size_t{21}}) {
    for (std::size_t at = 0; at < count; ++at) {
      for (double fault : faults) {
        std::vector<double> pairs(2 * count);
        for (std::size_t j = 0; j < count; ++j) pairs[2 * j] = 300.0 + 0.01 * static_cast<double>(j);
        pairs[2 * at] = fault;
        double fastS[9] = {}, fastT[5] = {}, fastU[5] = {};
        double slowS[9] = {}, slowT[5] = {}, slowU[5] = {};
        kernels::axisPowerSums(pairs.data(), 2, count, fastS, fastT, fastU);
        kernels::axisPowerSumsScalar(pairs.data(), 2, count, slowS, slowT, slowU);
        const auto same = [](double a, double b) { return (std::isnan(a) && std::isnan(b)) || sameBits(a, b); };
        for (int k = 0; k < 9; ++k) EXPECT_TRUE(same(fastS[k], slowS[k])) << "at " << at << " fault " << fault << " S" << k;
        for (int k = 0; k < 5; ++k) {
          EXPECT_TRUE(same(fastT[k], slowT[k])) << "at " << at << " fault " << fault << " T" << k;
          EXPECT_TRUE(same(fastU[k], slowU[k])) << "at " << at << " fault " << fault << " U" << k;
        }
      }
    }
  }
}

// The axis values at the points and at their edges: the vector forms are the scalar form to the
// bit, for every tail length of a vector of four and of eight, edges from -1/2 or points from an
// index past 0, coefficients that are -0, huge, not finite or no number, squared or not.
TEST(ModelLookUps, AxisValuesOfTheVectorFormsAreTheScalarOnes)
{
  std::vector<std::vector<double>> coefficientSets;
  for (const Axis& axis : testAxes()) coefficientSets.push_back(axis.coeffs);
  coefficientSets.push_back({-0.0, -0.0, -0.0, -0.0, -0.0});
  coefficientSets.push_back({0.0, -1e-300, 1e300, -0.0, 1e-320});
  coefficientSets.push_back({1.0, HUGE_VAL, 0.0, 0.0, 0.0});
  coefficientSets.push_back({1.0, 2.0, -HUGE_VAL, 0.0, 1e-3});
  coefficientSets.push_back({std::nan(""), 1.0, 0.0, 0.0, 0.0});
  coefficientSets.push_back({3.0, -2.0, 0.5, -1e-2, 1e-4});
  struct Start {
    int64_t first;
    double offset;
  };
  const Start starts[] = {{-1, 0.5}, {0, 0.0}, {0, -0.5}, {7, 0.5}, {-9, 0.25}, {123456789, 0.0}};
  for (const std::vector<double>& c : coefficientSets) {
    for (const Start& start : starts) {
      for (std::size_t count : {0u, 1u, 3u, 4u, 5u, 7u, 8u, 9u, 11u, 12u, 13u, 15u, 16u, 17u, 1001u}) {
        for (bool square : {false, true}) {
          std::vector<double> fast(count + 1, 42.0);
          std::vector<double> slow(count + 1, 42.0);
          kernels::polynomialValues(c.data(), c.size(), start.first, start.offset, count, square, fast.data());
          kernels::axisPolynomialValuesScalar(c.data(), start.first, start.offset, count, square, slow.data());
          for (std::size_t i = 0; i <= count; ++i) {
            ASSERT_TRUE(sameBits(fast[i], slow[i]))
                << "c0 " << c[0] << " first " << start.first << " count " << count << " i " << i << ": " << fast[i]
                << " against " << slow[i];
          }
        }
      }
    }
  }
  // The scalar form is Signal::mzAt's Horner steps.
  const Axis axis = testAxes().front();
  raxoeng::Signal signal{raxoeng::RefineParams()};
  signal.setAxis(axis.coeffs, axis.sqrtAxis, axis.points);
  std::vector<double> edges(37);
  kernels::polynomialValues(axis.coeffs.data(), axis.coeffs.size(), -1, 0.5, edges.size(), true, edges.data());
  for (std::size_t i = 0; i < edges.size(); ++i) {
    EXPECT_TRUE(sameBits(edges[i], signal.mzAt(static_cast<double>(i) - 0.5))) << i;
  }
}

// The check that an extended axis rises and stays finite: the vector form gives the scalar
// form's answer for a fault (a step down, a tie, -0 after +0, a NaN, an infinity) at every place
// of a vector and of its tail, and the first value is only a value to rise from.
TEST(ModelLookUps, RisingCheckOfTheVectorFormIsTheScalarOne)
{
  const double faults[] = {-1.0, 0.0, std::nan(""), HUGE_VAL, -HUGE_VAL};
  for (std::size_t count : {2u, 3u, 4u, 5u, 6u, 8u, 9u, 12u, 13u}) {
    std::vector<double> rising(count);
    for (std::size_t i = 0; i < count; ++i) rising[i] = 100.0 + 0.01 * static_cast<double>(i);
    for (std::size_t from : {std::size_t{1}, std::size_t{2}}) {
      if (from > count) continue;
      EXPECT_TRUE(kernels::risingAndFinite(rising.data(), from, count));
      EXPECT_TRUE(kernels::risingAndFiniteScalar(rising.data(), from, count));
      for (std::size_t at = 0; at < count; ++at) {
        for (double fault : faults) {
          std::vector<double> values = rising;
          // A step down or a tie with the value before; else the fault's own value.
          values[at] = fault == -1.0 ? (at > 0 ? values[at - 1] - 1.0 : -1.0)
                                     : (fault == 0.0 ? (at > 0 ? values[at - 1] : 0.0) : fault);
          const bool expected = kernels::risingAndFiniteScalar(values.data(), from, count);
          EXPECT_EQ(kernels::risingAndFinite(values.data(), from, count), expected)
              << "count " << count << " from " << from << " at " << at << " fault " << fault;
        }
      }
    }
  }
  const double signedZeros[] = {-1.0, 0.0, -0.0, 1.0, 2.0};
  EXPECT_FALSE(kernels::risingAndFinite(signedZeros, 1, 5));
  EXPECT_FALSE(kernels::risingAndFiniteScalar(signedZeros, 1, 5));
  const double fromMinusInfinity[] = {-HUGE_VAL, 0.0, 1.0, 2.0, 3.0};
  EXPECT_TRUE(kernels::risingAndFinite(fromMinusInfinity, 1, 5));
  EXPECT_TRUE(kernels::risingAndFiniteScalar(fromMinusInfinity, 1, 5));
}

TEST(ModelLookUps, EdgeLookUpsGiveTheTablesOwnValues)
{
  const PAL::SmartPtr<NormalCdfTable> table = math_xtra::sharedNormalCdfTable();
  const double* padded = kernels::paddedCdfTable();
  std::mt19937 random(11);
  std::uniform_real_distribution<double> centre(100.0, 4000.0);
  std::uniform_real_distribution<double> logWidth(std::log(1e-4), std::log(2.0));
  std::size_t checked = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    const double mu = centre(random);
    const double sk = std::exp(logWidth(random));
    const std::vector<double> edges = testEdges(mu, sk, random);
    const int64_t count = static_cast<int64_t>(edges.size());
    std::vector<double> fast(edges.size());
    std::vector<double> scalar(edges.size());
    kernels::edgeCdfValues(padded, edges.data(), count, mu, sk, fast.data());
    kernels::edgeCdfValuesScalar(padded, edges.data(), count, mu, sk, scalar.data());
    for (std::size_t e = 0; e < edges.size(); ++e) {
      const double expected = table->lookup((edges[e] - mu) / sk);
      ASSERT_TRUE(sameBits(fast[e], expected)) << "mu " << mu << " sk " << sk << " edge " << edges[e];
      ASSERT_TRUE(sameBits(scalar[e], expected)) << "mu " << mu << " sk " << sk << " edge " << edges[e];
      ++checked;
    }
  }
  EXPECT_GT(checked, 800000u);
}

TEST(ModelLookUps, TermModelIsTheScalarDifferencesOfTheLookUps)
{
  const double* padded = kernels::paddedCdfTable();
  std::mt19937 random(17);
  std::uniform_real_distribution<double> centre(100.0, 4000.0);
  std::uniform_real_distribution<double> logWidth(std::log(1e-4), std::log(2.0));
  std::uniform_real_distribution<double> start(0.0, 5.0);
  for (int trial = 0; trial < 3000; ++trial) {
    const double mu = centre(random);
    const double sk = std::exp(logWidth(random));
    std::vector<double> edges = testEdges(mu, sk, random);
    // Every count from 2 up, so that the last vector holds each number of points.
    const int64_t count = 2 + trial % static_cast<int64_t>(edges.size() - 2);
    for (int64_t e = 0; e < 2 * kernels::kLanes; ++e) edges.push_back(mu);
    const double weights[] = {1.0, 57.125, -0.0, HUGE_VAL, std::nan("")};
    const double weight = weights[trial % 5];
    std::vector<double> before(edges.size());
    for (double& value : before) value = trial % 7 == 0 ? -0.0 : start(random);
    std::vector<double> scalar = before;
    std::vector<double> values(edges.size());
    kernels::addTermModelScalar(padded, edges.data(), count, mu, sk, weight, values.data(), scalar.data());
    // The form the processor picks, then each vector form it has.
    for (int width : {0, 4, 8}) {
      std::vector<double> fast = before;
      if (width == 0) {
        kernels::addTermModel(padded, edges.data(), count, mu, sk, weight, values.data(), fast.data());
      } else if (!kernels::addTermModelVector(width, padded, edges.data(), count, mu, sk, weight, fast.data())) {
        continue;
      }
      for (std::size_t j = 0; j < fast.size(); ++j) {
        ASSERT_TRUE(sameBits(fast[j], scalar[j]))
            << "width " << width << " mu " << mu << " sk " << sk << " count " << count << " point " << j;
      }
    }
  }
}

// The 8-lane form reads no edge and writes no point past its own: the edges and the points
// each end where an unreadable page begins.
TEST(ModelLookUps, EightLaneTermModelStaysInsideItsEdges)
{
  const double* padded = kernels::paddedCdfTable();
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  char* area = static_cast<char*>(mmap(nullptr, 4 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(area, MAP_FAILED);
  ASSERT_EQ(mprotect(area + page, page, PROT_NONE), 0);
  ASSERT_EQ(mprotect(area + 3 * page, page, PROT_NONE), 0);
  double* edgeEnd = reinterpret_cast<double*>(area + page);
  double* pointEnd = reinterpret_cast<double*>(area + 3 * page);
  bool ran = true;
  for (int64_t count = 2; count <= 41 && ran; ++count) {
    const double mu = 500.0 + static_cast<double>(count);
    const double sk = 0.013;
    double* edges = edgeEnd - count;
    for (int64_t e = 0; e < count; ++e) edges[e] = mu + (static_cast<double>(e) - count / 2.0) * 0.0071;
    // The scalar form on a copy with the room its contract asks.
    std::vector<double> copy(edges, edgeEnd);
    copy.resize(copy.size() + 2 * kernels::kLanes, mu);
    std::vector<double> values(copy.size());
    std::vector<double> scalar(static_cast<std::size_t>(count - 1), 0.25);
    kernels::addTermModelScalar(padded, copy.data(), count, mu, sk, 3.5, values.data(), scalar.data());
    double* target = pointEnd - (count - 1);
    for (int64_t j = 0; j < count - 1; ++j) target[j] = 0.25;
    ran = kernels::addTermModelVector(8, padded, edges, count, mu, sk, 3.5, target);
    for (int64_t j = 0; ran && j < count - 1; ++j) {
      ASSERT_TRUE(sameBits(target[j], scalar[static_cast<std::size_t>(j)])) << "count " << count << " point " << j;
    }
  }
  munmap(area, 4 * page);
  if (!ran) GTEST_SKIP() << "no 8-lane form on this processor";
}

// The terms' count is the counting loop's own (the terms are filled the same way whatever
// gave the count).
void expectCountedEnvelope(double mass)
{
  std::vector<double> terms;
  const std::size_t n = raxoeng::isotopeCount(mass * raxoeng::Signal::kLambdaPerMass);
  ASSERT_EQ(raxoeng::isotopeEnvelope(mass, terms), n) << "mass " << mass;
  ASSERT_EQ(terms.size(), n);
}

TEST(ModelLookUps, IsotopeCountIsThatOfTheCountingLoop)
{
  // Masses everywhere up to beyond the fitted range, and a few units of the last place around
  // every mass where the count changes.
  std::mt19937 random(23);
  std::uniform_real_distribution<double> jitter(0.0, 1.0);
  double previous = 0.0;
  int changes = 0;
  for (double grid = 0.0; grid < 40000.0; grid += 7.0) {
    const double mass = grid + 7.0 * jitter(random);
    expectCountedEnvelope(mass);
    if (raxoeng::isotopeCount(mass * raxoeng::Signal::kLambdaPerMass) !=
        raxoeng::isotopeCount(previous * raxoeng::Signal::kLambdaPerMass)) {
      ++changes;
      double below = previous;
      double above = mass;
      const std::size_t count = raxoeng::isotopeCount(above * raxoeng::Signal::kLambdaPerMass);
      for (int step = 0; step < 80; ++step) {
        const double middle = below + 0.5 * (above - below);
        (raxoeng::isotopeCount(middle * raxoeng::Signal::kLambdaPerMass) == count ? above : below) = middle;
      }
      double near = above;
      for (int ulp = 0; ulp < 4; ++ulp) near = std::nextafter(near, -HUGE_VAL);
      for (int ulp = 0; ulp < 8; ++ulp, near = std::nextafter(near, HUGE_VAL)) expectCountedEnvelope(near);
    }
    previous = mass;
  }
  EXPECT_GT(changes, 30);
  for (double mass : {0.0, -5.0, 1e-300, std::nan("")}) expectCountedEnvelope(mass);
}

TEST(ModelLookUps, ModelIsThePlainLoopOverThePoints)
{
  std::mt19937 random(3);
  for (const Axis& axis : testAxes()) {
    raxoeng::Signal signal{raxoeng::RefineParams()};
    signal.setAxis(axis.coeffs, axis.sqrtAxis, axis.points);
    std::uniform_real_distribution<double> where(signal.firstMz() - 5.0, signal.lastMz() + 5.0);
    std::uniform_real_distribution<double> logSigma(std::log(1e-4), std::log(1.5));
    std::uniform_int_distribution<int> charges(1, 5);
    std::vector<double> model;
    for (int trial = 0; trial < 4000; ++trial) {
      const int16_t charge = static_cast<int16_t>(charges(random));
      const double mass = where(random) * charge;
      const double sigma = std::exp(logSigma(random));
      const double amplitude = trial % 2 == 0 ? 1.0 : 123.25;
      uint32_t first = 0;
      uint32_t last = 0;
      signal.peakRange(mass, charge, sigma, first, last, true);
      // The range of the inverted bounds: one unit below the envelope, past its last term.
      std::vector<double> terms;
      const std::size_t n = raxoeng::isotopeEnvelope(mass, terms);
      const double lower = std::floor(signal.indexOf((mass - 1.0) / charge - 3.0 * sigma, true)) - 1.0;
      const double end = (mass + n * raxoeng::Signal::kIsotopeSpacing) / charge + 3.0 * sigma;
      const double upper = std::floor(signal.indexOf(end, true)) + 1.0;
      ASSERT_EQ(first, static_cast<uint32_t>(lower > 0.0 ? lower : 0.0));
      ASSERT_EQ(last, std::min(static_cast<uint32_t>(upper), axis.points - 1));
      signal.addModel(mass, charge, sigma, amplitude, first, last, model);
      const std::vector<double> expected = plainModel(signal, mass, charge, sigma, amplitude, first, last);
      ASSERT_EQ(model.size(), expected.size());
      for (std::size_t j = 0; j < model.size(); ++j) {
        ASSERT_TRUE(sameBits(model[j], expected[j])) << "mass " << mass << " charge " << charge << " sigma " << sigma
                                                     << " point " << first + j;
      }
    }
  }
}

TEST(ModelLookUps, CorrelationOfEveryPositionIsItsOwnSums)
{
  std::mt19937 random(7);
  std::uniform_real_distribution<double> value(-3.0, 5.0);
  std::uniform_int_distribution<int> runLength(1, 11);
  std::uniform_int_distribution<int> gapLength(0, 6);
  for (int trial = 0; trial < 300; ++trial) {
    // A template of runs of non-zero values with gaps between them, and a signal around it.
    std::vector<double> templ;
    std::vector<kernels::TemplateRun> runs;
    const int runCount = 1 + trial % 7;
    for (int r = 0; r < runCount; ++r) {
      templ.insert(templ.end(), static_cast<std::size_t>(gapLength(random)), 0.0);
      const int64_t first = static_cast<int64_t>(templ.size());
      for (int i = runLength(random); i > 0; --i) templ.push_back(value(random));
      runs.emplace_back(first, static_cast<int64_t>(templ.size()) - 1);
    }
    const int64_t length = static_cast<int64_t>(templ.size());
    std::vector<double> signal(static_cast<std::size_t>(length + 40 + trial % 13));
    for (double& s : signal) s = value(random);
    const int64_t offset = trial % length;
    const int64_t from = offset;
    const int64_t to = static_cast<int64_t>(signal.size()) - length + offset;

    std::vector<double> fast(signal.size(), -7.0);
    std::vector<double> scalar(signal.size(), -7.0);
    kernels::correlate(templ.data(), runs.data(), runs.size(), signal.data(), offset, from, to, fast.data());
    kernels::correlateScalar(templ.data(), runs.data(), runs.size(), signal.data(), offset, from, to,
                             scalar.data());
    for (int64_t j = 0; j < static_cast<int64_t>(signal.size()); ++j) {
      double expected = -7.0;
      if (j >= from && j <= to) {
        expected = 0.0;
        for (const kernels::TemplateRun& run : runs) {
          expected += kernels::dotProduct(templ.data() + run.first, signal.data() + (j - offset) + run.first,
                                          run.second - run.first + 1);
        }
      }
      ASSERT_TRUE(sameBits(fast[static_cast<std::size_t>(j)], expected)) << "trial " << trial << " position " << j;
      ASSERT_TRUE(sameBits(scalar[static_cast<std::size_t>(j)], expected)) << "trial " << trial << " position " << j;
    }
  }
}

TEST(ModelLookUps, VectorAxisInversionTakesTheSameNewtonSteps)
{
  std::mt19937 random(9);
  for (const Axis& axis : testAxes()) {
    raxoeng::Signal signal{raxoeng::RefineParams()};
    signal.setAxis(axis.coeffs, axis.sqrtAxis, axis.points);
    std::vector<double> derivative(axis.coeffs.size());
    for (std::size_t k = 0; k < axis.coeffs.size(); ++k) derivative[k] = k * axis.coeffs[k];
    const kernels::AxisModel model{axis.coeffs.data(), derivative.data(), axis.coeffs.size(), axis.sqrtAxis,
                                   signal.firstMz(),   signal.lastMz(),   axis.points - 1.0};
    // Inside, around and beyond the axis, on its points and between them, at its ends and 0.
    std::uniform_real_distribution<double> where(signal.firstMz() - 20.0, signal.lastMz() + 20.0);
    std::uniform_real_distribution<double> index(0.0, axis.points - 1.0);
    std::vector<double> mz;
    for (int v = 0; v < 20000; ++v) {
      if (v % 3 == 0) mz.push_back(where(random));
      if (v % 3 == 1) mz.push_back(signal.mzAt(index(random)));
      if (v % 3 == 2) mz.push_back(signal.mzAt(std::floor(index(random)) + 0.5));
    }
    mz.push_back(signal.firstMz());
    mz.push_back(signal.lastMz());
    mz.push_back(std::nextafter(signal.firstMz(), -HUGE_VAL));
    mz.push_back(std::nextafter(signal.lastMz(), HUGE_VAL));
    mz.push_back(0.0);
    std::vector<double> indices(mz.size());
    if (!kernels::invertAxis(model, mz.data(), mz.size(), indices.data(), raxoeng::Signal::kMaxNewtonSteps)) {
      GTEST_SKIP() << "no vector axis inversion on this processor";
    }
    for (std::size_t v = 0; v < mz.size(); ++v) {
      ASSERT_TRUE(sameBits(indices[v], signal.indexOf(mz[v], true))) << "m/z " << mz[v];
    }
  }
}

TEST(ModelLookUps, AnAxisTheVectorInversionCannotFollowIsLeftToTheScalarOne)
{
  // A flat stretch: the derivative of P(i) = 10 - (i - 5)^2 / 10 vanishes at i = 5.
  const std::vector<double> coeffs = {7.5, 1.0, -0.1, 0.0, 0.0};
  const std::vector<double> derivative = {0.0, 1.0, -0.2, 0.0, 0.0};
  const kernels::AxisModel model{coeffs.data(), derivative.data(), coeffs.size(), false, 7.5, 10.0, 5.0};
  const double mz[] = {8.0, 10.0, 9.0, 9.5};
  double indices[4] = {};
  EXPECT_FALSE(kernels::invertAxis(model, mz, 4, indices, 2));
}

// The m/z values an axis look-up is tried on: inside, around and beyond the axis, on its points,
// a rounding either side of them, half-way between them, at its ends. Entry v with v % 5 of 0,
// 1 or 4 lies off the points.
std::vector<double> lookUpMz(const raxoeng::Signal& signal, uint32_t points, std::mt19937& random)
{
  std::uniform_real_distribution<double> where(signal.firstMz() - 20.0, signal.lastMz() + 20.0);
  std::uniform_real_distribution<double> index(0.0, points - 1.0);
  std::vector<double> mz;
  for (int v = 0; v < 30000; ++v) {
    const double point = std::floor(index(random));
    if (v % 5 == 0) mz.push_back(where(random));
    if (v % 5 == 1) mz.push_back(signal.mzAt(index(random)));
    if (v % 5 == 2) mz.push_back(signal.mzAt(point));
    if (v % 5 == 3) mz.push_back(std::nextafter(signal.mzAt(point), v % 2 == 0 ? -HUGE_VAL : HUGE_VAL));
    if (v % 5 == 4) mz.push_back(signal.mzAt(point + 0.5));
  }
  for (double end : {signal.firstMz(), signal.lastMz()}) {
    mz.push_back(end);
    mz.push_back(std::nextafter(end, -HUGE_VAL));
    mz.push_back(std::nextafter(end, HUGE_VAL));
  }
  mz.push_back(0.0);
  return mz;
}

TEST(ModelLookUps, DirectIndexGivesTheFloorsOfTheNewtonInversion)
{
  std::mt19937 random(21);
  for (const Axis& axis : testAxes()) {
    raxoeng::Signal signal{raxoeng::RefineParams()};
    signal.setAxis(axis.coeffs, axis.sqrtAxis, axis.points);
    raxoeng::SignalAxisIndex index;
    index.build(axis.coeffs, axis.sqrtAxis, axis.points, signal.firstMz(), signal.lastMz());
    ASSERT_TRUE(index.usable());
    const std::vector<double> mz = lookUpMz(signal, axis.points, random);
    std::vector<int64_t> fast(mz.size());
    std::vector<int64_t> scalar(mz.size());
    kernels::floorIndices(index.table(), mz.data(), mz.size(), fast.data());
    kernels::floorIndicesScalar(index.table(), mz.data(), mz.size(), scalar.data());
    std::size_t offPoints = 0;
    std::size_t uncertain = 0;
    for (std::size_t v = 0; v < mz.size(); ++v) {
      ASSERT_EQ(fast[v], scalar[v]) << "m/z " << mz[v];
      const bool onPoint = v < 30000 && (v % 5 == 2 || v % 5 == 3);
      offPoints += onPoint ? 0 : 1;
      if (fast[v] == kernels::kUncertainFloor) {
        uncertain += onPoint ? 0 : 1;
        continue;
      }
      ASSERT_EQ(fast[v], static_cast<int64_t>(std::floor(signal.indexOf(mz[v], true)))) << "m/z " << mz[v];
    }
    // Values off the points are left to the inversion only at the ends of the axis.
    EXPECT_LT(uncertain, 8u) << "of " << offPoints;
  }
}

TEST(ModelLookUps, DirectIndexLeavesNaNToTheInversion)
{
  const Axis axis = testAxes().front();
  raxoeng::Signal signal{raxoeng::RefineParams()};
  signal.setAxis(axis.coeffs, axis.sqrtAxis, axis.points);
  raxoeng::SignalAxisIndex index;
  index.build(axis.coeffs, axis.sqrtAxis, axis.points, signal.firstMz(), signal.lastMz());
  ASSERT_TRUE(index.usable());
  const double mz[5] = {std::nan(""), signal.firstMz() + 1.0, 1e300, -1.0, std::nan("")};
  int64_t fast[5] = {};
  int64_t scalar[5] = {};
  EXPECT_FALSE(kernels::floorIndices(index.table(), mz, 5, fast));
  EXPECT_FALSE(kernels::floorIndicesScalar(index.table(), mz, 5, scalar));
  for (int64_t* floors : {fast, scalar}) {
    EXPECT_EQ(floors[0], kernels::kUncertainFloor);
    EXPECT_EQ(floors[2], axis.points - 1);
    EXPECT_EQ(floors[3], 0);
    EXPECT_EQ(floors[4], kernels::kUncertainFloor);
  }
}

TEST(ModelLookUps, AxisWhoseInversionIsNotProvenKeepsNoDirectIndex)
{
  struct Case {
    std::vector<double> coeffs;
    bool sqrtAxis;
    uint32_t points;
  };
  const Case cases[] = {
      // A flat stretch at i = 5.
      {{7.5, 1.0, -0.1, 0.0, 0.0}, false, 10},
      // Descending.
      {{400.0, -0.1, 0.0, 0.0, 0.0}, false, 100},
      // Bending so far that the linear estimate may lie thousands of points off.
      {{14.0, 0.0009, 2e-7, 0.0, 0.0}, true, 40000},
      // A square root that crosses zero within the reach of the steps.
      {{0.001, 0.01, 0.0, 0.0, 0.0}, true, 1000},
      // Too few coefficients or points.
      {{10.0}, false, 100},
      {{10.0, 0.1}, false, 1},
  };
  for (const Case& c : cases) {
    raxoeng::SignalAxisIndex index;
    index.build(c.coeffs, c.sqrtAxis, c.points, 1.0, 2.0);
    EXPECT_FALSE(index.usable()) << c.coeffs[0];
  }
}
