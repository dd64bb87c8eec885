#pragma once
// The inner loops of the peak model (raxoeng::Signal) in a scalar form and, where the
// processor has AVX2, a vector form chosen at run time. Both forms perform the same IEEE
// operations in the same order on every value (no fused multiply-add), so they give the same
// doubles to the bit.

#include <cstddef>
#include <cstdint>
#include <utility>

namespace raxoeng {
namespace signal_kernels {

// The process's normal-CDF table (math_xtra::sharedNormalCdfTable) with a 0 before its first
// entry and a 1 after its last, so that a look-up picks its value by an index alone. Built on
// first use, never freed; safe to call from any thread.
const double* paddedCdfTable();

// Values the vector forms handle at once.
constexpr int64_t kLanes = 4;

// values[e] = math_xtra::NormalCdfTable::lookup((edges[e] - mu) / sk) for e < count, read
// from `padded` (paddedCdfTable()). Reads edges and writes values up to count rounded up to a
// multiple of kLanes: the edges there must be numbers, the values past count are left undefined.
void edgeCdfValues(const double* padded, const double* edges, int64_t count, double mu, double sk,
                   double* values);
// The scalar form of edgeCdfValues (which picks the form the processor allows), for tests.
void edgeCdfValuesScalar(const double* padded, const double* edges, int64_t count, double mu, double sk,
                         double* values);

// One isotope term of a model: target[j] += (Phi(edges[j + 1]) - Phi(edges[j])) x weight for
// j + 1 < count, with Phi as edgeCdfValues reads it. Reads edges up to count rounded up to a
// multiple of kLanes, plus kLanes more (numbers there); `values` is scratch of the scalar form
// with room for count rounded up to a multiple of kLanes.
void addTermModel(const double* padded, const double* edges, int64_t count, double mu, double sk, double weight,
                  double* values, double* target);
// The vector forms of addTermModel by their width in lanes (4: AVX2, 8: AVX-512), for tests;
// false, with target untouched, where the processor lacks that form. The 8-lane form reads
// only the count edges.
bool addTermModelVector(int width, const double* padded, const double* edges, int64_t count, double mu, double sk,
                        double weight, double* target);
// The scalar form of addTermModel, for tests.
void addTermModelScalar(const double* padded, const double* edges, int64_t count, double mu, double sk,
                        double weight, double* values, double* target);

// out[i] = P(x), squared where `square`, with x = static_cast<double>(first + i) + offset for
// i < count and P the polynomial of `size` coefficients c (lowest order first), each by the
// Horner steps of Signal::mzAt (from 0, highest coefficient first), so that the values are
// those of Signal::mzAt to the bit.
void polynomialValues(const double* c, std::size_t size, int64_t first, double offset, std::size_t count, bool square,
                      double* out);
// The scalar form of polynomialValues for the degree-4 axis (kVectorAxisCoeffs coefficients),
// which polynomialValues takes four or eight points at a time where the processor has AVX2 or
// AVX-512; for tests.
void axisPolynomialValuesScalar(const double* c, int64_t first, double offset, std::size_t count, bool square,
                                double* out);

// Whether values[i] > values[i - 1] and values[i] is finite for every from <= i < to (from >= 1),
// four values at a time where the processor has AVX2.
bool risingAndFinite(const double* values, std::size_t from, std::size_t to);
// The scalar form of risingAndFinite, for tests.
bool risingAndFiniteScalar(const double* values, std::size_t from, std::size_t to);

// Sum of a[i] x b[i] over count values, in four partial sums (of i mod 4) added as
// (s0 + s1) + (s2 + s3), so that the products pipeline instead of waiting on one running sum.
double dotProduct(const double* a, const double* b, int64_t count);

// A run [first, last] of a template's non-zero values.
using TemplateRun = std::pair<int64_t, int64_t>;

// score[j] = the sum over the runs, in order, of dotProduct(templ + first,
// signal + j - offset + first, last - first + 1), for from <= j <= to: the template, its point
// `offset` on j, correlated with the signal at every position where no run leaves the signal
// (the caller clips the others).
void correlate(const double* templ, const TemplateRun* runs, std::size_t runCount, const double* signal,
               int64_t offset, int64_t from, int64_t to, double* score);
// The scalar form of correlate, for tests.
void correlateScalar(const double* templ, const TemplateRun* runs, std::size_t runCount, const double* signal,
                     int64_t offset, int64_t from, int64_t to, double* score);

// score[j] += dotProduct(run, signal + j - offset, count) for from <= j <= to: one run of a
// template added to the scores of the positions it reaches, so that correlate's sum of the
// runs, in their order, can be built one run at a time (giving the same doubles).
void accumulateRun(const double* run, int64_t count, const double* signal, int64_t offset, int64_t from, int64_t to,
                   double* score);
// The scalar form of accumulateRun, for tests.
void accumulateRunScalar(const double* run, int64_t count, const double* signal, int64_t offset, int64_t from,
                         int64_t to, double* score);

// The largest of values[0..count) as the loop `if (values[i] > best) best = values[i]` from
// best = -HUGE_VAL finds it, to the bit: NaNs are passed over, and of equal values the first
// is taken (which tells +0 from -0). -HUGE_VAL when no value is greater.
double largestValue(const double* values, std::size_t count);
// The scalar form of largestValue, for tests.
double largestValueScalar(const double* values, std::size_t count);

// How far a template of m/z `mz` reaches from point `from`: the steps k = 0, 1, ... (at most
// `limit`) before the first where the next point p (from + k + 1 upwards, from - k - 1
// downwards) is not nearer to mz than to the template m/z of the point before it (from + k or
// from - k): fabs(mz - pointMz[p]) <= fabs(templateMz[from +- k] - pointMz[p]) fails, or is
// false for a NaN.
int64_t nearerStepsUp(const double* pointMz, const double* templateMz, double mz, int64_t from, int64_t limit);
int64_t nearerStepsDown(const double* pointMz, const double* templateMz, double mz, int64_t from, int64_t limit);
// The scalar forms of nearerStepsUp and nearerStepsDown, for tests.
int64_t nearerStepsUpScalar(const double* pointMz, const double* templateMz, double mz, int64_t from, int64_t limit);
int64_t nearerStepsDownScalar(const double* pointMz, const double* templateMz, double mz, int64_t from,
                              int64_t limit);

// The coefficients of the axis models of the signal preparation (degree 4).
constexpr std::size_t kAxisSumCoeffs = 5;

// The power sums of the axis fit over the points j = 0..count-1 with m/z x = mz[j x stride]:
// S[k] += x p_k (k = 0..8), T[k] += (x sqrt(x)) p_k and U[k] += (x x) p_k (k = 0..4), with the
// powers p_0 = 1, p_k = p_{k-1} x j, each sum taken in the order of the points. The vector forms
// (four sums side by side with AVX2; with AVX-512 eight points' powers side by side, for m/z and
// intensity pairs, stride 2) take each sum from 0 and add it to S, T or U at the end.
void axisPowerSums(const double* mz, std::size_t stride, std::size_t count, double* S, double* T, double* U);
// The scalar form of axisPowerSums, for tests; ...From starts at point `from` (j = from).
void axisPowerSumsScalar(const double* mz, std::size_t stride, std::size_t count, double* S, double* T, double* U);
void axisPowerSumsFrom(const double* mz, std::size_t stride, std::size_t from, std::size_t count, double* S, double* T,
                       double* U);
// The residual sums of the axis models over the same points, with t = j and the polynomials R
// (root) and L (linear) of kAxisSumCoeffs coefficients by Horner's steps from 0:
// sums[0] += (x - R(t)^2)^2, sums[1] += (x - L(t))^2, sums[2] += (x - (r0 + r1 t)^2)^2 and
// sums[3] += (x - (l0 + l1 t))^2, in the order of the points.
void axisResidualSums(const double* mz, std::size_t stride, std::size_t count, const double* root,
                      const double* linear, double* sums);
// The scalar form of axisResidualSums, for tests; ...From starts at point `from`.
void axisResidualSumsScalar(const double* mz, std::size_t stride, std::size_t count, const double* root,
                            const double* linear, double* sums);
void axisResidualSumsFrom(const double* mz, std::size_t stride, std::size_t from, std::size_t count,
                          const double* root, const double* linear, double* sums);

// The m/z axis of a signal as its inversion reads it: m/z = P(i)^2 (sqrtAxis) or P(i) with
// P(i) = c[0] + c[1] i + ... (size coefficients), dc[k] = k x c[k], and its first and last m/z.
struct AxisModel {
  const double* c;
  const double* dc;
  std::size_t size;
  bool sqrtAxis;
  double firstMz;
  double lastMz;
  // The index returned above lastMz (the last point).
  double lastIndex;
};

// The coefficient count that invertAxis handles in its vector form.
constexpr std::size_t kVectorAxisCoeffs = 5;

// index[v] = Signal::indexOf(mz[v], true) for v < count, four values at a time where the
// processor has AVX2 and the axis has kVectorAxisCoeffs coefficients: the same Newton steps
// (at most maxSteps) from the same linear estimate, to the bit. Returns false, with index undefined, when that form
// is not available or a value needs what only the scalar inversion does (an axis it cannot
// follow, which the scalar inversion reports); the caller then inverts one value at a time.
bool invertAxis(const AxisModel& axis, const double* mz, std::size_t count, double* index, int maxSteps);

// The direct m/z index of an axis (SignalAxisIndex) as its look-up reads it.
struct AxisTable {
  // Per y bucket: the last point i with P(i) below it (-1 before the first), and the one
  // point value P(i + 1) that lies inside it or infinity, where "inside" includes a margin
  // either side wider than the guard and the rounding of the bucket position.
  const int32_t* floors;
  const double* boundaries;
  int64_t lastBucket;
  // y of bucket 0 and buckets per unit of y.
  double yFirst;
  double perBucket;
  // The distance from the boundary that y must keep for its floor to be certain.
  double guard;
  bool sqrtAxis;
  double firstMz;
  double lastMz;
  int32_t lastPoint;
};

// The floor a look-up cannot certify.
constexpr int64_t kUncertainFloor = -1;

// floors[v] = floor(Signal::indexOf(mz[v], true)) for v < count: 0 below firstMz, lastPoint
// above lastMz, else the bucket's floor, one more at or above its boundary, where y keeps the
// guard distance from the boundary, else kUncertainFloor (also for a NaN), which the caller
// resolves by the Newton inversion.
// Four values at a time where the processor has AVX2. Returns whether every floor is certain.
bool floorIndices(const AxisTable& axis, const double* mz, std::size_t count, int64_t* floors);
// The scalar form of floorIndices, for tests.
bool floorIndicesScalar(const AxisTable& axis, const double* mz, std::size_t count, int64_t* floors);

}  // namespace signal_kernels
}  // namespace raxoeng
