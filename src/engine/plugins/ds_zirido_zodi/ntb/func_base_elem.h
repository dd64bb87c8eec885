#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace ZDAL::NTB {

// One piece of a function over one domain: evaluation, derivative and numerical inverse.
// Implementations never throw from the inverse searches; they report non-convergence
// through the flag and the residual.
class CFuncBaseElem {
public:
  explicit CFuncBaseElem(int32_t domainIndex) : m_domainIndex(domainIndex) {}
  virtual ~CFuncBaseElem() = default;

  virtual std::unique_ptr<CFuncBaseElem> Clone() const = 0;
  virtual void EvaluateList(const std::vector<double>& x, std::vector<double>& y) const = 0;
  virtual double Evaluate(double x) const = 0;
  virtual double Derivative(double x) const = 0;
  // x in [lo, hi] with F(x) = y, searched from `start`.
  virtual double InverseAt(double y, double start, double lo, double hi, int32_t& converged,
                           double& residual) const = 0;
  // One x per y; each search after the first starts from the previous result.
  virtual void InverseVector(const std::vector<double>& y, std::vector<double>& x, double start, double lo,
                             double hi, std::vector<int32_t>& converged, std::vector<double>& residuals) const = 0;
  virtual std::vector<double> ZeroCoefficients() const = 0;
  virtual void GetDomainBounds(double& lo, double& hi) const = 0;
  virtual int32_t GetType() const = 0;

  int32_t GetDomainIndex() const { return m_domainIndex; }

private:
  int32_t m_domainIndex;
};

}  // namespace ZDAL::NTB
