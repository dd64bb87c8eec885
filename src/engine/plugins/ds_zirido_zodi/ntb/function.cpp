/*
 * Owns one polynomial implementation and shields callers that build, evaluate or invert from its
 * exceptions. The public build calls end in BuildWith, which replaces the implementation and
 * records kind and status; evaluation and inversion then forward to whatever it left. Before the
 * first build or after a failed one there is no implementation, and they answer with zeros. Copies
 * clone the implementation, so two handles do not share one.
 */
#include "ntb/function.h"

#include "ntb/spec1d_element_function.h"

namespace ZDAL::NTB {

CFunction::CFunction(const CFunction& other)
    : m_status(other.m_status), m_imp(other.m_imp ? other.m_imp->Clone() : nullptr), m_kind(other.m_kind)
{
}

CFunction& CFunction::operator=(const CFunction& other)
{
  if (this == &other) return *this;
  // Cloning comes first: if it throws, this handle still has its old implementation, status and
  // kind.
  m_imp = other.m_imp ? other.m_imp->Clone() : nullptr;
  m_status = other.m_status;
  m_kind = other.m_kind;
  return *this;
}

void CFunction::BuildWith(int32_t kind, const std::vector<double>& x, const std::vector<double>& coefficients,
                          const std::vector<int32_t>* parameters, int32_t& status)
{
  m_kind = kind;
  // The old implementation goes before the new build starts, so a failure leaves none and Evaluate
  // answers 0 rather than values of the former function.
  m_imp.reset();
  try {
    // Every kind is made of one polynomial element.
    auto imp = std::make_unique<CSpec1dElementFunction>();
    if (parameters != nullptr) {
      imp->SetParametersAndBuild(x, coefficients, *parameters, status);
    } else {
      imp->Build(x, coefficients, status);
    }
    m_imp = std::move(imp);
    // Overrides what the build wrote to status; reaching this line means only that nothing was
    // thrown.
    status = 1;
  } catch (...) {  // a failed build is reported through the status only
    status = kBuildFailed;
  }
  m_status = status;
}

void CFunction::Build(int32_t kind, const std::vector<double>& x, const std::vector<double>& coefficients,
                      int32_t& status)
{
  BuildWith(kind, x, coefficients, nullptr, status);
}

void CFunction::Rebuild(int32_t kind, const std::vector<double>& x, const std::vector<double>& coefficients,
                        int32_t& status)
{
  BuildWith(kind, x, coefficients, nullptr, status);
}

void CFunction::RebuildWithParameters(int32_t kind, const std::vector<double>& x,
                                      const std::vector<double>& coefficients,
                                      const std::vector<int32_t>& parameters, int32_t& status)
{
  BuildWith(kind, x, coefficients, &parameters, status);
}

double CFunction::Evaluate(double x) const
{
  if (!m_imp) return 0.0;
  try {
    return m_imp->Evaluate(x);
  } catch (...) {  // evaluation answers 0 instead of failing
    return 0.0;
  }
}

double CFunction::InverseAt(double y, double start, double lo, double hi, int32_t& converged, double& residual) const
{
  converged = 0;
  residual = 0.0;
  if (!m_imp) return 0.0;
  try {
    return m_imp->InverseAt(y, start, lo, hi, converged, residual);
  } catch (...) {  // the search answers 0, not converged, instead of failing
    // The search may have set the flag before it threw; residual keeps what it wrote.
    converged = 0;
    return 0.0;
  }
}

double CFunction::InverseAtMidpoint(double y, double lo, double hi, int32_t& converged, double& residual) const
{
  return InverseAt(y, 0.5 * (lo + hi), lo, hi, converged, residual);
}

int32_t CFunction::InverseVectorMidpoint(const std::vector<double>& y, std::vector<double>& x, double lo, double hi,
                                         std::vector<int32_t>& converged, std::vector<double>& residuals) const
{
  // Sized before the check below, so a handle without an implementation returns 1 with zeros and
  // every flag at 0.
  x.assign(y.size(), 0.0);
  converged.assign(y.size(), 0);
  residuals.assign(y.size(), 0.0);
  if (!m_imp) return 1;
  try {
    m_imp->InverseVector(y, x, 0.5 * (lo + hi), lo, hi, converged, residuals);
  } catch (...) {  // the outputs stay as they stand
    return 0;
  }
  return 1;
}

}  // namespace ZDAL::NTB
