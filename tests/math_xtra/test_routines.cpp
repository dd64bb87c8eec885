// Numerical routines: normal distribution function and its table, medians, the running
// median against a brute-force median, polynomial fits from power sums, the packed factor
// routines and the quasi-Newton minimiser.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "math_xtra/math_xtra.h"
#include "pal/assert_failure.h"

using namespace math_xtra;

namespace {

double bruteMedian(const std::vector<double>& in, std::size_t from, std::size_t to)
{
  std::vector<double> w(in.begin() + from, in.begin() + to);
  std::nth_element(w.begin(), w.begin() + w.size() / 2, w.end());
  return w[w.size() / 2];
}

std::vector<double> bruteRunningMedian(const std::vector<double>& in, std::size_t length)
{
  const std::size_t m = in.size();
  length = std::min(length, m);
  const std::size_t h = (length - 1) / 2;
  std::vector<double> out(m);
  for (std::size_t i = 0; i < m; ++i) {
    const std::size_t k = std::min(h, std::min(i, m - 1 - i));
    out[i] = bruteMedian(in, i - k, i + k + 1);
  }
  return out;
}

std::wstring assertText(const std::function<void()>& f)
{
  try {
    f();
  } catch (const PAL::AssertFailure& e) {
    return e.message();
  }
  return L"(no failure)";
}

}  // namespace

TEST(NormalCdf, CentreSymmetryAndAccuracy)
{
  EXPECT_NEAR(normalCdf(0.0), 0.5, 1e-7);
  for (double x = -6.0; x <= 6.0; x += 0.01) {
    EXPECT_NEAR(normalCdf(-x), 1.0 - normalCdf(x), 2e-7) << x;
    EXPECT_NEAR(normalCdf(x), 0.5 * std::erfc(-x / std::sqrt(2.0)), 1.5e-7) << x;
  }
}

TEST(NormalCdfTable, EntriesAtEndsAndMiddle)
{
  PAL::SmartPtr<NormalCdfTable> table = sharedNormalCdfTable();
  ASSERT_EQ(table->size(), 64001u);
  EXPECT_EQ((*table)[0], normalCdf(-3.9999375));
  EXPECT_EQ((*table)[32000], normalCdf(0.0000625));
  EXPECT_EQ((*table)[64000], normalCdf(4.0000625));
  // One process-wide table.
  EXPECT_EQ(sharedNormalCdfTable().operator->(), table.operator->());
}

TEST(NormalCdfTable, LookupRules)
{
  PAL::SmartPtr<NormalCdfTable> table = sharedNormalCdfTable();
  EXPECT_EQ(table->lookup(-4.5), 0.0);
  EXPECT_EQ(table->lookup(4.5), 1.0);
  EXPECT_EQ(table->lookup(4.0), (*table)[64000]);
  EXPECT_EQ(table->lookup(0.0), (*table)[32000]);
  EXPECT_NEAR(table->lookup(1.0), normalCdf(1.0), 1e-4);
}

TEST(Median, OddEvenAndEmpty)
{
  std::vector<double> odd{3, 1, 2};
  EXPECT_EQ(median(odd), 2.0);
  EXPECT_EQ(odd, (std::vector<double>{1, 2, 3}));
  std::vector<double> even{4, 1, 3, 2};
  EXPECT_EQ(median(even), 2.5);
  std::vector<double> none;
  EXPECT_EQ(assertText([&] { median(none); }), L"No values present for median.");
}

TEST(EuclideanNorm, Values)
{
  EXPECT_EQ(euclideanNorm(std::vector<double>{}), 0.0);
  EXPECT_EQ(euclideanNorm(std::vector<double>{3, 4}), 5.0);
}

TEST(RunningMedian, SmallExampleAndPreconditions)
{
  std::vector<double> out;
  runningMedian({1, 9, 1, 9, 1}, 3, out);
  EXPECT_EQ(out, (std::vector<double>{1, 1, 9, 1, 1}));
  runningMedian({}, 5, out);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(assertText([&] { runningMedian({1, 2}, 1, out); }), L"filt_len too small");
}

