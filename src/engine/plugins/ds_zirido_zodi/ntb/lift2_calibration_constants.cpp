/*
 * Derives, from polynomials calibrated at fixed parent masses, the two polynomials that fit the
 * parent mass of one spectrum. SetLiftData and SetParentData may be called in either order,
 * because each stores its inputs, raises its flag and calls UpdateDerived, which waits until both
 * flags are set. UpdateDerived rescales the polynomial with the nearest parent mass, replaces its
 * constant term and lets Interpolate mix in a neighbour. Check then judges the derived polynomial,
 * not the list it came from.
 */
#include "ntb/lift2_calibration_constants.h"

#include <cmath>

namespace ZDAL::NTB {

namespace {

const double kTiny = 1e-12;

// The polynomial for parent mass p from one made for parent mass h: range values by
// sqrt(p / h), coefficient j by sqrt(p / h) * sqrt(h / p)^j.
CCalibPolynomial rescaledBySquareRoot(const CCalibPolynomial& polynomial, double p)
{
  // The result equals r * f(u / r) for the original f, so both axes stretch by r. With h = 1000
  // and p = 4000, r is 2: the range doubles and the coefficients are multiplied by 2, 1, 0.5 and
  // so on. Both masses must be positive, which the callers test beforehand.
  const double h = polynomial.m_parentMass;
  CCalibPolynomial result = polynomial;
  const double r = std::sqrt(p / h);
  const double inverse = std::sqrt(h / p);
  result.m_parentMass = p;
  result.m_rangeLow *= r;
  result.m_rangeHigh *= r;
  for (size_t j = 0; j < result.m_coefficients.size(); ++j) {
    result.m_coefficients[j] *= r * std::pow(inverse, double(j));
  }
  return result;
}

// The same rescaled linearly: range values by p / m, coefficient j by (p / m) * (m / p)^j.
CCalibPolynomial rescaledLinearly(const CCalibPolynomial& polynomial, double p)
{
  const double m = polynomial.m_parentMass;
  CCalibPolynomial result = polynomial;
  // Here the stretch is q * f(x / q), which leaves the linear coefficient unchanged, so a
  // correction that is the identity at one parent mass stays the identity at another.
  const double q = p / m;
  result.m_parentMass = p;
  result.m_rangeLow *= q;
  result.m_rangeHigh *= q;
  for (size_t j = 0; j < result.m_coefficients.size(); ++j) result.m_coefficients[j] *= q * std::pow(m / p, double(j));
  return result;
}

}  // namespace

std::unique_ptr<CCalibrationConstants> CLift2CalibrationConstants::Clone() const
{
  return std::make_unique<CLift2CalibrationConstants>(*this);
}

int CLift2CalibrationConstants::Check() const
{
  const int base = CCalibrationConstants::Check();
  if (base != kValid) return base;
  // At least two coefficients are required because a lone constant term could not be inverted.
  const bool usable = m_tofConstants.HasTimeGrid() && m_liftDataSet != 0 &&
                      m_parentDataSet != 0 && m_derivedPolynomial.m_coefficients.size() >= 2 &&
                      m_derivedPolynomial.m_parentMass >= kTiny;
  return usable ? kValid : kInvalid;
}

bool CLift2CalibrationConstants::operator==(const CLift2CalibrationConstants& other) const
{
  // Doubles are compared exactly, and derived and working values count too: a copy whose current
  // time correction was changed is no longer equal to its source.
  return m_calibMode == other.m_calibMode && m_tofConstants == other.m_tofConstants &&
         m_polynomials == other.m_polynomials && m_secondPolynomial == other.m_secondPolynomial &&
         m_offsetCoefficients == other.m_offsetCoefficients && m_offsetMode == other.m_offsetMode &&
         m_lift2Parameter == other.m_lift2Parameter && m_tLftCor == other.m_tLftCor &&
         m_currentTLftCor == other.m_currentTLftCor && m_parentMass == other.m_parentMass &&
         m_derivedPolynomial == other.m_derivedPolynomial &&
         m_derivedSecondPolynomial == other.m_derivedSecondPolynomial && m_lowIndex == other.m_lowIndex &&
         m_highIndex == other.m_highIndex && m_noIndexWindow == other.m_noIndexWindow &&
         m_liftDataSet == other.m_liftDataSet && m_parentDataSet == other.m_parentDataSet;
}

void CLift2CalibrationConstants::SetLiftData(const std::vector<CCalibPolynomial>& polynomials,
                                             const CCalibPolynomial& secondPolynomial,
                                             const std::vector<double>& offsetCoefficients, int32_t offsetMode,
                                             int32_t lift2Parameter)
{
  m_polynomials = polynomials;
  m_secondPolynomial = secondPolynomial;
  m_offsetCoefficients = offsetCoefficients;
  m_offsetMode = offsetMode;
  m_lift2Parameter = lift2Parameter;
  // The flag has to be set before UpdateDerived, which tests it.
  m_liftDataSet = 1;
  UpdateDerived();
}

void CLift2CalibrationConstants::SetParentData(const CTOFCalibrationConstants& tof, double parentMass, double tLftCor,
                                               int32_t lowIndex, int32_t highIndex, bool noIndexWindow)
{
  m_tofConstants = tof;
  m_parentMass = parentMass;
  m_tLftCor = tLftCor;
  // New parent data restart the working correction, dropping a value set earlier through
  // SetCurrentTLftCor.
  m_currentTLftCor = tLftCor;
  m_lowIndex = lowIndex;
  m_highIndex = highIndex;
  m_noIndexWindow = noIndexWindow;
  m_parentDataSet = 1;
  UpdateDerived();
}

void CLift2CalibrationConstants::GetLiftData(std::vector<CCalibPolynomial>& polynomials,
                                             CCalibPolynomial& secondPolynomial,
                                             std::vector<double>& offsetCoefficients, int32_t& offsetMode,
                                             int32_t& lift2Parameter) const
{
  polynomials = m_polynomials;
  secondPolynomial = m_secondPolynomial;
  offsetCoefficients = m_offsetCoefficients;
  offsetMode = m_offsetMode;
  lift2Parameter = m_lift2Parameter;
}

void CLift2CalibrationConstants::GetParentData(CTOFCalibrationConstants& tof, double& parentMass, double& tLftCor,
                                               int32_t& lowIndex, int32_t& highIndex, bool& noIndexWindow) const
{
  tof = m_tofConstants;
  parentMass = m_parentMass;
  // This is the correction as supplied to SetParentData; the working one is read through
  // GetCurrentTLftCor.
  tLftCor = m_tLftCor;
  lowIndex = m_lowIndex;
  highIndex = m_highIndex;
  noIndexWindow = m_noIndexWindow;
}

void CLift2CalibrationConstants::UpdateDerived()
{
  // Returning here leaves earlier derived polynomials in place.
  if (m_polynomials.empty() || m_liftDataSet != 1 || m_parentDataSet != 1) return;
  const double p = m_parentMass;
  size_t chosen = 0;
  for (size_t i = 1; i < m_polynomials.size(); ++i) {
    // The strict comparison keeps the earlier entry on a tie: for parent masses 1000 and 2000 and
    // p = 1500, the entry for 1000 is chosen.
    if (std::fabs(m_polynomials[i].m_parentMass - p) < std::fabs(m_polynomials[chosen].m_parentMass - p)) chosen = i;
  }
  const double h = m_polynomials[chosen].m_parentMass;
  if (h > kTiny && p > kTiny) m_derivedPolynomial = rescaledBySquareRoot(m_polynomials[chosen], p);
  if (m_secondPolynomial.m_parentMass > kTiny && p > kTiny) {
    m_derivedSecondPolynomial = rescaledLinearly(m_secondPolynomial, p);
  }
  // The constant term for this parent mass: coefficients 3 and 0.5 with p = 1600 have a root of 40
  // and give 3 + 0.5 * 40 = 23.
  double s = 0.0;
  const double root = std::sqrt(p);
  for (size_t j = 0; j < m_offsetCoefficients.size(); ++j) s += m_offsetCoefficients[j] * std::pow(root, double(j));
  // Mode 3 keeps the rescaled constant term and also skips the interpolation, so the nearest
  // polynomial is used alone.
  if (m_offsetMode == 3) return;
  if (!m_derivedPolynomial.m_coefficients.empty()) m_derivedPolynomial.m_coefficients[0] = s;
  if (m_polynomials.size() > 1) Interpolate(chosen, s);
}

void CLift2CalibrationConstants::Interpolate(size_t chosen, double s)
{
  const double p = m_parentMass;
  const double h = m_polynomials[chosen].m_parentMass;
  size_t neighbour = 0;
  // The neighbour is meant to lie on the other side of p, which relies on the list being in
  // ascending order of parent mass. Beyond either end of the list there is none, and the rescaled
  // polynomial stays as it is.
  if (h < p) {
    if (chosen + 1 >= m_polynomials.size()) return;
    neighbour = chosen + 1;
  } else {
    if (chosen == 0) return;
    neighbour = chosen - 1;
  }
  const double g = m_polynomials[neighbour].m_parentMass;
  // Two polynomials for the same parent mass give no interpolation weight.
  if (g <= kTiny || p <= kTiny || std::fabs(g - h) <= kTiny) return;
  const CCalibPolynomial other = rescaledBySquareRoot(m_polynomials[neighbour], p);
  // The weight is the position of p between the two parent masses: h = 1000, g = 2000 and p = 1250
  // give 0.25, so three quarters come from the chosen polynomial. For p equal to h it is 0 and
  // nothing changes.
  const double w = (p - h) / (g - h);
  std::vector<double>& own = m_derivedPolynomial.m_coefficients;
  // Coefficients can only be mixed pairwise; with different counts the chosen polynomial is kept
  // unmixed.
  if (own.size() == other.m_coefficients.size()) {
    for (size_t k = 0; k < own.size(); ++k) own[k] = (1.0 - w) * own[k] + w * other.m_coefficients[k];
  }
  // The mixing also touched coefficient 0, so the constant term is put back.
  if (!own.empty()) own[0] = s;
}

}  // namespace ZDAL::NTB
