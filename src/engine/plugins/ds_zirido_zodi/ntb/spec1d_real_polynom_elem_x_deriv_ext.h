#pragma once

#include <vector>

#include "ntb/func_base_elem.h"

namespace ZDAL::NTB {

// F(x) = (x^e)^f * P(x^e) on [lo, hi] (P with coefficients c0..cn, constant term first),
// continued outside the range by the tangent at the nearer end, so that F stays monotonic
// where P is. For x <= 0 inside the range F is c0. Type number 9.
class CSpec1dRealPolynomElemXDerivExt : public CFuncBaseElem {
public:
  // An empty coefficient list becomes the single coefficient 0. With exactly two x values
  // the range is those values, each raised to 0 when negative; otherwise it is 1e-10..1.
  CSpec1dRealPolynomElemXDerivExt(int32_t domainIndex, const std::vector<double>& x,
                                  const std::vector<double>& coefficients, double prefactorExponent,
                                  double baseExponent);

  std::unique_ptr<CFuncBaseElem> Clone() const override;
  void EvaluateList(const std::vector<double>& x, std::vector<double>& y) const override;
  double Evaluate(double x) const override;
  double Derivative(double x) const override;
  double InverseAt(double y, double start, double lo, double hi, int32_t& converged,
                   double& residual) const override;
  void InverseVector(const std::vector<double>& y, std::vector<double>& x, double start, double lo, double hi,
                     std::vector<int32_t>& converged, std::vector<double>& residuals) const override;
  std::vector<double> ZeroCoefficients() const override;
  void GetDomainBounds(double& lo, double& hi) const override;
  int32_t GetType() const override { return 9; }

private:
  bool InBand(double x) const;
  double EvaluateInside(double x) const;
  double DerivativeInside(double x) const;
  double Power(double x, double exponent) const;
  double Tolerance(double y) const;
  // Halves [lo, hi] until F(x) - y is within the tolerance (at most 10000 times).
  double Bisect(double y, double lo, double hi, double tolerance) const;

  std::vector<double> m_coefficients;
  double m_range[2];
  int32_t m_degree;
  double m_prefactorExponent;
  double m_baseExponent;
};

}  // namespace ZDAL::NTB