TEST(RunningMedian, AgreesWithBruteForce)
{
  std::mt19937 rng(12345);
  std::uniform_real_distribution<double> value(-100.0, 100.0);
  std::uniform_int_distribution<int> coarse(0, 5);
  const std::size_t lengths[] = {2, 3, 4, 5, 7, 10, 11, 51, 100, 101, 998, 999};
  const std::size_t sizes[] = {1, 2, 3, 6, 50, 1000, 2500};
  for (std::size_t m : sizes) {
    std::vector<double> in(m);
    // Half the inputs have many ties.
    for (std::size_t i = 0; i < m; ++i) in[i] = (i % 2 == 0) ? value(rng) : coarse(rng);
    for (std::size_t length : lengths) {
      std::vector<double> out;
      runningMedian(in, static_cast<uint32_t>(length), out);
      ASSERT_EQ(out, bruteRunningMedian(in, length)) << "m=" << m << " L=" << length;
      EXPECT_EQ(out.front(), in.front());
      EXPECT_EQ(out.back(), in.back());
    }
  }
}

// The running median against a plain reference, bit for bit: each window sorted whole by value
// (NaN above every number, equal values by index), its middle element taken. A table of the
// cases the windows meet: a window of one point, even and odd lengths on both sides of the
// direct selection's size, windows longer than the array, ties, signed zeros, NaN, the ends,
// windows sparse among many points, long runs of equal or nearly equal values, and inputs
// mostly at one value (which takes no rank) with windows whose middle falls below, in and
// above it.
TEST(RunningMedian, MatchesTheSortedWindowBitForBit)
{
  const double nan = std::nan("");
  const auto ramp = [](std::size_t m, double step) {
    std::vector<double> v(m);
    for (std::size_t i = 0; i < m; ++i) v[i] = step * static_cast<double>(i);
    return v;
  };
  const auto noisy = [](std::size_t m, unsigned seed, int levels) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> level(0, levels - 1);
    std::vector<double> v(m);
    for (std::size_t i = 0; i < m; ++i) v[i] = 0.25 * level(rng) + (i % 97 < 3 ? 1000.0 : 0.0);
    return v;
  };
  // Values that agree in their leading 32 bits and differ after them, and mostly zeros, over
  // more than one piece of the polled work (4096 points).
  const auto nearOne = [](std::size_t m, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<double> v(m);
    for (std::size_t i = 0; i < m; ++i) v[i] = 1.0 + std::ldexp(static_cast<double>(rng() % 5000), -40);
    return v;
  };
  std::vector<double> mostlyZero = noisy(9000, 10, 50);
  for (std::size_t i = 0; i < mostlyZero.size(); ++i) {
    if (i % 10 < 7) mostlyZero[i] = i % 20 < 10 ? 0.0 : -0.0;
  }
  // A fine grid: mostly one value (0, or the level standing for points left out) with peaks and
  // dips, points just below and above it, and NaN, so that windows have their middle below, in
  // and above that value.
  const auto grid = [nan](std::size_t m, unsigned seed, double bulk, int share, std::size_t period) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_real_distribution<double> spread(-4.0, 4.0);
    std::vector<double> v(m);
    for (std::size_t i = 0; i < m; ++i) {
      const bool peak = i % period > period / 2 && i % period < period / 2 + 2 * period / 5;
      const int p = percent(rng);
      const double rise = i / period % 2 == 0 ? 50.0 : -50.0;
      v[i] = p < (peak ? share / 4 : share) ? bulk : bulk + spread(rng) + (peak ? rise : 0.0);
      if (p == 99 && i % 3 == 0) v[i] = nan;
    }
    return v;
  };
  // Bands of 25 points above a level and 5 below it between 20 points at it: windows of 101
  // whose middle lies above the level while the points at it enter and leave them.
  std::vector<double> bands(3000, 1.0);
  for (std::size_t i = 0; i < bands.size(); ++i) {
    const double step = static_cast<double>(i * 37 % 101) / 128.0;
    if (i % 50 < 25) bands[i] = 2.0 + step;
    if (i % 50 >= 25 && i % 50 < 30) bands[i] = i % 7 == 0 ? nan : 0.5 - step;
  }
  // One -0 amid a long run of +0: the median there is that -0.
  std::vector<double> oneNegativeZero = grid(2000, 12, 0.0, 100, 400);
  std::fill(oneNegativeZero.begin() + 900, oneNegativeZero.begin() + 1100, 0.0);
  oneNegativeZero[1000] = -0.0;
  std::vector<double> mountain = ramp(600, 1.0);
  for (std::size_t i = 300; i < 600; ++i) mountain[i] = static_cast<double>(600 - i);
  struct Case {
    const char* name;
    std::vector<double> in;
    uint32_t length;
  };
  const Case cases[] = {
      {"one point", {5.0}, 9},
      {"window of one", {3, 1, 2, 7}, 2},
      {"even length", {4, 8, 1, 9, 2, 2, 7, 3, 6, 5}, 4},
      {"direct size", {4, 8, 1, 9, 2, 2, 7, 3, 6, 5, 0, 1}, 7},
      {"just above direct", {4, 8, 1, 9, 2, 2, 7, 3, 6, 5, 0, 1, 8}, 9},
      {"even above direct", {4, 8, 1, 9, 2, 2, 7, 3, 6, 5, 0, 1, 8}, 10},
      {"longer than the array", {9, 1, 8, 2, 7, 3, 6, 4, 5, 5, 4, 6, 3, 7, 2, 8, 1}, 1000},
      {"all equal", std::vector<double>(50, 2.5), 21},
      {"signed zeros", {0.0, -0.0, 0.0, -0.0, -0.0, 1.0, 0.0, -0.0, -1.0, 0.0, -0.0, 0.0, 0.0, -0.0}, 9},
      {"NaN above numbers", {1, nan, 3, nan, nan, 2, -nan, 0, nan, 5, 4, nan, 1}, 9},
      {"rising", ramp(300, 0.5), 101},
      {"rise and fall", mountain, 51},
      {"ties and spikes", noisy(3000, 7, 9), 999},
      {"even, ties", noisy(2000, 8, 4), 998},
      {"short windows over many points", noisy(20000, 9, 1000), 11},
      {"equal leading bits", nearOne(9000, 11), 999},
      {"mostly zeros", mostlyZero, 501},
      {"grid mostly at +0", grid(4000, 13, 0.0, 90, 600), 201},
      {"grid mostly at -0", grid(3000, 14, -0.0, 90, 400), 101},
      {"grid half at a level", grid(3000, 15, 3.5, 50, 300), 51},
      {"grid half at a level, even", grid(3000, 16, 3.5, 50, 300), 50},
      {"bands beside a level", bands, 101},
      {"one -0 among +0", oneNegativeZero, 99},
      {"all at one level", std::vector<double>(300, 2.5), 99},
  };
  for (const Case& c : cases) {
    const std::vector<double>& in = c.in;
    const std::size_t m = in.size();
    const std::size_t h = (std::min<std::size_t>(c.length, m) - 1) / 2;
    std::vector<double> out;
    runningMedian(in, c.length, out);
    ASSERT_EQ(out.size(), m) << c.name;
    for (std::size_t i = 0; i < m; ++i) {
      const std::size_t k = std::min(h, std::min(i, m - 1 - i));
      std::vector<std::size_t> window(2 * k + 1);
      for (std::size_t j = 0; j < window.size(); ++j) window[j] = i - k + j;
      std::nth_element(window.begin(), window.begin() + k, window.end(), [&](std::size_t a, std::size_t b) {
        const bool aNan = std::isnan(in[a]);
        const bool bNan = std::isnan(in[b]);
        if (aNan != bNan) return bNan;
        if (!aNan && in[a] != in[b]) return in[a] < in[b];
        return a < b;
      });
      const double expected = in[window[k]];
      uint64_t got = 0;
      uint64_t want = 0;
      std::memcpy(&got, &out[i], sizeof got);
      std::memcpy(&want, &expected, sizeof want);
      ASSERT_EQ(got, want) << c.name << ": i=" << i << " got " << out[i] << ", want " << expected;
    }
  }
}

