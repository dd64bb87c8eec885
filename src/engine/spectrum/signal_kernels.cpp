#include "eng/signal_kernels.h"

#include <cmath>
#include <cstddef>

#include "math_xtra/normal_cdf_table.h"
#include "pal/smart_ptr.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define SIGNAL_KERNELS_X86 1
#endif

namespace raxoeng {
namespace signal_kernels {

namespace {

using math_xtra::NormalCdfTable;

const double kTableSize = static_cast<double>(NormalCdfTable::kSize);

// The padded-table index of NormalCdfTable::lookup(t): entry i of the table is padded entry
// i + 1; padded entry 0 (0) stands for t below -4, padded entry kSize + 1 (1) for t above 4,
// a position past the table and a NaN. Inside [-4, 4] the position u is the lookup's own.
inline int64_t paddedIndex(double t)
{
  const double u = (t + 4.0) / NormalCdfTable::kInterval;
  double bounded = u < kTableSize ? (u > 0.0 ? u : 0.0) : kTableSize;
  bounded = t > 4.0 ? kTableSize : bounded;
  bounded = t < -4.0 ? -1.0 : bounded;
  return static_cast<int64_t>(bounded) + 1;
}

// The floor of one m/z through the direct index (see floorIndices).
inline int64_t tableFloor(const AxisTable& axis, double mz)
{
  if (mz < axis.firstMz) return 0;
  if (mz > axis.lastMz) return axis.lastPoint;
  if (!(mz >= axis.firstMz && mz <= axis.lastMz)) return kUncertainFloor;
  const double y = axis.sqrtAxis ? std::sqrt(mz) : mz;
  double bucket = (y - axis.yFirst) * axis.perBucket;
  bucket = bucket > 0.0 ? bucket : 0.0;
  bucket = bucket < static_cast<double>(axis.lastBucket) ? bucket : static_cast<double>(axis.lastBucket);
  const int64_t b = static_cast<int64_t>(bucket);
  const double boundary = axis.boundaries[b];
  const int64_t f = axis.floors[b] + (y >= boundary ? 1 : 0);
  if (!(std::fabs(y - boundary) >= axis.guard) || f < 0 || f > axis.lastPoint) return kUncertainFloor;
  return f;
}

#ifdef SIGNAL_KERNELS_X86
// The padded-table indices of four edges by the same subtraction, divisions and bounds as
// paddedIndex.
__attribute__((target("avx2"))) inline __m128i exactIndicesAvx2(__m256d edges, double mu, double sk)
{
  const __m256d four = _mm256_set1_pd(4.0);
  const __m256d size = _mm256_set1_pd(kTableSize);
  const __m256d zero = _mm256_setzero_pd();
  const __m256d t = _mm256_div_pd(_mm256_sub_pd(edges, _mm256_set1_pd(mu)), _mm256_set1_pd(sk));
  const __m256d u = _mm256_div_pd(_mm256_add_pd(t, four), _mm256_set1_pd(NormalCdfTable::kInterval));
  const __m256d positive = _mm256_blendv_pd(zero, u, _mm256_cmp_pd(u, zero, _CMP_GT_OQ));
  __m256d bounded = _mm256_blendv_pd(size, positive, _mm256_cmp_pd(u, size, _CMP_LT_OQ));
  bounded = _mm256_blendv_pd(bounded, size, _mm256_cmp_pd(t, four, _CMP_GT_OQ));
  bounded = _mm256_blendv_pd(bounded, _mm256_set1_pd(-1.0), _mm256_cmp_pd(t, _mm256_set1_pd(-4.0), _CMP_LT_OQ));
  return _mm_add_epi32(_mm256_cvttpd_epi32(bounded), _mm_set1_epi32(1));
}

// The values at four indices, read one by one: on processors whose gathers are slow (a gather
// is several times the cost of four loads where its microcode guards against data sampling)
// four loads and inserts are as quick or quicker, and read the same values.
__attribute__((target("avx2"))) inline __m256d loadAt(const double* table, __m128i index)
{
  alignas(16) int32_t at[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(at), index);
  return _mm256_setr_pd(table[at[0]], table[at[1]], table[at[2]], table[at[3]]);
}

// The constants of the vector forms' table positions, one value per lane.
struct TablePositionConstants {
  double centre, scale, offset, margin, farMargin, belowTable, aboveTable, beforeTable, afterTable;

  TablePositionConstants(double mu, double sk)
  {
    const double kIntegerMargin = 1e-7;
    const double lastPosition = kTableSize - 1.0;
    centre = mu;
    scale = 1.0 / (sk * NormalCdfTable::kInterval);
    offset = 4.0 / NormalCdfTable::kInterval;
    margin = kIntegerMargin;
    farMargin = 1.0 - kIntegerMargin;
    belowTable = -kIntegerMargin;
    aboveTable = lastPosition + kIntegerMargin;
    // Padded index 0 (the 0 before the table) and kSize + 1 (the 1 after it), less the 1 added.
    beforeTable = -1.0;
    afterTable = kTableSize;
  }
};

// Four edges at a time, without the two divisions where they cannot matter: the position
// u = ((edge - mu) / sk + 4) / kInterval is computed as (edge - mu) x scale + offset, which
// lies within about 1e-10 of the divisions' u. Where no lane's u lies within kIntegerMargin
// of an integer (the truncation and the bounds -4 and 4, at u = 0 and u = kSize - 1, all turn
// on integers), both truncate to the same index; otherwise the vector takes the divisions.
struct TablePositionsAvx2 {
  __m256d centre, scale, offset, margin, farMargin, belowTable, aboveTable, zero, beforeTable, afterTable;
  double mu;
  double sk;

  __attribute__((target("avx2"))) TablePositionsAvx2(double mu, double sk) : mu(mu), sk(sk)
  {
    const TablePositionConstants c(mu, sk);
    centre = _mm256_set1_pd(c.centre);
    scale = _mm256_set1_pd(c.scale);
    offset = _mm256_set1_pd(c.offset);
    margin = _mm256_set1_pd(c.margin);
    farMargin = _mm256_set1_pd(c.farMargin);
    belowTable = _mm256_set1_pd(c.belowTable);
    aboveTable = _mm256_set1_pd(c.aboveTable);
    zero = _mm256_setzero_pd();
    beforeTable = _mm256_set1_pd(c.beforeTable);
    afterTable = _mm256_set1_pd(c.afterTable);
  }

