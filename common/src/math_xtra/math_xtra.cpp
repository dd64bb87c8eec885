#include "math_xtra/math_xtra.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "pal/assert_failure.h"
#include "pal/source_location.h"

namespace math_xtra {

namespace {
// The count above which the tail is taken from the normal law of the count's cube root.
const double kLargeCount = 1e8;
}  // namespace

double poissonTailAtLeast(double atLeast, double mean)
{
  if (!(atLeast > 0.0)) return 1.0;
  if (!(mean > 0.0)) return 0.0;
  // No count reaches an infinite one; an infinite mean reaches every finite count.
  if (std::isinf(atLeast)) return 0.0;
  if (std::isinf(mean)) return 1.0;
  const double a = atLeast;
  if (a > kLargeCount) {
    // The series and the continued fraction take some sqrt(a) terms near x = a; there the law is
    // normal to far better than a part in a million (Wilson and Hilferty's cube root).
    const double v = 1.0 / (9.0 * a);
    return normalCdf((std::cbrt(mean / a) - (1.0 - v)) / std::sqrt(v));
  }
  const double x = mean;
  // x^a e^-x / Gamma(a), in logarithms so that large counts stay finite.
  const double logFront = a * std::log(x) - x - std::lgamma(a);
  const int kTerms = 100000;
  const double kEpsilon = 1e-16;
  if (x < a + 1.0) {
    // The series of P(a, x): sum over n of x^n / (a (a+1) ... (a+n)).
    double term = 1.0 / a;
    double sum = term;
    for (int n = 1; n < kTerms; ++n) {
      term *= x / (a + n);
      sum += term;
      if (term < sum * kEpsilon) break;
    }
    return std::min(1.0, sum * std::exp(logFront));
  }
  // The continued fraction of Q(a, x) = 1 - P(a, x) (modified Lentz).
  const double kTiny = 1e-300;
  double b = x + 1.0 - a;
  double c = 1.0 / kTiny;
  double d = 1.0 / b;
  double h = d;
  for (int n = 1; n < kTerms; ++n) {
    const double an = -n * (n - a);
    b += 2.0;
    d = an * d + b;
    if (std::fabs(d) < kTiny) d = kTiny;
    c = b + an / c;
    if (std::fabs(c) < kTiny) c = kTiny;
    d = 1.0 / d;
    const double delta = d * c;
    h *= delta;
    if (std::fabs(delta - 1.0) < kEpsilon) break;
  }
  return std::max(0.0, 1.0 - std::exp(logFront) * h);
}

double normalCdf(double x)
{
  const double z = std::fabs(x * 0.7071067811865);
  const double t = 1.0 / (1.0 + 0.5 * z);
  const double erfc =
      t * std::exp(-z * z - 1.26551223 +
                   t * (1.00002368 +
                        t * (0.37409196 +
                             t * (0.09678418 +
                                  t * (-0.18628806 +
                                       t * (0.27886807 +
                                            t * (-1.13520398 +
                                                 t * (1.48851587 +
                                                      t * (-0.82215223 + t * 0.17087277)))))))));
  return x < 0.0 ? 0.5 * erfc : 1.0 - 0.5 * erfc;
}

NormalCdfTable::NormalCdfTable() : m_values(kSize)
{
  for (std::size_t i = 0; i < kSize; ++i) {
    m_values[i] = normalCdf(static_cast<double>(i) * kInterval - kOrigin);
  }
}

PAL::SmartPtr<NormalCdfTable> sharedNormalCdfTable()
{
  static std::mutex lock;
  static PAL::SmartPtr<NormalCdfTable>* table = nullptr;  // lives until the process ends
  std::lock_guard<std::mutex> guard(lock);
  if (table == nullptr) table = new PAL::SmartPtr<NormalCdfTable>(new NormalCdfTable());
  return *table;
}

double euclideanNorm(const double* first, const double* last)
{
  double sum = 0.0;
  for (const double* p = first; p != last; ++p) sum += *p * *p;
  return std::sqrt(sum);
}

double euclideanNorm(const std::vector<double>& values)
{
  return euclideanNorm(values.data(), values.data() + values.size());
}

double median(std::vector<double>& values)
{
  if (values.empty()) throw PAL::AssertFailure(L"No values present for median.", __LINE__, "math_xtra.h");
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  const std::size_t k = (n - 1) / 2;
  if (n % 2 == 1) return values[k];
  return (values[k] + values[k + 1]) * 0.5;
}

void polyFitFromMoments(const std::vector<double>& S, const std::vector<double>& T,
                        uint32_t numCoeffs, std::vector<double>& coeffs)
{
  const std::size_t k = numCoeffs;
  if (k == 0) throw PAL::AssertFailure(L"num_coeffs is 0", PAL_HERE);
  if (S.size() < 2 * k - 1) throw PAL::AssertFailure(L"x_vals not big enough", PAL_HERE);
  if (T.size() < k) throw PAL::AssertFailure(L"y_vals not big enough", PAL_HERE);

  // Cholesky factor G (row-major, lower triangle) of the normal matrix M_ij = S_{i+j}.
  std::vector<double> G(k * k, 0.0);
  for (std::size_t i = 0; i < k; ++i) {
    double diag = S[2 * i];
    for (std::size_t m = 0; m < i; ++m) diag -= G[i * k + m] * G[i * k + m];
    G[i * k + i] = std::sqrt(diag);
    for (std::size_t j = i + 1; j < k; ++j) {
      double v = S[i + j];
      for (std::size_t m = 0; m < i; ++m) v -= G[i * k + m] * G[j * k + m];
      G[j * k + i] = v / G[i * k + i];
    }
  }
  // G u = T, then G^T c = u.
  std::vector<double> u(k);
  for (std::size_t i = 0; i < k; ++i) {
    double v = T[i];
    for (std::size_t m = 0; m < i; ++m) v -= G[i * k + m] * u[m];
    u[i] = v / G[i * k + i];
  }
  coeffs.assign(k, 0.0);
  for (std::size_t r = k; r-- > 0;) {
    double v = u[r];
    for (std::size_t m = r + 1; m < k; ++m) v -= G[m * k + r] * coeffs[m];
    coeffs[r] = v / G[r * k + r];
  }
}

}  // namespace math_xtra