TEST(PolyFitFromMoments, LineThroughThreePoints)
{
  // Sums of (t, y) = (0, 1), (1, 3), (2, 5), weight 1.
  std::vector<double> S{3, 3, 5};
  std::vector<double> T{9, 13};
  std::vector<double> c;
  polyFitFromMoments(S, T, 2, c);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_NEAR(c[0], 1.0, 1e-12);
  EXPECT_NEAR(c[1], 2.0, 1e-12);
}

TEST(PolyFitFromMoments, Preconditions)
{
  std::vector<double> c;
  EXPECT_EQ(assertText([&] { polyFitFromMoments({1}, {1}, 0, c); }), L"num_coeffs is 0");
  EXPECT_EQ(assertText([&] { polyFitFromMoments({1, 2}, {1, 2}, 2, c); }), L"x_vals not big enough");
  EXPECT_EQ(assertText([&] { polyFitFromMoments({1, 2, 3}, {1}, 2, c); }), L"y_vals not big enough");
}

TEST(LdlFactors, SolveAndRankOneUpdates)
{
  // A = L D L^T with n = 3.
  const int n = 3;
  std::vector<double> A{2.0, 0.5, -0.25, 3.0, 0.75, 1.5};
  auto full = [&](const std::vector<double>& P) {
    // Reconstructs the full matrix from packed factors.
    std::vector<double> L(n * n, 0.0), D(n, 0.0), M(n * n, 0.0);
    for (int j = 0; j < n; ++j) {
      const int c = j * n - j * (j - 1) / 2;
      D[j] = P[c];
      L[j * n + j] = 1.0;
      for (int k = j + 1; k < n; ++k) L[k * n + j] = P[c + k - j];
    }
    for (int r = 0; r < n; ++r)
      for (int s = 0; s < n; ++s)
        for (int k = 0; k < n; ++k) M[r * n + s] += L[r * n + k] * D[k] * L[s * n + k];
    return M;
  };
  const std::vector<double> M = full(A);
  std::vector<double> b{1.0, -2.0, 0.5}, w(n);
  std::vector<double> x = b;
  ASSERT_EQ(solveLdl(A.data(), n, x.data(), w.data(), n), 0);
  for (int r = 0; r < n; ++r) {
    double s = 0.0;
    for (int c = 0; c < n; ++c) s += M[r * n + c] * x[c];
    EXPECT_NEAR(s, b[r], 1e-12);
  }
  EXPECT_EQ(solveLdl(A.data(), n, x.data(), w.data(), n - 1), -1);

  // Update by +0.7 z z^T and downdate by -0.3 z z^T (still positive definite).
  for (double sigma : {0.7, -0.3}) {
    for (int flag : {0, 1}) {
      std::vector<double> P = A;
      std::vector<double> z{0.4, -1.0, 0.6};
      std::vector<double> expect = M;
      for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) expect[r * n + c] += sigma * z[r] * z[c];
      if (flag == 1) {
        std::vector<double> t = z;
        solveLdl(P.data(), n, t.data(), w.data(), n);  // leaves L^-1 z in w
      }
      int rank = n;
      modifyLdl(P.data(), n, z.data(), sigma, w.data(), rank, flag, 0.0);
      EXPECT_EQ(rank, n);
      const std::vector<double> got = full(P);
      for (int k = 0; k < n * n; ++k) EXPECT_NEAR(got[k], expect[k], 1e-12) << sigma << " " << flag;
    }
  }
}