  // The padded-table values of four edges.
  __attribute__((target("avx2"))) __m256d values(const double* padded, const double* edges) const
  {
    const __m256d edge = _mm256_loadu_pd(edges);
    const __m256d u = _mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(edge, centre), scale), offset);
    const __m256d below = _mm256_cmp_pd(u, belowTable, _CMP_LT_OQ);
    const __m256d above = _mm256_cmp_pd(u, aboveTable, _CMP_GT_OQ);
    const __m256d fraction = _mm256_sub_pd(u, _mm256_round_pd(u, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC));
    // Clear of an integer (false for a NaN).
    const __m256d clear =
        _mm256_and_pd(_mm256_cmp_pd(fraction, margin, _CMP_GT_OQ), _mm256_cmp_pd(fraction, farMargin, _CMP_LT_OQ));
    __m128i index;
    if (_mm256_movemask_pd(_mm256_or_pd(_mm256_or_pd(below, above), clear)) == 0xF) {
      // A lane neither below nor above lies clear of 0 and kSize - 1, so inside the table.
      __m256d bounded = _mm256_blendv_pd(u, beforeTable, below);
      bounded = _mm256_blendv_pd(bounded, afterTable, above);
      index = _mm_add_epi32(_mm256_cvttpd_epi32(bounded), _mm_set1_epi32(1));
    } else {
      index = exactIndicesAvx2(edge, mu, sk);
    }
    return loadAt(padded, index);
  }
};

__attribute__((target("avx2"))) void edgeCdfValuesAvx2(const double* padded, const double* edges, int64_t count,
                                                        double mu, double sk, double* values)
{
  const TablePositionsAvx2 positions(mu, sk);
  for (int64_t e = 0; e < count; e += kLanes) _mm256_storeu_pd(values + e, positions.values(padded, edges + e));
}

// Four points at a time: the CDF at their lower edges and, shifted by one lane from the next
// vector, at their upper edges, so that the differences are formed in registers; then the
// scalar form's difference, product and sum for every point.
__attribute__((target("avx2"))) void addTermModelAvx2(const double* padded, const double* edges, int64_t count,
                                                       double mu, double sk, double weight, double* target)
{
  const int64_t points = count - 1;
  if (points <= 0) return;
  const TablePositionsAvx2 positions(mu, sk);
  const __m256d scale = _mm256_set1_pd(weight);
  __m256d lower = positions.values(padded, edges);
  for (int64_t j = 0; j < points; j += kLanes) {
    const __m256d next = positions.values(padded, edges + j + kLanes);
    // Lanes 1, 2, 3 of lower and lane 0 of next.
    const __m256d upper = _mm256_blend_pd(_mm256_permute4x64_pd(lower, 0xF9), _mm256_permute4x64_pd(next, 0x00), 0x8);
    const __m256d part = _mm256_mul_pd(_mm256_sub_pd(upper, lower), scale);
    if (j + kLanes <= points) {
      _mm256_storeu_pd(target + j, _mm256_add_pd(_mm256_loadu_pd(target + j), part));
    } else {
      const __m256i lanes = _mm256_cmpgt_epi64(_mm256_set1_epi64x(points - j), _mm256_setr_epi64x(0, 1, 2, 3));
      _mm256_maskstore_pd(target + j, lanes, _mm256_add_pd(_mm256_maskload_pd(target + j, lanes), part));
    }
    lower = next;
  }
}

// The sums of one run at four positions: lane l holds dotProduct(t, s + l, count), with the
// template value broadcast and the signal read at l, in dotProduct's four partial sums.
__attribute__((target("avx2"))) inline __m256d runDotAvx2(const double* t, const double* s, int64_t count)
{
  __m256d s0 = _mm256_setzero_pd();
  __m256d s1 = _mm256_setzero_pd();
  __m256d s2 = _mm256_setzero_pd();
  __m256d s3 = _mm256_setzero_pd();
  int64_t i = 0;
  for (; i + 4 <= count; i += 4) {
    s0 = _mm256_add_pd(s0, _mm256_mul_pd(_mm256_set1_pd(t[i]), _mm256_loadu_pd(s + i)));
    s1 = _mm256_add_pd(s1, _mm256_mul_pd(_mm256_set1_pd(t[i + 1]), _mm256_loadu_pd(s + i + 1)));
    s2 = _mm256_add_pd(s2, _mm256_mul_pd(_mm256_set1_pd(t[i + 2]), _mm256_loadu_pd(s + i + 2)));
    s3 = _mm256_add_pd(s3, _mm256_mul_pd(_mm256_set1_pd(t[i + 3]), _mm256_loadu_pd(s + i + 3)));
  }
  for (; i < count; ++i) s0 = _mm256_add_pd(s0, _mm256_mul_pd(_mm256_set1_pd(t[i]), _mm256_loadu_pd(s + i)));
  return _mm256_add_pd(_mm256_add_pd(s0, s1), _mm256_add_pd(s2, s3));
}

// Four positions at a time: lane l holds position j + l and performs exactly the scalar sums
// of that position.
__attribute__((target("avx2"))) void correlateAvx2(const double* templ, const TemplateRun* runs,
                                                    std::size_t runCount, const double* signal, int64_t offset,
                                                    int64_t from, int64_t to, double* score)
{
  int64_t j = from;
  for (; j + kLanes - 1 <= to; j += kLanes) {
    const double* at = signal + (j - offset);
    __m256d sum = _mm256_setzero_pd();
    for (std::size_t r = 0; r < runCount; ++r) {
      const int64_t first = runs[r].first;
      sum = _mm256_add_pd(sum, runDotAvx2(templ + first, at + first, runs[r].second - first + 1));
    }
    _mm256_storeu_pd(score + j, sum);
  }
  correlateScalar(templ, runs, runCount, signal, offset, j, to, score);
}

// runDotAvx2 in the lanes of `lanes` only (their signs set): the others hold 0 and read
// nothing.
__attribute__((target("avx2"))) inline __m256d runDotAvx2Masked(const double* t, const double* s, int64_t count,
                                                               __m256i lanes)
{
  __m256d s0 = _mm256_setzero_pd();
  __m256d s1 = _mm256_setzero_pd();
  __m256d s2 = _mm256_setzero_pd();
  __m256d s3 = _mm256_setzero_pd();
  int64_t i = 0;
  for (; i + 4 <= count; i += 4) {
    s0 = _mm256_add_pd(s0, _mm256_mul_pd(_mm256_set1_pd(t[i]), _mm256_maskload_pd(s + i, lanes)));
    s1 = _mm256_add_pd(s1, _mm256_mul_pd(_mm256_set1_pd(t[i + 1]), _mm256_maskload_pd(s + i + 1, lanes)));
    s2 = _mm256_add_pd(s2, _mm256_mul_pd(_mm256_set1_pd(t[i + 2]), _mm256_maskload_pd(s + i + 2, lanes)));
    s3 = _mm256_add_pd(s3, _mm256_mul_pd(_mm256_set1_pd(t[i + 3]), _mm256_maskload_pd(s + i + 3, lanes)));
  }
  for (; i < count; ++i) s0 = _mm256_add_pd(s0, _mm256_mul_pd(_mm256_set1_pd(t[i]), _mm256_maskload_pd(s + i, lanes)));
  return _mm256_add_pd(_mm256_add_pd(s0, s1), _mm256_add_pd(s2, s3));
}

// Four positions at a time; the last one to three in the lanes of one masked vector.
__attribute__((target("avx2"))) void accumulateRunAvx2(const double* run, int64_t count, const double* signal,
                                                        int64_t offset, int64_t from, int64_t to, double* score)
{
  int64_t j = from;
  for (; j + kLanes - 1 <= to; j += kLanes) {
    const __m256d dot = runDotAvx2(run, signal + (j - offset), count);
    _mm256_storeu_pd(score + j, _mm256_add_pd(_mm256_loadu_pd(score + j), dot));
  }
  if (j > to) return;
  const __m256i lanes = _mm256_cmpgt_epi64(_mm256_set1_epi64x(to - j + 1), _mm256_setr_epi64x(0, 1, 2, 3));
  const __m256d dot = runDotAvx2Masked(run, signal + (j - offset), count, lanes);
  _mm256_maskstore_pd(score + j, lanes, _mm256_add_pd(_mm256_maskload_pd(score + j, lanes), dot));
}

// Sums and products of eight lanes through the masked forms (all lanes), which the compiler
// never fuses into a multiply-add: each operation rounds on its own, as in the other forms.
__attribute__((target("avx512f"))) inline __m512d add8(__m512d a, __m512d b)
{
  return _mm512_maskz_add_pd(0xFF, a, b);
}
__attribute__((target("avx512f"))) inline __m512d mul8(__m512d a, __m512d b)
{
  return _mm512_maskz_mul_pd(0xFF, a, b);
}

__attribute__((target("avx512f"))) inline __m512d sub8(__m512d a, __m512d b)
{
  return _mm512_maskz_sub_pd(0xFF, a, b);
}

// The first n lanes of eight (none for n <= 0).
inline __mmask8 firstLanes(int64_t n)
{
  return n >= 8 ? __mmask8(0xFF) : __mmask8((1u << (n > 0 ? n : 0)) - 1u);
}

// exactIndicesAvx2 in eight lanes: the same subtraction, divisions and bounds as paddedIndex.
__attribute__((target("avx512f"))) inline __m256i exactIndicesAvx512(__m512d edges, double mu, double sk)
{
  const __m512d four = _mm512_set1_pd(4.0);
  const __m512d size = _mm512_set1_pd(kTableSize);
  const __m512d zero = _mm512_setzero_pd();
  const __m512d t = _mm512_div_pd(sub8(edges, _mm512_set1_pd(mu)), _mm512_set1_pd(sk));
  const __m512d u = _mm512_div_pd(add8(t, four), _mm512_set1_pd(NormalCdfTable::kInterval));
  const __m512d positive = _mm512_mask_blend_pd(_mm512_cmp_pd_mask(u, zero, _CMP_GT_OQ), zero, u);
  __m512d bounded = _mm512_mask_blend_pd(_mm512_cmp_pd_mask(u, size, _CMP_LT_OQ), size, positive);
  bounded = _mm512_mask_blend_pd(_mm512_cmp_pd_mask(t, four, _CMP_GT_OQ), bounded, size);
  bounded = _mm512_mask_blend_pd(_mm512_cmp_pd_mask(t, _mm512_set1_pd(-4.0), _CMP_LT_OQ), bounded,
                                 _mm512_set1_pd(-1.0));
  return _mm256_add_epi32(_mm512_maskz_cvttpd_epi32(0xFF, bounded), _mm256_set1_epi32(1));
}

// TablePositionsAvx2 in eight lanes, each lane with the same operations (unfused).
struct TablePositionsAvx512 {
  __m512d centre, scale, offset, margin, farMargin, belowTable, aboveTable, beforeTable, afterTable;
  double mu;
  double sk;

