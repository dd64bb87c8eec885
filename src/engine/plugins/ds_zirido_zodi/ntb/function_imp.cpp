/*
 * Copies a function deeply by cloning its points, domains and elements one by one, and stores
 * exponent parameters ahead of a build.
 */
#include "ntb/function_imp.h"

namespace ZDAL::NTB {

CFunctionImp::CFunctionImp(const CFunctionImp& other)
    : m_pointCount(other.m_pointCount), m_parameters(other.m_parameters), m_coefficients(other.m_coefficients)
{
  for (const auto& point : other.m_points) m_points.push_back(point->Clone());
  for (const auto& domain : other.m_domains) m_domains.push_back(domain->Clone());
  for (const auto& element : other.m_elements) m_elements.push_back(element->Clone());
}

void CFunctionImp::SetParametersAndBuild(const std::vector<double>& x, const std::vector<double>& coefficients,
                                         const std::vector<int32_t>& parameters, int32_t& status)
{
  // Build has no argument for the parameters and can find them only in the member, so the store
  // comes first.
  m_parameters = parameters;
  Build(x, coefficients, status);
}

}  // namespace ZDAL::NTB
