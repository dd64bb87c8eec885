/*
 * Rescales LIFT coefficients from the parent mass they were calibrated at to the parent mass of a
 * spectrum. SetLiftData and SetParentData each store one half of the input and then call
 * UpdateCoefficients, which acts once both halves are present, so their order is free. The
 * remaining setters are combinations of these two. Getters return the inputs as supplied, while
 * m_coefficients holds the rescaled set that the calibrator uses.
 */
#include "ntb/lift_calibration_constants.h"

#include <cmath>

namespace ZDAL::NTB {

namespace {

const double kTiny = 1e-12;

}  // namespace

std::unique_ptr<CCalibrationConstants> CLIFTCalibrationConstants::Clone() const
{
  return std::make_unique<CLIFTCalibrationConstants>(*this);
}

int CLIFTCalibrationConstants::Check() const
{
  const int base = CCalibrationConstants::Check();
  if (base != kValid) return base;
  // The tests cover the result as well as the inputs: m_coefficients and m_order are filled only
  // by a completed UpdateCoefficients, and an order of 0 means a lone constant that cannot be
  // inverted.
  const bool usable = m_tofConstants.HasTimeGrid() && m_liftDataSet != 0 &&
                      m_parentDataSet != 0 && m_coefficients.size() >= 2 && m_order != 0 &&
                      m_calibParentMass >= kTiny && m_parentMass >= kTiny;
  return usable ? kValid : kInvalid;
}

bool CLIFTCalibrationConstants::operator==(const CLIFTCalibrationConstants& other) const
{
  // The comparison is exact and includes the rescaled coefficients and the working time
  // correction, so two objects with the same inputs can still differ after SetCurrentTLftCor.
  return m_calibMode == other.m_calibMode && m_tofConstants == other.m_tofConstants && m_order == other.m_order &&
         m_lowIndex == other.m_lowIndex && m_highIndex == other.m_highIndex &&
         m_noIndexWindow == other.m_noIndexWindow && m_lftBLo == other.m_lftBLo && m_lftBHi == other.m_lftBHi &&
         m_tLftCor == other.m_tLftCor && m_currentTLftCor == other.m_currentTLftCor &&
         m_calibParentMass == other.m_calibParentMass && m_parentMass == other.m_parentMass &&
         m_liftCoefficients == other.m_liftCoefficients && m_coefficients == other.m_coefficients &&
         m_liftDataSet == other.m_liftDataSet && m_parentDataSet == other.m_parentDataSet;
}

void CLIFTCalibrationConstants::UpdateCoefficients()
{
  // Both parent masses are divisors below, so tiny or negative ones stop here and leave the
  // earlier coefficients untouched.
  if (m_liftDataSet != 1 || m_parentDataSet != 1 || m_parentMass <= kTiny || m_calibParentMass <= kTiny) return;
  const size_t n = m_liftCoefficients.size();
  m_order = static_cast<uint32_t>(n) - 1u;
  // The factor starts at parent / calibration parent and is multiplied by the fourth root of the
  // inverse ratio for each further coefficient. With a calibration parent of 1600 and a parent of
  // 100, step is 2 and the factors are 1/16, 1/8, 1/4, 1/2 and 1, so coefficient 4 is unchanged.
  const double step = std::pow(std::fabs(m_calibParentMass / m_parentMass), 0.25);
  double factor = std::fabs(m_parentMass / m_calibParentMass);
  m_coefficients.resize(n);
  for (size_t i = 0; i < n; ++i) {
    m_coefficients[i] = factor * m_liftCoefficients[i];
    factor *= step;
  }
}

void CLIFTCalibrationConstants::SetLiftData(const std::vector<double>& liftCoefficients, double calibParentMass,
                                            double lftBLo, double lftBHi)
{
  m_liftCoefficients = liftCoefficients;
  m_calibParentMass = calibParentMass;
  m_lftBLo = lftBLo;
  m_lftBHi = lftBHi;
  m_liftDataSet = 1;
  UpdateCoefficients();
}

void CLIFTCalibrationConstants::SetParentData(const CTOFCalibrationConstants& tof, double parentMass, double tLftCor,
                                              int32_t lowIndex, int32_t highIndex, bool noIndexWindow)
{
  // The inner call stores everything with both indices at 0 and clears m_noIndexWindow, which is
  // why the flag can only be set after it returns.
  if (noIndexWindow) {
    SetParentData(tof, parentMass, tLftCor, 0, 0, false);
    m_noIndexWindow = true;
    return;
  }
  m_tofConstants = tof;
  m_parentMass = parentMass;
  m_tLftCor = tLftCor;
  // A working correction set earlier is replaced whenever new parent data arrive.
  m_currentTLftCor = tLftCor;
  m_lowIndex = lowIndex;
  m_highIndex = highIndex;
  m_noIndexWindow = false;
  m_parentDataSet = 1;
  UpdateCoefficients();
}

void CLIFTCalibrationConstants::SetParentDataNoWindow(const CTOFCalibrationConstants& tof, double parentMass,
                                                      double tLftCor)
{
  SetParentData(tof, parentMass, tLftCor, 0, 0, true);
}

void CLIFTCalibrationConstants::SetAll(const std::vector<double>& liftCoefficients, double calibParentMass,
                                       double lftBLo, double lftBHi, const CTOFCalibrationConstants& tof,
                                       double parentMass, double tLftCor, int32_t lowIndex, int32_t highIndex)
{
  // On an object that already has parent data, this first call rescales to the old parent mass;
  // the second call rescales again, so the final coefficients match both new halves.
  SetLiftData(liftCoefficients, calibParentMass, lftBLo, lftBHi);
  SetParentData(tof, parentMass, tLftCor, lowIndex, highIndex, false);
}

void CLIFTCalibrationConstants::SetAllNoWindow(const std::vector<double>& liftCoefficients, double calibParentMass,
                                               double lftBLo, double lftBHi, const CTOFCalibrationConstants& tof,
                                               double parentMass, double tLftCor)
{
  SetLiftData(liftCoefficients, calibParentMass, lftBLo, lftBHi);
  SetParentDataNoWindow(tof, parentMass, tLftCor);
}

void CLIFTCalibrationConstants::GetParentData(CTOFCalibrationConstants& tof, double& parentMass, double& tLftCor,
                                              int32_t& lowIndex, int32_t& highIndex, bool& noIndexWindow) const
{
  tof = m_tofConstants;
  parentMass = m_parentMass;
  // The supplied correction is returned even if the working one has since been changed.
  tLftCor = m_tLftCor;
  lowIndex = m_lowIndex;
  highIndex = m_highIndex;
  noIndexWindow = m_noIndexWindow;
}

void CLIFTCalibrationConstants::GetLiftData(CTOFCalibrationConstants& tof, std::vector<double>& liftCoefficients,
                                            double& calibParentMass) const
{
  // The TOF constants arrive with the parent data, not with SetLiftData, so they hold their
  // defaults until SetParentData or SetTOFConstants-style assignment to the field has filled them.
  tof = m_tofConstants;
  // These are the coefficients at the calibration parent mass, before rescaling.
  liftCoefficients = m_liftCoefficients;
  calibParentMass = m_calibParentMass;
}

void CLIFTCalibrationConstants::GetLiftData(CTOFCalibrationConstants& tof, std::vector<double>& liftCoefficients,
                                            double& calibParentMass, double& lftBLo, double& lftBHi) const
{
  GetLiftData(tof, liftCoefficients, calibParentMass);
  lftBLo = m_lftBLo;
  lftBHi = m_lftBHi;
}

}  // namespace ZDAL::NTB