  __attribute__((target("avx512f"))) TablePositionsAvx512(double mu, double sk) : mu(mu), sk(sk)
  {
    const TablePositionConstants c(mu, sk);
    centre = _mm512_set1_pd(c.centre);
    scale = _mm512_set1_pd(c.scale);
    offset = _mm512_set1_pd(c.offset);
    margin = _mm512_set1_pd(c.margin);
    farMargin = _mm512_set1_pd(c.farMargin);
    belowTable = _mm512_set1_pd(c.belowTable);
    aboveTable = _mm512_set1_pd(c.aboveTable);
    beforeTable = _mm512_set1_pd(c.beforeTable);
    afterTable = _mm512_set1_pd(c.afterTable);
  }

  // The padded-table indices of the edges of `lanes` (the other lanes' edges are not read).
  __attribute__((target("avx512f"))) __m256i indices(const double* edges, __mmask8 lanes) const
  {
    const __m512d edge = _mm512_maskz_loadu_pd(lanes, edges);
    const __m512d u = add8(mul8(sub8(edge, centre), scale), offset);
    const __mmask8 below = _mm512_cmp_pd_mask(u, belowTable, _CMP_LT_OQ);
    const __mmask8 above = _mm512_cmp_pd_mask(u, aboveTable, _CMP_GT_OQ);
    const __m512d fraction =
        sub8(u, _mm512_maskz_roundscale_pd(0xFF, u, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC));
    // Clear of an integer (false for a NaN).
    const __mmask8 clear =
        _mm512_cmp_pd_mask(fraction, margin, _CMP_GT_OQ) & _mm512_cmp_pd_mask(fraction, farMargin, _CMP_LT_OQ);
    if (__mmask8(below | above | clear | ~lanes) == 0xFF) {
      __m512d bounded = _mm512_mask_blend_pd(below, u, beforeTable);
      bounded = _mm512_mask_blend_pd(above, bounded, afterTable);
      return _mm256_add_epi32(_mm512_maskz_cvttpd_epi32(0xFF, bounded), _mm256_set1_epi32(1));
    }
    return exactIndicesAvx512(edge, mu, sk);
  }
};

// addTermModelAvx2 eight points at a time, with the difference, product and sum of every point
// as the scalar form takes them; only the count edges are read. In stretches of kStretch
// points: the indices of the stretch's edges, then their look-ups one by one (which the
// processor overlaps better than gathers), then the points.
__attribute__((target("avx512f"))) void addTermModelAvx512(const double* padded, const double* edges, int64_t count,
                                                           double mu, double sk, double weight, double* target)
{
  constexpr int64_t kWide = 8;
  constexpr int64_t kStretch = 256;
  const int64_t points = count - 1;
  if (points <= 0) return;
  const TablePositionsAvx512 positions(mu, sk);
  const __m512d scale = _mm512_set1_pd(weight);
  // A stretch's edges (one more than its points), rounded up to whole vectors.
  alignas(64) int32_t index[kStretch + kWide];
  alignas(64) double value[kStretch + kWide];
  for (int64_t start = 0; start < points; start += kStretch) {
    const int64_t n = points - start < kStretch ? points - start : kStretch;
    for (int64_t e = 0; e <= n; e += kWide) {
      _mm256_store_si256(reinterpret_cast<__m256i*>(index + e),
                         positions.indices(edges + start + e, firstLanes(n + 1 - e)));
    }
    for (int64_t e = 0; e <= n; ++e) value[e] = padded[index[e]];
    for (int64_t j = 0; j < n; j += kWide) {
      const __mmask8 lanes = firstLanes(n - j);
      const __m512d part =
          mul8(sub8(_mm512_maskz_loadu_pd(lanes, value + j + 1), _mm512_maskz_loadu_pd(lanes, value + j)), scale);
      double* at = target + start + j;
      _mm512_mask_storeu_pd(at, lanes, add8(_mm512_maskz_loadu_pd(lanes, at), part));
    }
  }
}

// runDotAvx2 at eight positions: lane l holds dotProduct(t, s + l, count) in its four
// partial sums.
__attribute__((target("avx512f"))) inline __m512d runDotAvx512(const double* t, const double* s, int64_t count)
{
  __m512d s0 = _mm512_setzero_pd();
  __m512d s1 = _mm512_setzero_pd();
  __m512d s2 = _mm512_setzero_pd();
  __m512d s3 = _mm512_setzero_pd();
  int64_t i = 0;
  for (; i + 4 <= count; i += 4) {
    s0 = add8(s0, mul8(_mm512_set1_pd(t[i]), _mm512_loadu_pd(s + i)));
    s1 = add8(s1, mul8(_mm512_set1_pd(t[i + 1]), _mm512_loadu_pd(s + i + 1)));
    s2 = add8(s2, mul8(_mm512_set1_pd(t[i + 2]), _mm512_loadu_pd(s + i + 2)));
    s3 = add8(s3, mul8(_mm512_set1_pd(t[i + 3]), _mm512_loadu_pd(s + i + 3)));
  }
  for (; i < count; ++i) s0 = add8(s0, mul8(_mm512_set1_pd(t[i]), _mm512_loadu_pd(s + i)));
  return add8(add8(s0, s1), add8(s2, s3));
}

// runDotAvx512 at sixteen positions, in two vectors (positions 0..7 and 8..15) that share each
// broadcast template value: every lane performs runDotAvx512's operations in its order.
__attribute__((target("avx512f"))) inline void runDotAvx512Pair(const double* t, const double* s, int64_t count,
                                                                __m512d& low, __m512d& high)
{
  __m512d a0 = _mm512_setzero_pd(), a1 = a0, a2 = a0, a3 = a0;
  __m512d b0 = a0, b1 = a0, b2 = a0, b3 = a0;
  int64_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m512d t0 = _mm512_set1_pd(t[i]);
    const __m512d t1 = _mm512_set1_pd(t[i + 1]);
    const __m512d t2 = _mm512_set1_pd(t[i + 2]);
    const __m512d t3 = _mm512_set1_pd(t[i + 3]);
    a0 = add8(a0, mul8(t0, _mm512_loadu_pd(s + i)));
    b0 = add8(b0, mul8(t0, _mm512_loadu_pd(s + i + 8)));
    a1 = add8(a1, mul8(t1, _mm512_loadu_pd(s + i + 1)));
    b1 = add8(b1, mul8(t1, _mm512_loadu_pd(s + i + 9)));
    a2 = add8(a2, mul8(t2, _mm512_loadu_pd(s + i + 2)));
    b2 = add8(b2, mul8(t2, _mm512_loadu_pd(s + i + 10)));
    a3 = add8(a3, mul8(t3, _mm512_loadu_pd(s + i + 3)));
    b3 = add8(b3, mul8(t3, _mm512_loadu_pd(s + i + 11)));
  }
  for (; i < count; ++i) {
    const __m512d ti = _mm512_set1_pd(t[i]);
    a0 = add8(a0, mul8(ti, _mm512_loadu_pd(s + i)));
    b0 = add8(b0, mul8(ti, _mm512_loadu_pd(s + i + 8)));
  }
  low = add8(add8(a0, a1), add8(a2, a3));
  high = add8(add8(b0, b1), add8(b2, b3));
}

// runDotAvx512 in the lanes of `lanes` only: the signal is read for those lanes alone (the
// others hold 0 and read nothing), so that the last positions of a range need no point past
// their own windows.
__attribute__((target("avx512f"))) inline __m512d runDotAvx512Masked(const double* t, const double* s, int64_t count,
                                                                    __mmask8 lanes)
{
  __m512d s0 = _mm512_setzero_pd();
  __m512d s1 = _mm512_setzero_pd();
  __m512d s2 = _mm512_setzero_pd();
  __m512d s3 = _mm512_setzero_pd();
  int64_t i = 0;
  for (; i + 4 <= count; i += 4) {
    s0 = add8(s0, mul8(_mm512_set1_pd(t[i]), _mm512_maskz_loadu_pd(lanes, s + i)));
    s1 = add8(s1, mul8(_mm512_set1_pd(t[i + 1]), _mm512_maskz_loadu_pd(lanes, s + i + 1)));
    s2 = add8(s2, mul8(_mm512_set1_pd(t[i + 2]), _mm512_maskz_loadu_pd(lanes, s + i + 2)));
    s3 = add8(s3, mul8(_mm512_set1_pd(t[i + 3]), _mm512_maskz_loadu_pd(lanes, s + i + 3)));
  }
  for (; i < count; ++i) s0 = add8(s0, mul8(_mm512_set1_pd(t[i]), _mm512_maskz_loadu_pd(lanes, s + i)));
  return add8(add8(s0, s1), add8(s2, s3));
}

