#pragma once
// The inner loops of the peak model (raxoeng::Signal) in a scalar form and, where the
// processor has AVX2, a vector form chosen at run time. Both forms perform the same IEEE
// operations in the same order on every value (no fused multiply-add), so they give the same
// doubles to the bit.

#include <cstdint>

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

}  // namespace signal_kernels
}  // namespace raxoeng
