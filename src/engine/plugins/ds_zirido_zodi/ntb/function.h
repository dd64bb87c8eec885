#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ntb/function_imp.h"

namespace ZDAL::NTB {

// The value-like handle of a calibration correction function: a polynomial over a closed
// range, continued linearly outside it, with a numerical inverse. Building reports failure
// through the status 2100 (1 on success); evaluation and inversion never throw and answer 0
// without an implementation or when one throws inside.
class CFunction {
public:
  static const int32_t kBuildFailed = 2100;

  CFunction() = default;
  CFunction(const CFunction& other);
  CFunction& operator=(const CFunction& other);
  virtual ~CFunction() = default;

  // `x` holds the range (two values); `kind` is stored, not interpreted.
  void Build(int32_t kind, const std::vector<double>& x, const std::vector<double>& coefficients, int32_t& status);
  void Rebuild(int32_t kind, const std::vector<double>& x, const std::vector<double>& coefficients, int32_t& status);
  // As Rebuild, with exponent parameters p0..p3: prefactor exponent p0/p1, base exponent p2/p3.
  void RebuildWithParameters(int32_t kind, const std::vector<double>& x, const std::vector<double>& coefficients,
                             const std::vector<int32_t>& parameters, int32_t& status);

  double Evaluate(double x) const;
  double InverseAt(double y, double start, double lo, double hi, int32_t& converged, double& residual) const;
  double InverseAtMidpoint(double y, double lo, double hi, int32_t& converged, double& residual) const;
  // Outputs sized to y; returns 1, or 0 when the search threw (outputs as they stand).
  int32_t InverseVectorMidpoint(const std::vector<double>& y, std::vector<double>& x, double lo, double hi,
                                std::vector<int32_t>& converged, std::vector<double>& residuals) const;

  bool HasImplementation() const { return m_imp != nullptr; }
  int32_t GetStatus() const { return m_status; }
  int32_t GetKind() const { return m_kind; }

private:
  void BuildWith(int32_t kind, const std::vector<double>& x, const std::vector<double>& coefficients,
                 const std::vector<int32_t>* parameters, int32_t& status);

  int32_t m_status = 1;
  std::unique_ptr<CFunctionImp> m_imp;
  int32_t m_kind = 0;
};

}  // namespace ZDAL::NTB
