/*
 * Evaluates, differentiates and inverts a polynomial in a power of x. Evaluate and Derivative
 * choose between the inside formulas and the tangents at the range ends. The inverse methods run
 * Newton steps on these two and fall back to bisection between the caller's lo and hi.
 * InverseVector starts each solve from the previous result, so neighbouring y values that lie
 * close together need fewer steps.
 */
#include "ntb/spec1d_real_polynom_elem_x_deriv_ext.h"

#include <cmath>

namespace ZDAL::NTB {

namespace {

// Slack at both range ends, so that an x just outside through rounding still uses the inside
// formula.
const double kBand = 1e-10;
const double kFlatSlope = 1e-18;

// A product of 0 counts as different signs, so a root exactly at one end of an interval still
// counts as bracketed.
bool sameSign(double a, double b)
{
  return a * b > 0.0;
}

}  // namespace

CSpec1dRealPolynomElemXDerivExt::CSpec1dRealPolynomElemXDerivExt(int32_t domainIndex, const std::vector<double>& x,
                                                                 const std::vector<double>& coefficients,
                                                                 double prefactorExponent, double baseExponent)
    : CFuncBaseElem(domainIndex),
      m_coefficients(coefficients),
      m_range{1e-10, 1.0},
      m_degree(0),
      m_prefactorExponent(prefactorExponent),
      m_baseExponent(baseExponent)
{
  // Keeps index 0 and index m_degree valid for the evaluation methods.
  if (m_coefficients.empty()) m_coefficients.push_back(0.0);
  m_degree = static_cast<int32_t>(m_coefficients.size()) - 1;
  if (x.size() == 2) {
    m_range[0] = x[0] < 0.0 ? 0.0 : x[0];
    m_range[1] = x[1] < 0.0 ? 0.0 : x[1];
  }
}

std::unique_ptr<CFuncBaseElem> CSpec1dRealPolynomElemXDerivExt::Clone() const
{
  return std::make_unique<CSpec1dRealPolynomElemXDerivExt>(*this);
}

void CSpec1dRealPolynomElemXDerivExt::EvaluateList(const std::vector<double>& x, std::vector<double>& y) const
{
  y.resize(x.size());
  for (size_t i = 0; i < x.size(); ++i) y[i] = Evaluate(x[i]);
}

double CSpec1dRealPolynomElemXDerivExt::Power(double x, double exponent) const
{
  if (exponent == 1.0) return x;
  if (exponent == 0.0) return 1.0;
  if (exponent == 0.5) return std::sqrt(x);
  return std::pow(x, exponent);
}

bool CSpec1dRealPolynomElemXDerivExt::InBand(double x) const
{
  return m_range[0] - kBand <= x && x <= m_range[1] + kBand;
}

// Horner scheme from the highest coefficient down. With coefficients {1, 2, 3}, base exponent 1,
// prefactor exponent 0 and x = 2, p runs 3, 8, 17 and the result is 17.
double CSpec1dRealPolynomElemXDerivExt::EvaluateInside(double x) const
{
  if (x <= 0.0) return m_coefficients[0];
  const double u = Power(x, m_baseExponent);
  double p = m_coefficients[m_degree];
  for (int32_t i = m_degree - 1; i >= 0; --i) p = p * u + m_coefficients[i];
  return Power(u, m_prefactorExponent) * p;
}

double CSpec1dRealPolynomElemXDerivExt::DerivativeInside(double x) const
{
  // A constant has no slope, and the start value below needs a degree of at least 1.
  if (m_degree == 0) return 0.0;
  const bool positive = x > 0.0;
  const double u = positive ? Power(x, m_baseExponent) : 0.0;
  double sum = m_degree * m_baseExponent * m_coefficients[m_degree];
  for (int32_t i = m_degree - 1; i >= 1; --i) sum = sum * u + i * m_baseExponent * m_coefficients[i];
  const double factor = positive ? Power(x, m_prefactorExponent + m_baseExponent - 1.0) : 1.0;
  return factor * sum;
}

// With F = x^2 on 0..1, x = 1.5 lies outside and gives 1 + 0.5 * 2 = 2 from the tangent, not 2.25.
double CSpec1dRealPolynomElemXDerivExt::Evaluate(double x) const
{
  if (InBand(x)) return EvaluateInside(x);
  if (x < m_range[0]) return EvaluateInside(m_range[0]) - (m_range[0] - x) * DerivativeInside(m_range[0]);
  return EvaluateInside(m_range[1]) + (x - m_range[1]) * DerivativeInside(m_range[1]);
}

double CSpec1dRealPolynomElemXDerivExt::Derivative(double x) const
{
  if (InBand(x)) return DerivativeInside(x);
  return DerivativeInside(x < m_range[0] ? m_range[0] : m_range[1]);
}

// Relative to y with a floor: y = 1000 gives 1e-7, y = 0.5 gives 1e-10.
double CSpec1dRealPolynomElemXDerivExt::Tolerance(double y) const
{
  const double t = std::fabs(y) * 1e-10;
  return t < 1e-10 ? 1e-10 : t;
}

// Needs F(lo) - y and F(hi) - y on different sides of 0. Replacing the end whose residual has the
// sign of r keeps the root between a and b.
double CSpec1dRealPolynomElemXDerivExt::Bisect(double y, double lo, double hi, double tolerance) const
{
  double a = lo;
  double b = hi;
  double fa = Evaluate(a) - y;
  double x = 0.5 * (a + b);
  double r = Evaluate(x) - y;
  for (int i = 0; i < 10000 && std::fabs(r) > tolerance; ++i) {
    if (sameSign(r, fa)) {
      a = x;
      fa = r;
    } else {
      b = x;
    }
    const double next = 0.5 * (a + b);
    if (next == x) break;  // the interval no longer shrinks: further halvings repeat x
    x = next;
    r = Evaluate(x) - y;
  }
  return x;
}

double CSpec1dRealPolynomElemXDerivExt::InverseAt(double y, double start, double lo, double hi, int32_t& converged,
                                                  double& residual) const
{
  // Without a sign change between lo and hi there is no bracket to bisect, so start comes back
  // unconverged with its own residual.
  if (sameSign(Evaluate(lo) - y, Evaluate(hi) - y)) {
    converged = 0;
    residual = Evaluate(start) - y;
    return start;
  }
  const double tolerance = Tolerance(y);
  double x = start;
  for (int step = 0; step < 1000; ++step) {
    const double r = Evaluate(x) - y;
    if (std::fabs(r) <= tolerance) {
      converged = 1;
      residual = r;
      return x;
    }
    const double slope = Derivative(x);
    // A Newton step divides by the slope; a nearly flat one would throw x far away, so bisection
    // takes over.
    if (std::fabs(slope) <= kFlatSlope) break;
    x -= r / slope;
    if (x <= lo || x >= hi) break;
  }
  // Reached after a flat slope, a step onto or past lo or hi, or 1000 steps without success. The
  // sign test above has already established the bracket that Bisect needs.
  x = Bisect(y, lo, hi, tolerance);
  residual = Evaluate(x) - y;
  converged = std::fabs(residual) < tolerance ? 1 : 0;
  return x;
}

void CSpec1dRealPolynomElemXDerivExt::InverseVector(const std::vector<double>& y, std::vector<double>& x, double start,
                                                    double lo, double hi, std::vector<int32_t>& converged,
                                                    std::vector<double>& residuals) const
{
  const size_t n = y.size();
  x.resize(n);
  converged.resize(n);
  residuals.resize(n);
  if (n == 0) return;
  x[0] = InverseAt(y[0], start, lo, hi, converged[0], residuals[0]);
  const double flo = Evaluate(lo);
  const double fhi = Evaluate(hi);
  for (size_t i = 1; i < n; ++i) {
    const double target = y[i];
    double xi = x[i - 1];
    // The stored residual is F(x[i-1]) - y[i-1], so this yields F(x[i-1]) - target without another
    // evaluation. With y[i-1] = 10, residual 0 and target 12, r starts at -2.
    double r = y[i - 1] + residuals[i - 1] - target;
    if (sameSign(flo - target, fhi - target)) {
      // Repeating the previous x keeps a usable start for the next entry, and the fresh residual
      // keeps the derivation of r valid there.
      x[i] = xi;
      converged[i] = 0;
      residuals[i] = Evaluate(xi) - target;
      continue;
    }
    const double tolerance = Tolerance(target);
    for (int step = 0; step < 100 && std::fabs(r) > tolerance; ++step) {
      const double slope = Derivative(xi);
      if (std::fabs(slope) <= kFlatSlope) break;
      xi -= r / slope;
      if (xi < lo || xi > hi) break;
      r = Evaluate(xi) - target;
    }
    // The negated comparison also catches a NaN residual. The range test is needed because the
    // loop leaves on an outside xi before updating r, which then still belongs to the step before.
    if (!(std::fabs(r) <= tolerance) || xi < lo || xi > hi) {
      xi = Bisect(target, lo, hi, tolerance);
      r = Evaluate(xi) - target;
    }
    x[i] = xi;
    residuals[i] = r;
    converged[i] = std::fabs(r) <= tolerance ? 1 : 0;
  }
}

std::vector<double> CSpec1dRealPolynomElemXDerivExt::ZeroCoefficients() const
{
  return std::vector<double>(m_coefficients.size(), 0.0);
}

void CSpec1dRealPolynomElemXDerivExt::GetDomainBounds(double& lo, double& hi) const
{
  lo = m_range[0];
  hi = m_range[1];
}

}  // namespace ZDAL::NTB