// accumulateRunAvx2 sixteen, then eight positions at a time; the last one to seven positions
// in the lanes of one masked vector, each lane with the same operations as the others.
__attribute__((target("avx512f"))) void accumulateRunAvx512(const double* run, int64_t count, const double* signal,
                                                            int64_t offset, int64_t from, int64_t to, double* score)
{
  constexpr int64_t kWide = 8;
  int64_t j = from;
  for (; j + 2 * kWide - 1 <= to; j += 2 * kWide) {
    __m512d low;
    __m512d high;
    runDotAvx512Pair(run, signal + (j - offset), count, low, high);
    _mm512_storeu_pd(score + j, add8(_mm512_loadu_pd(score + j), low));
    _mm512_storeu_pd(score + j + kWide, add8(_mm512_loadu_pd(score + j + kWide), high));
  }
  for (; j + kWide - 1 <= to; j += kWide) {
    const __m512d dot = runDotAvx512(run, signal + (j - offset), count);
    _mm512_storeu_pd(score + j, add8(_mm512_loadu_pd(score + j), dot));
  }
  if (j > to) return;
  const __mmask8 lanes = static_cast<__mmask8>((1u << (to - j + 1)) - 1u);
  const __m512d dot = runDotAvx512Masked(run, signal + (j - offset), count, lanes);
  _mm512_mask_storeu_pd(score + j, lanes, add8(_mm512_maskz_loadu_pd(lanes, score + j), dot));
}

// The lanes' largest values by the scalar comparison (a NaN value keeps the lane's best, and
// no lane's best is a NaN), the rest in one masked vector; then the largest of the lanes. Only +0 and -0 compare equal with
// other bits: for a largest value of 0 the first zero of the values is taken.
__attribute__((target("avx512f"))) double largestValueAvx512(const double* values, std::size_t count)
{
  const __m512d none = _mm512_set1_pd(-HUGE_VAL);
  // Four vectors apart, so that the comparisons need not wait on one another.
  __m512d b0 = none, b1 = none, b2 = none, b3 = none;
  std::size_t i = 0;
  for (; i + 32 <= count; i += 32) {
    b0 = _mm512_maskz_max_pd(0xFF, _mm512_loadu_pd(values + i), b0);
    b1 = _mm512_maskz_max_pd(0xFF, _mm512_loadu_pd(values + i + 8), b1);
    b2 = _mm512_maskz_max_pd(0xFF, _mm512_loadu_pd(values + i + 16), b2);
    b3 = _mm512_maskz_max_pd(0xFF, _mm512_loadu_pd(values + i + 24), b3);
  }
  __m512d best = _mm512_maskz_max_pd(0xFF, _mm512_maskz_max_pd(0xFF, b0, b1), _mm512_maskz_max_pd(0xFF, b2, b3));
  for (; i + 8 <= count; i += 8) best = _mm512_maskz_max_pd(0xFF, _mm512_loadu_pd(values + i), best);
  if (i < count) {
    const __mmask8 lanes = static_cast<__mmask8>((1u << (count - i)) - 1u);
    best = _mm512_maskz_max_pd(0xFF, _mm512_mask_loadu_pd(none, lanes, values + i), best);
  }
  alignas(64) double lane[8];
  _mm512_store_pd(lane, best);
  double largest = -HUGE_VAL;
  for (const double v : lane) {
    if (v > largest) largest = v;
  }
  if (largest == 0.0) {
    for (std::size_t k = 0; k < count; ++k) {
      if (values[k] == 0.0) return values[k];
    }
  }
  return largest;
}

// Eight steps at a time: lane l holds the scalar test of one step (the same subtractions, the
// sign cleared, the ordered comparison), the first failing step ends the count.
__attribute__((target("avx512f"))) inline __mmask8 nearerLanes(const double* pointMz, const double* templateMz,
                                                               __m512d mz, __mmask8 lanes)
{
  const __m512d at = _mm512_maskz_loadu_pd(lanes, pointMz);
  const __m512d own = _mm512_maskz_loadu_pd(lanes, templateMz);
  const __m512d toMz = _mm512_abs_pd(_mm512_maskz_sub_pd(0xFF, mz, at));
  const __m512d toOwn = _mm512_abs_pd(_mm512_maskz_sub_pd(0xFF, own, at));
  return _mm512_mask_cmp_pd_mask(lanes, toMz, toOwn, _CMP_LE_OQ);
}

__attribute__((target("avx512f"))) int64_t nearerStepsUpAvx512(const double* pointMz, const double* templateMz,
                                                               double mz, int64_t from, int64_t limit)
{
  const __m512d target = _mm512_set1_pd(mz);
  for (int64_t k = 0; k < limit; k += 8) {
    const int64_t left = limit - k;
    const __mmask8 lanes = left >= 8 ? static_cast<__mmask8>(0xFF) : static_cast<__mmask8>((1u << left) - 1u);
    const __mmask8 nearer = nearerLanes(pointMz + from + k + 1, templateMz + from + k, target, lanes);
    if (nearer != lanes) return k + __builtin_ctz(~static_cast<unsigned>(nearer));
  }
  return limit;
}

// Downwards the lanes hold the steps in descending order: lane 7 the first of the eight.
__attribute__((target("avx512f"))) int64_t nearerStepsDownAvx512(const double* pointMz, const double* templateMz,
                                                                 double mz, int64_t from, int64_t limit)
{
  const __m512d target = _mm512_set1_pd(mz);
  for (int64_t k = 0; k < limit; k += 8) {
    const int64_t left = limit - k;
    const __mmask8 lanes = left >= 8 ? static_cast<__mmask8>(0xFF) : static_cast<__mmask8>(0xFFu << (8 - left));
    const __mmask8 nearer = nearerLanes(pointMz + from - k - 8, templateMz + from - k - 7, target, lanes);
    if (nearer != lanes) return k + __builtin_clz(~(static_cast<unsigned>(nearer) << 24));
  }
  return limit;
}

// largestValueAvx512 four lanes at a time.
__attribute__((target("avx2"))) double largestValueAvx2(const double* values, std::size_t count)
{
  const __m256d none = _mm256_set1_pd(-HUGE_VAL);
  __m256d b0 = none, b1 = none, b2 = none, b3 = none;
  std::size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    b0 = _mm256_max_pd(_mm256_loadu_pd(values + i), b0);
    b1 = _mm256_max_pd(_mm256_loadu_pd(values + i + 4), b1);
    b2 = _mm256_max_pd(_mm256_loadu_pd(values + i + 8), b2);
    b3 = _mm256_max_pd(_mm256_loadu_pd(values + i + 12), b3);
  }
  __m256d best = _mm256_max_pd(_mm256_max_pd(b0, b1), _mm256_max_pd(b2, b3));
  for (; i + 4 <= count; i += 4) best = _mm256_max_pd(_mm256_loadu_pd(values + i), best);
  if (i < count) {
    const __m256i lanes =
        _mm256_cmpgt_epi64(_mm256_set1_epi64x(static_cast<int64_t>(count - i)), _mm256_setr_epi64x(0, 1, 2, 3));
    const __m256d tail = _mm256_blendv_pd(none, _mm256_maskload_pd(values + i, lanes), _mm256_castsi256_pd(lanes));
    best = _mm256_max_pd(tail, best);
  }
  alignas(32) double lane[4];
  _mm256_store_pd(lane, best);
  double largest = -HUGE_VAL;
  for (const double v : lane) {
    if (v > largest) largest = v;
  }
  if (largest == 0.0) {
    for (std::size_t k = 0; k < count; ++k) {
      if (values[k] == 0.0) return values[k];
    }
  }
  return largest;
}

