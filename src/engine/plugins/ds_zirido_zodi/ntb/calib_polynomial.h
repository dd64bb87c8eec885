#pragma once

#include <vector>

namespace ZDAL::NTB {

// A calibration polynomial (coefficients lowest order first) for one parent mass, with the
// range over which it applies.
class CCalibPolynomial {
public:
  virtual ~CCalibPolynomial() = default;
  bool operator==(const CCalibPolynomial& other) const
  {
    return m_coefficients == other.m_coefficients && m_parentMass == other.m_parentMass &&
           m_rangeLow == other.m_rangeLow && m_rangeHigh == other.m_rangeHigh;
  }
  bool operator!=(const CCalibPolynomial& other) const { return !(*this == other); }

  std::vector<double> m_coefficients;
  double m_parentMass = 0.0;
  double m_rangeLow = 0.0;
  double m_rangeHigh = 0.0;
};

}  // namespace ZDAL::NTB
