#pragma once

#include "ntb/function_imp.h"

namespace ZDAL::NTB {

// A function of one polynomial element over the interval between its first and last x
// value. The exponent parameters p0..p3 (when four or more are set) give the prefactor
// exponent p0/p1 and the base exponent p2/p3 of the element. Everything but building is
// answered by the first element; before the first build there is none and the answers
// throw std::logic_error.
class CSpec1dElementFunction : public CFunctionImp {
public:
  std::unique_ptr<CFunctionImp> Clone() const override;
  // `x` must hold at least one value (std::invalid_argument otherwise).
  void Build(const std::vector<double>& x, const std::vector<double>& coefficients, int32_t& status) override;
  double Evaluate(double x) const override;
  void EvaluateVector(const std::vector<double>& x, std::vector<double>& y) const override;
  double Derivative(double x) const override;
  double InverseAt(double y, double start, double lo, double hi, int32_t& converged, double& residual) const override;
  void InverseVector(const std::vector<double>& y, std::vector<double>& x, double start, double lo, double hi,
                     std::vector<int32_t>& converged, std::vector<double>& residuals) const override;
  void GetDomainBounds(double& lo, double& hi) const override;
  int32_t GetType() const override { return 1; }

private:
  const CFuncBaseElem& FirstElement() const;

  int32_t m_elementSelector = 9;
};

}  // namespace ZDAL::NTB
