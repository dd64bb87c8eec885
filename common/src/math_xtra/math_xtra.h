#pragma once
// Numerical routines of peak detection that know nothing of mass spectrometry.
//
// All routines are free functions working on their arguments only; the one shared state is
// the normal-CDF table (normal_cdf_table.h). Broken preconditions throw PAL::AssertFailure.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "math_xtra/minimiser_objective.h"
#include "math_xtra/normal_cdf_table.h"

namespace math_xtra {

// The standard normal distribution function, from a rational approximation of erfc
// (fractional error below 1.2e-7).
double normalCdf(double x);

// The chance that a Poisson variable of mean `mean` is `atLeast` or more: the regularised lower
// incomplete gamma function P(atLeast, mean), which takes counts that are not whole numbers too
// (sums of averaged counts). 1 for atLeast <= 0; 0 for mean <= 0 and atLeast > 0. Exact to a few
// parts in 1e15 of the smaller of the tail and its complement; tails far below the smallest double
// give 0.
double poissonTailAtLeast(double atLeast, double mean);

// sqrt(sum v^2) over [first, last); 0 for an empty range.
double euclideanNorm(const double* first, const double* last);
double euclideanNorm(const std::vector<double>& values);

// Median of `values`, which are sorted ascending in place: the middle element, or the mean
// of the two middle elements for an even count. Empty: AssertFailure
// "No values present for median.".
double median(std::vector<double>& values);

// Running median: out[i] is the middle order statistic of in[i-k .. i+k] with
// k = min(h, i, m-1-i), h = (L'-1)/2, L' = min(L, m); windows shrink symmetrically at both
// ends, so out[0] = in[0] and out[m-1] = in[m-1]. L < 2: AssertFailure "filt_len too small".
// Costs O(m) for windows of any length (a radix sort of the points' ranks, then a few word
// scans a point) and about 24 bytes of scratch a point. `out` may not be `in`. `poll`, when given, is called before every
// kPollPoints points: it may throw to end the work (a cancel), and then `out` is unfinished.
const std::size_t kPollPoints = 4096;
void runningMedian(const std::vector<double>& in, uint32_t filterLength, std::vector<double>& out,
                   const std::function<void()>& poll = std::function<void()>());

// Large buffers are grown in pieces of kPollPieceValues values with `poll` (when given) called
// before each piece: a large buffer is first touched there, and touching fresh memory takes a
// while. `poll` may throw to end the work (a cancel).
const std::size_t kPollPieceValues = 65536;

// v.reserve(capacity), the values moved in pieces.
template <typename T>
void reservePolled(std::vector<T>& v, std::size_t capacity, const std::function<void()>& poll)
{
  if (capacity <= v.capacity() || !poll) {
    v.reserve(capacity);
    return;
  }
  std::vector<T> moved;
  moved.reserve(capacity);
  for (std::size_t from = 0; from < v.size(); from += kPollPieceValues) {
    poll();
    const std::size_t to = std::min(v.size(), from + kPollPieceValues);
    moved.insert(moved.end(), v.begin() + static_cast<std::ptrdiff_t>(from), v.begin() + static_cast<std::ptrdiff_t>(to));
  }
  v.swap(moved);
}

// v.resize(size, value), grown in pieces; the values are those of one resize.
template <typename T>
void resizePolled(std::vector<T>& v, std::size_t size, const std::function<void()>& poll, const T& value = T())
{
  if (size <= v.size() || !poll) {
    v.resize(size, value);
    return;
  }
  v.reserve(size);
  while (v.size() < size) {
    poll();
    v.resize(std::min(size, v.size() + kPollPieceValues), value);
  }
}

// Least-squares polynomial of numCoeffs coefficients from power sums: S[j] = sum w t^j
// (j = 0..2k-2) and T[j] = sum w y t^j (j = 0..k-1), solved by Cholesky. Coefficients lowest
// order first. Degenerate sums give non-finite coefficients (no pivot check).
// AssertFailure "num_coeffs is 0", "x_vals not big enough", "y_vals not big enough".
void polyFitFromMoments(const std::vector<double>& S, const std::vector<double>& T,
                        uint32_t numCoeffs, std::vector<double>& coeffs);

// Packed L D L^T factors of a symmetric n x n matrix: n(n+1)/2 doubles, column after column,
// each column its diagonal element of D followed by the elements of L below the diagonal.
inline int packedSize(int n) { return n * (n + 1) / 2; }

// Solves L D L^T x = b in place in b when rank >= n (result 0), else leaves b and returns -1.
// w receives L^-1 b. n <= 0: AssertFailure "n <= 0".
int solveLdl(const double* A, int n, double* b, double* w, int rank);

// Replaces the factors of A by those of A + sigma z z^T. z is used as working storage.
// With flag set, a downdate reads L^-1 z from w (left there by the last solveLdl). rank is
// updated; tolerance bounds how far a downdate may take a pivot. n <= 0: AssertFailure.
void modifyLdl(double* A, int n, double* z, double sigma, double* w, int& rank, int flag,
               double tolerance);

// Finite-difference gradient at x (where the value is f): forward differences (n
// evaluations) or central ones (2n). Step of variable i: step x scale[i]. x is restored.
void fdGradient(MinimiserObjective& objective, bool central, int n, double* x,
                const double* scale, double step, double f, double* g, int& evaluations);

// The passes of quasiNewtonMinimise: both (forward differences until they make no more
// progress, then central differences from there), the forward one alone (a coarser end point
// for fewer evaluations), or the central one alone (to polish a point a forward pass ended at).
enum class MinimiserPasses { kBoth, kForward, kCentral };

// Status codes of quasiNewtonMinimise.
enum MinimiserStatus : int {
  kMinimiserNoProgress = 0,  // both passes ended without further progress
  kMinimiserEvalLimit = 1,   // max_fn evaluations reached
  kMinimiserUphill = 2,      // the last pass ended on a direction that was not downhill
  kMinimiserEnded = 3        // the objective ended the forward pass (MinimiserObjective::endsHere)
};

// Quasi-Newton minimisation with finite-difference gradients and factorised Hessian
// approximation. mode 1 starts from the identity, 2 is AssertFailure "Mode 2 not
// implemented", any other uses the factors in A. f passes the previous value in and the
// best value out; x ends at the best point, g holds the last gradient. `passes` chooses the
// passes run (see MinimiserPasses).
int quasiNewtonMinimise(MinimiserObjective& objective, int mode, int n, double* x,
                        const double* scale, double* g, double* A, double& f, double f_redn,
                        double step, double eps, int max_fn,
                        MinimiserPasses passes = MinimiserPasses::kBoth);

}  // namespace math_xtra