// The power sums one point at a time, the nine powers in three vectors: each lane takes
// the scalar form's products and sums.
__attribute__((target("avx2"))) void axisPowerSumsAvx2(const double* mz, std::size_t stride, std::size_t count,
                                                        double* S, double* T, double* U)
{
  __m256d s0 = _mm256_setzero_pd(), s1 = _mm256_setzero_pd(), s2 = _mm256_setzero_pd();
  __m256d t0 = _mm256_setzero_pd(), t1 = _mm256_setzero_pd();
  __m256d u0 = _mm256_setzero_pd(), u1 = _mm256_setzero_pd();
  for (std::size_t i = 0; i < count; ++i) {
    const double x = mz[i * stride];
    const double j = static_cast<double>(i);
    const double p2 = j * j;
    const double p3 = p2 * j;
    const double p4 = p3 * j;
    const double p5 = p4 * j;
    const double p6 = p5 * j;
    const double p7 = p6 * j;
    const double p8 = p7 * j;
    const __m256d low = _mm256_setr_pd(1.0, j, p2, p3);
    const __m256d high = _mm256_setr_pd(p4, p5, p6, p7);
    const __m256d last = _mm256_setr_pd(p8, 0.0, 0.0, 0.0);
    const __m256d vx = _mm256_set1_pd(x);
    const __m256d vroot = _mm256_set1_pd(x * std::sqrt(x));
    const __m256d vsquare = _mm256_set1_pd(x * x);
    s0 = _mm256_add_pd(s0, _mm256_mul_pd(vx, low));
    s1 = _mm256_add_pd(s1, _mm256_mul_pd(vx, high));
    s2 = _mm256_add_pd(s2, _mm256_mul_pd(vx, last));
    t0 = _mm256_add_pd(t0, _mm256_mul_pd(vroot, low));
    t1 = _mm256_add_pd(t1, _mm256_mul_pd(vroot, high));
    u0 = _mm256_add_pd(u0, _mm256_mul_pd(vsquare, low));
    u1 = _mm256_add_pd(u1, _mm256_mul_pd(vsquare, high));
  }
  double lanes[12];
  _mm256_storeu_pd(lanes, s0);
  _mm256_storeu_pd(lanes + 4, s1);
  _mm256_storeu_pd(lanes + 8, s2);
  for (int k = 0; k < 9; ++k) S[k] += lanes[k];
  _mm256_storeu_pd(lanes, t0);
  _mm256_storeu_pd(lanes + 4, t1);
  for (int k = 0; k < 5; ++k) T[k] += lanes[k];
  _mm256_storeu_pd(lanes, u0);
  _mm256_storeu_pd(lanes + 4, u1);
  for (int k = 0; k < 5; ++k) U[k] += lanes[k];
}

// The power sums eight points at a time, each sum in the order of the points as in the scalar
// form: the powers of eight points are taken side by side (the scalar form's products) and
// turned into one row of p_0..p_7 per point; each point then adds x, x sqrt(x) and x x times its
// row to three vectors of sums ([S_0..S_7], [T_0..T_4, -], [U_0..U_4, -]) and x p_8 (a product
// of the eight points' side by side) to S_8, through the forms that are never fused (and the
// shuffles in their forms over all lanes). The points past the last eight continue the sums one
// at a time, in a function of their own: inlined here, its products and sums could be fused.
// m/z and intensity pairs (stride 2).
__attribute__((target("avx512f"))) void axisPowerSumsAvx512(const double* mz, std::size_t count, double* S, double* T,
                                                            double* U)
{
  __m512d sumS = _mm512_setzero_pd();
  __m512d sumT = _mm512_setzero_pd();
  __m512d sumU = _mm512_setzero_pd();
  double sumS8 = 0.0;
  const __m512i evens = _mm512_setr_epi64(0, 2, 4, 6, 8, 10, 12, 14);
  const __m512d one = _mm512_set1_pd(1.0);
  const __m512d eight = _mm512_set1_pd(8.0);
  __m512d index = _mm512_setr_pd(0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0);
  alignas(64) double x[8];
  alignas(64) double root[8];
  alignas(64) double square[8];
  alignas(64) double lastProducts[8];
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m512d vx = _mm512_permutex2var_pd(_mm512_loadu_pd(mz + 2 * i), evens, _mm512_loadu_pd(mz + 2 * i + 8));
    const __m512d j = index;
    const __m512d p2 = mul8(j, j);
    const __m512d p3 = mul8(p2, j);
    const __m512d p4 = mul8(p3, j);
    const __m512d p5 = mul8(p4, j);
    const __m512d p6 = mul8(p5, j);
    const __m512d p7 = mul8(p6, j);
    _mm512_store_pd(lastProducts, mul8(vx, mul8(p7, j)));
    _mm512_store_pd(x, vx);
    _mm512_store_pd(root, mul8(vx, _mm512_maskz_sqrt_pd(0xFF, vx)));
    _mm512_store_pd(square, mul8(vx, vx));
    // The rows of the eight points: p_0..p_7 of point l in rows[l].
    const __m512d a0 = _mm512_maskz_unpacklo_pd(0xFF, one, j), a1 = _mm512_maskz_unpackhi_pd(0xFF, one, j);
    const __m512d a2 = _mm512_maskz_unpacklo_pd(0xFF, p2, p3), a3 = _mm512_maskz_unpackhi_pd(0xFF, p2, p3);
    const __m512d a4 = _mm512_maskz_unpacklo_pd(0xFF, p4, p5), a5 = _mm512_maskz_unpackhi_pd(0xFF, p4, p5);
    const __m512d a6 = _mm512_maskz_unpacklo_pd(0xFF, p6, p7), a7 = _mm512_maskz_unpackhi_pd(0xFF, p6, p7);
    const __m512d b0 = _mm512_maskz_shuffle_f64x2(0xFF, a0, a2, 0x88);
    const __m512d b1 = _mm512_maskz_shuffle_f64x2(0xFF, a0, a2, 0xDD);
    const __m512d b2 = _mm512_maskz_shuffle_f64x2(0xFF, a1, a3, 0x88);
    const __m512d b3 = _mm512_maskz_shuffle_f64x2(0xFF, a1, a3, 0xDD);
    const __m512d b4 = _mm512_maskz_shuffle_f64x2(0xFF, a4, a6, 0x88);
    const __m512d b5 = _mm512_maskz_shuffle_f64x2(0xFF, a4, a6, 0xDD);
    const __m512d b6 = _mm512_maskz_shuffle_f64x2(0xFF, a5, a7, 0x88);
    const __m512d b7 = _mm512_maskz_shuffle_f64x2(0xFF, a5, a7, 0xDD);
    __m512d rows[8];
    rows[0] = _mm512_maskz_shuffle_f64x2(0xFF, b0, b4, 0x88);
    rows[4] = _mm512_maskz_shuffle_f64x2(0xFF, b0, b4, 0xDD);
    rows[2] = _mm512_maskz_shuffle_f64x2(0xFF, b1, b5, 0x88);
    rows[6] = _mm512_maskz_shuffle_f64x2(0xFF, b1, b5, 0xDD);
    rows[1] = _mm512_maskz_shuffle_f64x2(0xFF, b2, b6, 0x88);
    rows[5] = _mm512_maskz_shuffle_f64x2(0xFF, b2, b6, 0xDD);
    rows[3] = _mm512_maskz_shuffle_f64x2(0xFF, b3, b7, 0x88);
    rows[7] = _mm512_maskz_shuffle_f64x2(0xFF, b3, b7, 0xDD);
    for (int l = 0; l < 8; ++l) {
      sumS = add8(sumS, mul8(_mm512_set1_pd(x[l]), rows[l]));
      sumT = add8(sumT, mul8(_mm512_set1_pd(root[l]), rows[l]));
      sumU = add8(sumU, mul8(_mm512_set1_pd(square[l]), rows[l]));
      sumS8 += lastProducts[l];
    }
    index = add8(index, eight);
  }
  double lanes[24];
  _mm512_storeu_pd(lanes, sumS);
  _mm512_storeu_pd(lanes + 8, sumT);
  _mm512_storeu_pd(lanes + 16, sumU);
  double partS[9], partT[5], partU[5];
  for (int k = 0; k < 8; ++k) partS[k] = lanes[k];
  partS[8] = sumS8;
  for (int k = 0; k < 5; ++k) partT[k] = lanes[8 + k];
  for (int k = 0; k < 5; ++k) partU[k] = lanes[16 + k];
  axisPowerSumsFrom(mz, 2, i, count, partS, partT, partU);
  for (int k = 0; k < 9; ++k) S[k] += partS[k];
  for (int k = 0; k < 5; ++k) T[k] += partT[k];
  for (int k = 0; k < 5; ++k) U[k] += partU[k];
}

