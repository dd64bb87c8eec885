/*
 * Builds a function from one polynomial element and passes evaluation, derivative, inversion and
 * range queries on to it. Build has to run first, because the queries reach the element through
 * FirstElement, which throws while the element list is empty.
 */
#include "ntb/spec1d_element_function.h"

#include <stdexcept>

#include "ntb/geom_point1d.h"
#include "ntb/spec1d_elem.h"
#include "ntb/spec1d_real_polynom_elem_x_deriv_ext.h"

namespace ZDAL::NTB {

std::unique_ptr<CFunctionImp> CSpec1dElementFunction::Clone() const
{
  return std::make_unique<CSpec1dElementFunction>(*this);
}

void CSpec1dElementFunction::Build(const std::vector<double>& x, const std::vector<double>& coefficients,
                                   int32_t& status)
{
  // Checked before front() and back() are called, which are undefined on an empty vector.
  if (x.empty()) throw std::invalid_argument("a function needs at least one x value");
  if (m_elementSelector != 9) throw std::logic_error("unknown function element");
  m_pointCount = static_cast<int32_t>(x.size());
  m_points.push_back(std::make_unique<CGeomPoint1d>(x.front()));
  m_points.push_back(std::make_unique<CGeomPoint1d>(x.back()));
  m_domains.push_back(std::make_unique<CSpec1dElem>());
  double prefactor = 0.0;
  double base = 1.0;
  // Dividing as double keeps the fraction: parameters {1, 2, 1, 2} give exponents 0.5 and 0.5. A
  // denominator of 0 or below falls back to the neutral exponent, 0 for the prefactor and 1 for
  // the base, which leaves the plain polynomial in x.
  if (m_parameters.size() >= 4) {
    prefactor = m_parameters[1] > 0 ? double(m_parameters[0]) / double(m_parameters[1]) : 0.0;
    base = m_parameters[3] > 0 ? double(m_parameters[2]) / double(m_parameters[3]) : 1.0;
  }
  // Index of the domain pushed just above, so that push has to come first.
  const int32_t domain = static_cast<int32_t>(m_domains.size()) - 1;
  // The element receives the whole x list but takes its range from it only when the list holds
  // exactly two values.
  m_elements.push_back(std::make_unique<CSpec1dRealPolynomElemXDerivExt>(domain, x, coefficients, prefactor, base));
  m_coefficients = coefficients;
  status = 1;
}

const CFuncBaseElem& CSpec1dElementFunction::FirstElement() const
{
  if (m_elements.empty()) throw std::logic_error("the function was not built");
  return *m_elements.front();
}

double CSpec1dElementFunction::Evaluate(double x) const
{
  return FirstElement().Evaluate(x);
}

void CSpec1dElementFunction::EvaluateVector(const std::vector<double>& x, std::vector<double>& y) const
{
  FirstElement().EvaluateList(x, y);
}

double CSpec1dElementFunction::Derivative(double x) const
{
  return FirstElement().Derivative(x);
}

double CSpec1dElementFunction::InverseAt(double y, double start, double lo, double hi, int32_t& converged,
                                         double& residual) const
{
  return FirstElement().InverseAt(y, start, lo, hi, converged, residual);
}

void CSpec1dElementFunction::InverseVector(const std::vector<double>& y, std::vector<double>& x, double start,
                                           double lo, double hi, std::vector<int32_t>& converged,
                                           std::vector<double>& residuals) const
{
  FirstElement().InverseVector(y, x, start, lo, hi, converged, residuals);
}

void CSpec1dElementFunction::GetDomainBounds(double& lo, double& hi) const
{
  FirstElement().GetDomainBounds(lo, hi);
}

}  // namespace ZDAL::NTB