namespace {

struct Quadratic : MinimiserObjective {
  int calls = 0;
  double value(int, const double* x) override
  {
    ++calls;
    return (x[0] - 1.0) * (x[0] - 1.0) + (x[1] + 2.0) * (x[1] + 2.0);
  }
};

struct Rosenbrock : MinimiserObjective {
  double value(int, const double* x) override
  {
    return 100.0 * std::pow(x[1] - x[0] * x[0], 2) + std::pow(1.0 - x[0], 2);
  }
};

}  // namespace

TEST(QuasiNewtonMinimise, QuadraticFromOrigin)
{
  Quadratic F;
  double x[2] = {0.0, 0.0}, scale[2] = {1.0, 1.0}, g[2], A[3];
  double f = 0.0;
  quasiNewtonMinimise(F, 1, 2, x, scale, g, A, f, 10.0, 0.001, 0.001, 1000);
  EXPECT_NEAR(x[0], 1.0, 1e-2);
  EXPECT_NEAR(x[1], -2.0, 1e-2);
  EXPECT_NEAR(f, F.value(2, x), 0.0);
  EXPECT_LT(f, 1e-4);
  EXPECT_LE(F.calls, 1001);
}

TEST(QuasiNewtonMinimise, RosenbrockAndEvaluationLimit)
{
  Rosenbrock F;
  double x[2] = {-1.2, 1.0}, scale[2] = {1.0, 1.0}, g[2], A[3];
  double f = 0.0;
  quasiNewtonMinimise(F, 1, 2, x, scale, g, A, f, 10.0, 1e-6, 1e-8, 5000);
  EXPECT_NEAR(x[0], 1.0, 1e-2);
  EXPECT_NEAR(x[1], 1.0, 2e-2);

  Quadratic Q;
  double y[2] = {5.0, 5.0};
  f = 0.0;
  const int status = quasiNewtonMinimise(Q, 1, 2, y, scale, g, A, f, 10.0, 0.001, 1e-9, 5);
  EXPECT_EQ(status, kMinimiserEvalLimit);
  EXPECT_LE(Q.calls, 6);
  EXPECT_EQ(f, Q.value(2, y));
}