// The residual sums four points at a time: the lanes evaluate the models as the scalar form
// does, and their squares join the four sums in the order of the points.
__attribute__((target("avx2"))) void axisResidualSumsAvx2(const double* mz, std::size_t stride, std::size_t count,
                                                           const double* root, const double* linear, double* sums)
{
  double a = sums[0], b = sums[1], c = sums[2], d = sums[3];
  std::size_t i = 0;
  double qa[4], qb[4], qc[4], qd[4];
  for (; i + 4 <= count; i += 4) {
    const __m256d x = _mm256_setr_pd(mz[i * stride], mz[(i + 1) * stride], mz[(i + 2) * stride], mz[(i + 3) * stride]);
    const __m256d t = _mm256_setr_pd(static_cast<double>(i), static_cast<double>(i + 1), static_cast<double>(i + 2),
                                     static_cast<double>(i + 3));
    __m256d r = _mm256_setzero_pd();
    __m256d l = _mm256_setzero_pd();
    for (std::size_t k = kAxisSumCoeffs; k-- > 0;) {
      r = _mm256_add_pd(_mm256_mul_pd(r, t), _mm256_set1_pd(root[k]));
      l = _mm256_add_pd(_mm256_mul_pd(l, t), _mm256_set1_pd(linear[k]));
    }
    const __m256d rootLine = _mm256_add_pd(_mm256_set1_pd(root[0]), _mm256_mul_pd(_mm256_set1_pd(root[1]), t));
    const __m256d line = _mm256_add_pd(_mm256_set1_pd(linear[0]), _mm256_mul_pd(_mm256_set1_pd(linear[1]), t));
    const __m256d ra = _mm256_sub_pd(x, _mm256_mul_pd(r, r));
    const __m256d rb = _mm256_sub_pd(x, l);
    const __m256d rc = _mm256_sub_pd(x, _mm256_mul_pd(rootLine, rootLine));
    const __m256d rd = _mm256_sub_pd(x, line);
    _mm256_storeu_pd(qa, _mm256_mul_pd(ra, ra));
    _mm256_storeu_pd(qb, _mm256_mul_pd(rb, rb));
    _mm256_storeu_pd(qc, _mm256_mul_pd(rc, rc));
    _mm256_storeu_pd(qd, _mm256_mul_pd(rd, rd));
    for (int lane = 0; lane < 4; ++lane) {
      a += qa[lane];
      b += qb[lane];
      c += qc[lane];
      d += qd[lane];
    }
  }
  sums[0] = a;
  sums[1] = b;
  sums[2] = c;
  sums[3] = d;
  axisResidualSumsFrom(mz, stride, i, count, root, linear, sums);
}

// Four m/z values: lanes that are clipped or done keep their index while the others take the
// next Newton step, each exactly as the scalar inversion takes it.
__attribute__((target("avx2"))) bool invertAxisAvx2(const AxisModel& axis, const double* mz, double* index,
                                                     int maxSteps)
{
  const __m256d zero = _mm256_setzero_pd();
  const __m256d signMask = _mm256_set1_pd(-0.0);
  const __m256d infinity = _mm256_set1_pd(HUGE_VAL);
  const __m256d tenth = _mm256_set1_pd(0.1);
  const double* c = axis.c;
  const double* dc = axis.dc;
  const __m256d x = _mm256_loadu_pd(mz);
  const __m256d below = _mm256_cmp_pd(x, _mm256_set1_pd(axis.firstMz), _CMP_LT_OQ);
  const __m256d above = _mm256_cmp_pd(x, _mm256_set1_pd(axis.lastMz), _CMP_GT_OQ);
  __m256d y = x;
  if (axis.sqrtAxis) y = _mm256_blendv_pd(zero, _mm256_sqrt_pd(x), _mm256_cmp_pd(x, zero, _CMP_GT_OQ));
  __m256d r = _mm256_div_pd(_mm256_sub_pd(y, _mm256_set1_pd(c[0])), _mm256_set1_pd(c[1]));
  __m256d active = _mm256_andnot_pd(_mm256_or_pd(below, above), _mm256_cmp_pd(y, zero, _CMP_NEQ_UQ));
  for (int step = 0; step < maxSteps && _mm256_movemask_pd(active) != 0; ++step) {
    __m256d p = _mm256_add_pd(_mm256_mul_pd(zero, r), _mm256_set1_pd(c[4]));
    __m256d slope = zero;
    for (int k = 3; k >= 0; --k) {
      slope = _mm256_add_pd(_mm256_mul_pd(slope, r), _mm256_set1_pd(dc[k + 1]));
      p = _mm256_add_pd(_mm256_mul_pd(p, r), _mm256_set1_pd(c[k]));
    }
    const __m256d value = axis.sqrtAxis ? _mm256_andnot_pd(signMask, p) : p;
    const __m256d change = _mm256_div_pd(_mm256_sub_pd(y, value), slope);
    // Finite: the magnitude below infinity (false for a NaN).
    const __m256d slopeFinite = _mm256_cmp_pd(_mm256_andnot_pd(signMask, slope), infinity, _CMP_LT_OQ);
    const __m256d changeFinite = _mm256_cmp_pd(_mm256_andnot_pd(signMask, change), infinity, _CMP_LT_OQ);
    const __m256d sound =
        _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(slope, zero, _CMP_NEQ_UQ), slopeFinite), changeFinite);
    if (_mm256_movemask_pd(_mm256_andnot_pd(sound, active)) != 0) return false;
    r = _mm256_blendv_pd(r, _mm256_add_pd(r, change), active);
    active = _mm256_andnot_pd(_mm256_cmp_pd(_mm256_andnot_pd(signMask, change), tenth, _CMP_LE_OQ), active);
  }
  if (_mm256_movemask_pd(active) != 0) return false;
  r = _mm256_blendv_pd(r, _mm256_set1_pd(axis.lastIndex), above);
  r = _mm256_blendv_pd(r, zero, below);
  _mm256_storeu_pd(index, r);
  return true;
}

// Four m/z values: the floor and the boundary of each lane's bucket by two gathers, each lane
// then exactly as tableFloor.
__attribute__((target("avx2"))) bool floorIndicesAvx2(const AxisTable& axis, const double* mz, int64_t* floors)
{
  const __m256d x = _mm256_loadu_pd(mz);
  const __m256d first = _mm256_set1_pd(axis.firstMz);
  const __m256d last = _mm256_set1_pd(axis.lastMz);
  const __m256d zero = _mm256_setzero_pd();
  const __m256d below = _mm256_cmp_pd(x, first, _CMP_LT_OQ);
  const __m256d above = _mm256_cmp_pd(x, last, _CMP_GT_OQ);
  const __m256d inside = _mm256_and_pd(_mm256_cmp_pd(x, first, _CMP_GE_OQ), _mm256_cmp_pd(x, last, _CMP_LE_OQ));
  const __m256d y = axis.sqrtAxis ? _mm256_sqrt_pd(x) : x;
  __m256d bucket = _mm256_mul_pd(_mm256_sub_pd(y, _mm256_set1_pd(axis.yFirst)), _mm256_set1_pd(axis.perBucket));
  // max and min return their second operand for a NaN: a NaN lane reads bucket 0.
  bucket = _mm256_max_pd(bucket, zero);
  bucket = _mm256_min_pd(bucket, _mm256_set1_pd(static_cast<double>(axis.lastBucket)));
  const __m128i index = _mm256_cvttpd_epi32(bucket);
  alignas(16) int32_t at[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(at), index);
  const __m128i point = _mm_setr_epi32(axis.floors[at[0]], axis.floors[at[1]], axis.floors[at[2]], axis.floors[at[3]]);
  const __m256d boundary = loadAt(axis.boundaries, index);
  const __m256d up = _mm256_cmp_pd(y, boundary, _CMP_GE_OQ);
  // The point as 64-bit lanes, one further where `up` (whose lanes are -1 or 0).
  const __m256i floor = _mm256_sub_epi64(_mm256_cvtepi32_epi64(point), _mm256_castpd_si256(up));
  const __m256d distance = _mm256_andnot_pd(_mm256_set1_pd(-0.0), _mm256_sub_pd(y, boundary));
  __m256d certain = _mm256_and_pd(inside, _mm256_cmp_pd(distance, _mm256_set1_pd(axis.guard), _CMP_GE_OQ));
  const __m256i outside = _mm256_or_si256(_mm256_cmpgt_epi64(_mm256_setzero_si256(), floor),
                                          _mm256_cmpgt_epi64(floor, _mm256_set1_epi64x(axis.lastPoint)));
  certain = _mm256_andnot_pd(_mm256_castsi256_pd(outside), certain);
  __m256d result = _mm256_blendv_pd(_mm256_castsi256_pd(_mm256_set1_epi64x(kUncertainFloor)),
                                    _mm256_castsi256_pd(floor), certain);
  result = _mm256_blendv_pd(result, _mm256_castsi256_pd(_mm256_set1_epi64x(axis.lastPoint)), above);
  result = _mm256_blendv_pd(result, zero, below);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(floors), _mm256_castpd_si256(result));
  return _mm256_movemask_pd(_mm256_or_pd(_mm256_or_pd(below, above), certain)) == 0xF;
}

