#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ntb/func_base_elem.h"
#include "ntb/geom_base_elem.h"
#include "ntb/geom_base_point.h"

namespace ZDAL::NTB {

// A real function of one variable made of points, domains and function elements. Build
// and SetParametersAndBuild may throw; the evaluations and searches report through their
// results. Copies are deep.
class CFunctionImp {
public:
  CFunctionImp() = default;
  CFunctionImp(const CFunctionImp& other);
  CFunctionImp& operator=(const CFunctionImp&) = delete;
  virtual ~CFunctionImp() = default;

  virtual std::unique_ptr<CFunctionImp> Clone() const = 0;
  // Stores the exponent parameters, then builds.
  virtual void SetParametersAndBuild(const std::vector<double>& x, const std::vector<double>& coefficients,
                                     const std::vector<int32_t>& parameters, int32_t& status);
  virtual void Build(const std::vector<double>& x, const std::vector<double>& coefficients, int32_t& status) = 0;
  virtual double Evaluate(double x) const = 0;
  virtual void EvaluateVector(const std::vector<double>& x, std::vector<double>& y) const = 0;
  virtual double Derivative(double x) const = 0;
  virtual double InverseAt(double y, double start, double lo, double hi, int32_t& converged,
                           double& residual) const = 0;
  virtual void InverseVector(const std::vector<double>& y, std::vector<double>& x, double start, double lo, double hi,
                             std::vector<int32_t>& converged, std::vector<double>& residuals) const = 0;
  virtual void GetDomainBounds(double& lo, double& hi) const = 0;
  virtual int32_t GetType() const = 0;

protected:
  int32_t m_pointCount = 0;
  std::vector<int32_t> m_parameters;
  std::vector<std::unique_ptr<CGeomBasePoint>> m_points;
  std::vector<std::unique_ptr<CGeomBaseElem>> m_domains;
  std::vector<std::unique_ptr<CFuncBaseElem>> m_elements;
  std::vector<double> m_coefficients;
};

}  // namespace ZDAL::NTB