// An objective that ends the forward pass: the minimisation stops at the first point the forward
// pass moves to that satisfies it, with that point's value, and no central pass runs; an
// objective that never ends it, or ends it only where the search never goes, gives the
// minimisation it gave.
TEST(QuasiNewtonMinimise, TheObjectiveEndsTheForwardPass)
{
  struct Ending : Rosenbrock {
    double below;  // ends at a point whose x0 is above this
    int calls = 0;
    int asked = 0;
    std::vector<double> seen;
    double value(int n, const double* x) override
    {
      ++calls;
      const double v = Rosenbrock::value(n, x);
      seen.push_back(v);
      return v;
    }
    bool endsHere(int, const double* x) override
    {
      ++asked;
      return x[0] > below;
    }
  };
  struct Case {
    double below;
    MinimiserPasses passes;
    bool ends;
  };
  const Case cases[] = {
      {0.0, MinimiserPasses::kBoth, true},
      {0.0, MinimiserPasses::kForward, true},
      {10.0, MinimiserPasses::kBoth, false},
      {0.0, MinimiserPasses::kCentral, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.below << " " << static_cast<int>(c.passes));
    double scale[2] = {1.0, 1.0}, g[2], A[3];
    Ending ending;
    ending.below = c.below;
    double x[2] = {-1.2, 1.0};
    double f = 0.0;
    const int status = quasiNewtonMinimise(ending, 1, 2, x, scale, g, A, f, 10.0, 1e-6, 1e-8, 5000, c.passes);
    Rosenbrock plain;
    double y[2] = {-1.2, 1.0};
    double fPlain = 0.0;
    const int plainStatus = quasiNewtonMinimise(plain, 1, 2, y, scale, g, A, fPlain, 10.0, 1e-6, 1e-8, 5000, c.passes);
    if (c.ends) {
      EXPECT_EQ(status, kMinimiserEnded);
      EXPECT_GT(x[0], c.below);
      EXPECT_EQ(f, plain.value(2, x));
      // The point it ended at was evaluated, and nothing after it but its line search's trials.
      EXPECT_NE(std::find(ending.seen.begin(), ending.seen.end(), f), ending.seen.end());
      EXPECT_LT(ending.calls, 100);
      EXPECT_GT(std::fabs(x[0] - y[0]), 1e-3);
    } else {
      EXPECT_EQ(status, plainStatus);
      EXPECT_EQ(x[0], y[0]);
      EXPECT_EQ(x[1], y[1]);
      EXPECT_EQ(f, fPlain);
      if (c.passes == MinimiserPasses::kCentral) {
        EXPECT_EQ(ending.asked, 0);
      }
    }
  }
}