// fixedPolynomialValues of the degree-4 axis, four points at a time: each lane takes the
// scalar form's Horner steps (from 0, as products and sums that round on their own) at the
// index the scalar form converts, which the lanes count exactly (whole numbers below 2^53).
__attribute__((target("avx2"), noinline)) void axisPolynomialValuesAvx2(const double* c, int64_t first, double offset,
                                                               std::size_t count, bool square, double* out)
{
  const __m256d vOffset = _mm256_set1_pd(offset);
  const __m256d c0 = _mm256_set1_pd(c[0]), c1 = _mm256_set1_pd(c[1]), c2 = _mm256_set1_pd(c[2]);
  const __m256d c3 = _mm256_set1_pd(c[3]), c4 = _mm256_set1_pd(c[4]);
  __m256d index = _mm256_add_pd(_mm256_set1_pd(static_cast<double>(first)), _mm256_setr_pd(0.0, 1.0, 2.0, 3.0));
  const __m256d step = _mm256_set1_pd(4.0);
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m256d x = _mm256_add_pd(index, vOffset);
    __m256d value = _mm256_add_pd(_mm256_mul_pd(_mm256_setzero_pd(), x), c4);
    value = _mm256_add_pd(_mm256_mul_pd(value, x), c3);
    value = _mm256_add_pd(_mm256_mul_pd(value, x), c2);
    value = _mm256_add_pd(_mm256_mul_pd(value, x), c1);
    value = _mm256_add_pd(_mm256_mul_pd(value, x), c0);
    if (square) value = _mm256_mul_pd(value, value);
    _mm256_storeu_pd(out + i, value);
    index = _mm256_add_pd(index, step);
  }
  axisPolynomialValuesScalar(c, first + static_cast<int64_t>(i), offset, count - i, square, out + i);
}

// axisPolynomialValuesAvx2 eight points at a time, through the forms that are never fused (the
// four-point form, which finishes the points past the last eight, is never inlined here, where
// its products and sums could be fused).
__attribute__((target("avx512f"))) void axisPolynomialValuesAvx512(const double* c, int64_t first, double offset,
                                                                    std::size_t count, bool square, double* out)
{
  const __m512d vOffset = _mm512_set1_pd(offset);
  const __m512d c0 = _mm512_set1_pd(c[0]), c1 = _mm512_set1_pd(c[1]), c2 = _mm512_set1_pd(c[2]);
  const __m512d c3 = _mm512_set1_pd(c[3]), c4 = _mm512_set1_pd(c[4]);
  __m512d index =
      add8(_mm512_set1_pd(static_cast<double>(first)), _mm512_setr_pd(0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0));
  const __m512d step = _mm512_set1_pd(8.0);
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m512d x = add8(index, vOffset);
    __m512d value = add8(mul8(_mm512_setzero_pd(), x), c4);
    value = add8(mul8(value, x), c3);
    value = add8(mul8(value, x), c2);
    value = add8(mul8(value, x), c1);
    value = add8(mul8(value, x), c0);
    if (square) value = mul8(value, value);
    _mm512_storeu_pd(out + i, value);
    index = add8(index, step);
  }
  axisPolynomialValuesAvx2(c, first + static_cast<int64_t>(i), offset, count - i, square, out + i);
}

// risingAndFiniteScalar four values at a time: a lane fails where its value is not above the one
// before it (a NaN on either side) or is not finite.
__attribute__((target("avx2"))) bool risingAndFiniteAvx2(const double* values, std::size_t from, std::size_t to)
{
  const __m256d infinity = _mm256_set1_pd(HUGE_VAL);
  const __m256d signMask = _mm256_set1_pd(-0.0);
  __m256d good = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
  std::size_t i = from;
  for (; i + 4 <= to; i += 4) {
    const __m256d value = _mm256_loadu_pd(values + i);
    const __m256d rises = _mm256_cmp_pd(value, _mm256_loadu_pd(values + i - 1), _CMP_GT_OQ);
    const __m256d finite = _mm256_cmp_pd(_mm256_andnot_pd(signMask, value), infinity, _CMP_LT_OQ);
    good = _mm256_and_pd(good, _mm256_and_pd(rises, finite));
  }
  return _mm256_movemask_pd(good) == 0xF && risingAndFiniteScalar(values, i, to);
}

bool haveAvx2()
{
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
}

bool haveAvx512()
{
  static const bool avx512 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f");
  return avx512;
}
#endif

}  // namespace

void edgeCdfValuesScalar(const double* padded, const double* edges, int64_t count, double mu, double sk,
                         double* values)
{
  for (int64_t e = 0; e < count; ++e) values[e] = padded[paddedIndex((edges[e] - mu) / sk)];
}

double dotProduct(const double* a, const double* b, int64_t count)
{
  double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
  int64_t i = 0;
  for (; i + 4 <= count; i += 4) {
    s0 += a[i] * b[i];
    s1 += a[i + 1] * b[i + 1];
    s2 += a[i + 2] * b[i + 2];
    s3 += a[i + 3] * b[i + 3];
  }
  for (; i < count; ++i) s0 += a[i] * b[i];
  return (s0 + s1) + (s2 + s3);
}

void correlateScalar(const double* templ, const TemplateRun* runs, std::size_t runCount, const double* signal,
                     int64_t offset, int64_t from, int64_t to, double* score)
{
  for (int64_t j = from; j <= to; ++j) {
    double sum = 0.0;
    for (std::size_t r = 0; r < runCount; ++r) {
      const int64_t first = runs[r].first;
      sum += dotProduct(templ + first, signal + (j - offset) + first, runs[r].second - first + 1);
    }
    score[j] = sum;
  }
}

void axisPowerSumsScalar(const double* mz, std::size_t stride, std::size_t count, double* S, double* T, double* U)
{
  axisPowerSumsFrom(mz, stride, 0, count, S, T, U);
}

__attribute__((noinline)) void axisPowerSumsFrom(const double* mz, std::size_t stride, std::size_t from,
                                                 std::size_t count, double* S, double* T, double* U)
{
  for (std::size_t i = from; i < count; ++i) {
    const double x = mz[i * stride];
    const double j = static_cast<double>(i);
    const double rootX = std::sqrt(x);
    double power = 1.0;
    for (int k = 0; k < 9; ++k) {
      S[k] += x * power;
      if (k < 5) {
        T[k] += x * rootX * power;
        U[k] += x * x * power;
      }
      power *= j;
    }
  }
}

void axisPowerSums(const double* mz, std::size_t stride, std::size_t count, double* S, double* T, double* U)
{
#ifdef SIGNAL_KERNELS_X86
  if (stride == 2 && haveAvx512()) {
    axisPowerSumsAvx512(mz, count, S, T, U);
    return;
  }
  if (haveAvx2()) {
    axisPowerSumsAvx2(mz, stride, count, S, T, U);
    return;
  }
#endif
  axisPowerSumsScalar(mz, stride, count, S, T, U);
}

void axisResidualSumsFrom(const double* mz, std::size_t stride, std::size_t from, std::size_t count,
                          const double* root, const double* linear, double* sums)
{
  double a = sums[0], b = sums[1], c = sums[2], d = sums[3];
  for (std::size_t i = from; i < count; ++i) {
    const double x = mz[i * stride];
    const double t = static_cast<double>(i);
    double r = 0.0;
    double l = 0.0;
    for (std::size_t k = kAxisSumCoeffs; k-- > 0;) {
      r = r * t + root[k];
      l = l * t + linear[k];
    }
    const double rootLine = root[0] + root[1] * t;
    const double ra = x - r * r;
    const double rb = x - l;
    const double rc = x - rootLine * rootLine;
    const double rd = x - (linear[0] + linear[1] * t);
    a += ra * ra;
    b += rb * rb;
    c += rc * rc;
    d += rd * rd;
  }
  sums[0] = a;
  sums[1] = b;
  sums[2] = c;
  sums[3] = d;
}

void axisResidualSumsScalar(const double* mz, std::size_t stride, std::size_t count, const double* root,
                            const double* linear, double* sums)
{
  axisResidualSumsFrom(mz, stride, 0, count, root, linear, sums);
}

void axisResidualSums(const double* mz, std::size_t stride, std::size_t count, const double* root,
                      const double* linear, double* sums)
{
#ifdef SIGNAL_KERNELS_X86
  if (haveAvx2()) {
    axisResidualSumsAvx2(mz, stride, count, root, linear, sums);
    return;
  }
#endif
  axisResidualSumsScalar(mz, stride, count, root, linear, sums);
}

void accumulateRunScalar(const double* run, int64_t count, const double* signal, int64_t offset, int64_t from,
                         int64_t to, double* score)
{
  for (int64_t j = from; j <= to; ++j) score[j] += dotProduct(run, signal + (j - offset), count);
}

void accumulateRun(const double* run, int64_t count, const double* signal, int64_t offset, int64_t from, int64_t to,
                   double* score)
{
#ifdef SIGNAL_KERNELS_X86
  if (haveAvx512()) {
    accumulateRunAvx512(run, count, signal, offset, from, to, score);
    return;
  }
  if (haveAvx2()) {
    accumulateRunAvx2(run, count, signal, offset, from, to, score);
    return;
  }
#endif
  accumulateRunScalar(run, count, signal, offset, from, to, score);
}

int64_t nearerStepsUpScalar(const double* pointMz, const double* templateMz, double mz, int64_t from, int64_t limit)
{
  int64_t k = 0;
  while (k < limit && std::fabs(mz - pointMz[from + k + 1]) <= std::fabs(templateMz[from + k] - pointMz[from + k + 1])) {
    ++k;
  }
  return k;
}

int64_t nearerStepsDownScalar(const double* pointMz, const double* templateMz, double mz, int64_t from,
                              int64_t limit)
{
  int64_t k = 0;
  while (k < limit && std::fabs(mz - pointMz[from - k - 1]) <= std::fabs(templateMz[from - k] - pointMz[from - k - 1])) {
    ++k;
  }
  return k;
}

int64_t nearerStepsUp(const double* pointMz, const double* templateMz, double mz, int64_t from, int64_t limit)
{
#ifdef SIGNAL_KERNELS_X86
  if (haveAvx512()) return nearerStepsUpAvx512(pointMz, templateMz, mz, from, limit);
#endif
  return nearerStepsUpScalar(pointMz, templateMz, mz, from, limit);
}

int64_t nearerStepsDown(const double* pointMz, const double* templateMz, double mz, int64_t from, int64_t limit)
{
#ifdef SIGNAL_KERNELS_X86
  if (haveAvx512()) return nearerStepsDownAvx512(pointMz, templateMz, mz, from, limit);
#endif
  return nearerStepsDownScalar(pointMz, templateMz, mz, from, limit);
}

double largestValueScalar(const double* values, std::size_t count)
{
  double best = -HUGE_VAL;
  for (std::size_t i = 0; i < count; ++i) {
    if (values[i] > best) best = values[i];
  }
  return best;
}

double largestValue(const double* values, std::size_t count)
{
#ifdef SIGNAL_KERNELS_X86
  if (haveAvx512()) return largestValueAvx512(values, count);
  if (haveAvx2()) return largestValueAvx2(values, count);
#endif
  return largestValueScalar(values, count);
}

void correlate(const double* templ, const TemplateRun* runs, std::size_t runCount, const double* signal,
               int64_t offset, int64_t from, int64_t to, double* score)
{
#ifdef SIGNAL_KERNELS_X86
  if (haveAvx2()) {
    correlateAvx2(templ, runs, runCount, signal, offset, from, to, score);
    return;
  }
#endif
  correlateScalar(templ, runs, runCount, signal, offset, from, to, score);
}

bool invertAxis(const AxisModel& axis, const double* mz, std::size_t count, double* index, int maxSteps)
{
#ifdef SIGNAL_KERNELS_X86
  if (axis.size != kVectorAxisCoeffs || !haveAvx2()) return false;
  double lanes[kLanes];
  double out[kLanes];
  for (std::size_t v = 0; v < count; v += kLanes) {
    const std::size_t n = count - v < static_cast<std::size_t>(kLanes) ? count - v : kLanes;
    // A last partial vector repeats its first value in the spare lanes.
    for (std::size_t l = 0; l < kLanes; ++l) lanes[l] = mz[v + (l < n ? l : 0)];
    if (!invertAxisAvx2(axis, lanes, out, maxSteps)) return false;
    for (std::size_t l = 0; l < n; ++l) index[v + l] = out[l];
  }
  return true;
#else
  return false;
#endif
}

bool floorIndicesScalar(const AxisTable& axis, const double* mz, std::size_t count, int64_t* floors)
{
  bool certain = true;
  for (std::size_t v = 0; v < count; ++v) {
    floors[v] = tableFloor(axis, mz[v]);
    certain = certain && floors[v] != kUncertainFloor;
  }
  return certain;
}

bool floorIndices(const AxisTable& axis, const double* mz, std::size_t count, int64_t* floors)
{
  std::size_t v = 0;
  bool certain = true;
#ifdef SIGNAL_KERNELS_X86
  if (haveAvx2()) {
    for (; v + kLanes <= count; v += kLanes) certain = floorIndicesAvx2(axis, mz + v, floors + v) && certain;
  }
#endif
  return floorIndicesScalar(axis, mz + v, count - v, floors + v) && certain;
}

void addTermModelScalar(const double* padded, const double* edges, int64_t count, double mu, double sk,
                        double weight, double* values, double* target)
{
  edgeCdfValuesScalar(padded, edges, count, mu, sk, values);
  for (int64_t j = 0; j + 1 < count; ++j) target[j] += (values[j + 1] - values[j]) * weight;
}

bool addTermModelVector(int width, const double* padded, const double* edges, int64_t count, double mu, double sk,
                        double weight, double* target)
{
#ifdef SIGNAL_KERNELS_X86
  if (width == 8 && haveAvx512()) {
    addTermModelAvx512(padded, edges, count, mu, sk, weight, target);
    return true;
  }
  if (width == 4 && haveAvx2()) {
    addTermModelAvx2(padded, edges, count, mu, sk, weight, target);
    return true;
  }
#endif
  return false;
}

void addTermModel(const double* padded, const double* edges, int64_t count, double mu, double sk, double weight,
                  double* values, double* target)
{
#ifdef SIGNAL_KERNELS_X86
  if (haveAvx512()) {
    addTermModelAvx512(padded, edges, count, mu, sk, weight, target);
    return;
  }
  if (haveAvx2()) {
    addTermModelAvx2(padded, edges, count, mu, sk, weight, target);
    return;
  }
#endif
  addTermModelScalar(padded, edges, count, mu, sk, weight, values, target);
}

void axisPolynomialValuesScalar(const double* c, int64_t first, double offset, std::size_t count, bool square,
                                double* out)
{
  double coeffs[kVectorAxisCoeffs];
  for (std::size_t k = 0; k < kVectorAxisCoeffs; ++k) coeffs[k] = c[k];
  for (std::size_t i = 0; i < count; ++i) {
    const double x = static_cast<double>(first + static_cast<int64_t>(i)) + offset;
    double value = 0.0;
    for (std::size_t k = kVectorAxisCoeffs; k-- > 0;) value = value * x + coeffs[k];
    out[i] = square ? value * value : value;
  }
}

void polynomialValues(const double* c, std::size_t size, int64_t first, double offset, std::size_t count, bool square,
                      double* out)
{
  // The degree-4 axis of a prepared signal in its vector forms where the processor has them.
  if (size == kVectorAxisCoeffs) {
#ifdef SIGNAL_KERNELS_X86
    // The lanes count the indices as doubles: exact while they stay below 2^53.
    const double reach = static_cast<double>(count) + std::fabs(static_cast<double>(first));
    if (reach < 0x1p52) {
      if (haveAvx512()) {
        axisPolynomialValuesAvx512(c, first, offset, count, square, out);
        return;
      }
      if (haveAvx2()) {
        axisPolynomialValuesAvx2(c, first, offset, count, square, out);
        return;
      }
    }
#endif
    axisPolynomialValuesScalar(c, first, offset, count, square, out);
    return;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const double x = static_cast<double>(first + static_cast<int64_t>(i)) + offset;
    double value = 0.0;
    for (std::size_t k = size; k-- > 0;) value = value * x + c[k];
    out[i] = square ? value * value : value;
  }
}

bool risingAndFiniteScalar(const double* values, std::size_t from, std::size_t to)
{
  for (std::size_t i = from; i < to; ++i) {
    if (!(values[i] > values[i - 1]) || !std::isfinite(values[i])) return false;
  }
  return true;
}

bool risingAndFinite(const double* values, std::size_t from, std::size_t to)
{
#ifdef SIGNAL_KERNELS_X86
  if (haveAvx2()) return risingAndFiniteAvx2(values, from, to);
#endif
  return risingAndFiniteScalar(values, from, to);
}

const double* paddedCdfTable()
{
  // Never freed, so that no signal outlives it while the process ends.
  static const double* const padded = [] {
    const PAL::SmartPtr<NormalCdfTable> table = math_xtra::sharedNormalCdfTable();
    const std::size_t size = NormalCdfTable::kSize;
    double* values = new double[size + 2];
    values[0] = 0.0;
    for (std::size_t i = 0; i < size; ++i) values[i + 1] = (*table)[i];
    values[size + 1] = 1.0;
    return values;
  }();
  return padded;
}

void edgeCdfValues(const double* padded, const double* edges, int64_t count, double mu, double sk,
                   double* values)
{
#ifdef SIGNAL_KERNELS_X86
  if (haveAvx2()) {
    edgeCdfValuesAvx2(padded, edges, count, mu, sk, values);
    return;
  }
#endif
  edgeCdfValuesScalar(padded, edges, count, mu, sk, values);
}

}  // namespace signal_kernels
}  // namespace raxoeng