TEST(QuasiNewtonMinimise, Preconditions)
{
  Quadratic F;
  double x[2] = {0, 0}, scale[2] = {1, 1}, g[2], A[3];
  double f = 0.0;
  EXPECT_EQ(assertText([&] { quasiNewtonMinimise(F, 2, 2, x, scale, g, A, f, 10, 1e-3, 1e-3, 10); }),
            L"Mode 2 not implemented");
  EXPECT_EQ(assertText([&] { quasiNewtonMinimise(F, 1, 0, x, scale, g, A, f, 10, 1e-3, 1e-3, 10); }),
            L"n <= 0");
}

TEST(PoissonTail, WholeCountsAgainstTheSumOfTheLaw)
{
  // P(X >= k) for a Poisson law of mean m, from 1 - sum of the terms below k in 60 digits.
  struct Case {
    double k;
    double mean;
    double tail;
  };
  for (const Case& c : {Case{1, 0.5, 0.39346934028736658}, Case{3, 0.3, 0.0035994931830894703},
                        Case{10, 0.3, 1.2392013383169983e-12}, Case{6, 0.12, 3.7422505132221398e-09},
                        Case{20, 20, 0.52974273316076004}, Case{40, 15, 6.4890488752733038e-08},
                        Case{200, 100, 9.3431500729883894e-19}, Case{5, 30, 0.99999999637569903}}) {
    EXPECT_NEAR(math_xtra::poissonTailAtLeast(c.k, c.mean), c.tail, 1e-12 * c.tail) << c.k << " at mean " << c.mean;
  }
}

TEST(PoissonTail, EdgesAndCountsBetweenWholeNumbers)
{
  EXPECT_EQ(math_xtra::poissonTailAtLeast(0.0, 3.0), 1.0);
  EXPECT_EQ(math_xtra::poissonTailAtLeast(-1.0, 3.0), 1.0);
  EXPECT_EQ(math_xtra::poissonTailAtLeast(2.0, 0.0), 0.0);
  EXPECT_EQ(math_xtra::poissonTailAtLeast(5000.0, 1.0), 0.0);  // far below the smallest double
  // Counts that are not whole (sums of averaged counts) fall between their whole neighbours.
  const double low = math_xtra::poissonTailAtLeast(6.0, 2.0);
  const double between = math_xtra::poissonTailAtLeast(6.5, 2.0);
  const double high = math_xtra::poissonTailAtLeast(7.0, 2.0);
  EXPECT_LT(high, between);
  EXPECT_LT(between, low);
}

TEST(PoissonTail, HugeAndInfiniteCountsAndMeans)
{
  // Counts of 10^12 ions at their mean took the series' 100,000 terms and stopped far short: a tail
  // of 0.04 where it is a half, and a mean that is infinite gave 0 after 100,000 terms.
  struct Case {
    double k;
    double mean;
    double tail;
    double tolerance;
  };
  const double inf = std::numeric_limits<double>::infinity();
  for (const Case& c : {Case{1e12, 1e12, 0.5, 1e-3}, Case{1e15, 1e15, 0.5, 1e-3},
                        Case{1e12, 1e12 - 2e6, 0.02275, 2e-4}, Case{1e12, 1e12 + 2e6, 0.97725, 2e-4},
                        Case{1e9, 1e9, 0.5, 1e-3}, Case{1.0, inf, 1.0, 0.0}, Case{inf, 1.0, 0.0, 0.0},
                        Case{inf, inf, 0.0, 0.0}, Case{1e300, 1.0, 0.0, 0.0}}) {
    const double tail = math_xtra::poissonTailAtLeast(c.k, c.mean);
    EXPECT_FALSE(std::isnan(tail)) << c.k << " at mean " << c.mean;
    EXPECT_NEAR(tail, c.tail, c.tolerance) << c.k << " at mean " << c.mean;
  }
}
