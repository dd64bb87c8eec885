/*
 * Stores a LIFT coefficient set, the parent data of one spectrum and the coefficients rescaled
 * from the two. Any setter that takes either half reruns the rescaling, whereas writing to a
 * public field does not. Check passes only after both halves have been supplied and a polynomial
 * of at least first order has resulted.
 */
#pragma once

#include <vector>

#include "ntb/tof_calibration_constants.h"

namespace ZDAL::NTB {

// LIFT fragment spectra: a coefficient set calibrated at one parent mass, rescaled to the
// parent mass of the spectrum (coefficient i by (parent / calibration parent)^(1 - i/4)).
class CLIFTCalibrationConstants : public CCalibrationConstants {
public:
  CLIFTCalibrationConstants() : CCalibrationConstants(0) {}

  std::unique_ptr<CCalibrationConstants> Clone() const override;
  int GetType() const override { return 7; }
  int Check() const override;
  bool IsEqual(const CCalibrationConstants& other) const override { return EqualAs(*this, other); }
  bool operator==(const CLIFTCalibrationConstants& other) const;
  bool operator!=(const CLIFTCalibrationConstants& other) const { return !(*this == other); }

  void SetLiftData(const std::vector<double>& liftCoefficients, double calibParentMass, double lftBLo, double lftBHi);
  // With noIndexWindow both indices become 0 and m_noIndexWindow is set.
  void SetParentData(const CTOFCalibrationConstants& tof, double parentMass, double tLftCor, int32_t lowIndex,
                     int32_t highIndex, bool noIndexWindow);
  // Equivalent to SetParentData with noIndexWindow set; the calibrator then grows its search range
  // as needed instead of taking it from the indices.
  void SetParentDataNoWindow(const CTOFCalibrationConstants& tof, double parentMass, double tLftCor);
  void SetAll(const std::vector<double>& liftCoefficients, double calibParentMass, double lftBLo, double lftBHi,
              const CTOFCalibrationConstants& tof, double parentMass, double tLftCor, int32_t lowIndex,
              int32_t highIndex);
  void SetAllNoWindow(const std::vector<double>& liftCoefficients, double calibParentMass, double lftBLo,
                      double lftBHi, const CTOFCalibrationConstants& tof, double parentMass, double tLftCor);
  void GetParentData(CTOFCalibrationConstants& tof, double& parentMass, double& tLftCor, int32_t& lowIndex,
                     int32_t& highIndex, bool& noIndexWindow) const;
  void GetLiftData(CTOFCalibrationConstants& tof, std::vector<double>& liftCoefficients,
                   double& calibParentMass) const;
  void GetLiftData(CTOFCalibrationConstants& tof, std::vector<double>& liftCoefficients, double& calibParentMass,
                   double& lftBLo, double& lftBHi) const;
  double GetCurrentTLftCor() const { return m_currentTLftCor; }
  // Leaves m_tLftCor alone and needs no rescaling, because the coefficients do not depend on the
  // time correction.
  void SetCurrentTLftCor(double value) { m_currentTLftCor = value; }

  CTOFCalibrationConstants m_tofConstants;
  // One less than the number of coefficients, set together with m_coefficients.
  uint32_t m_order = 0;
  int32_t m_lowIndex = 0;
  int32_t m_highIndex = 0;
  bool m_noIndexWindow = false;
  // The two ends of the range handed to the calibrator's function; unlike the coefficients, they
  // are not rescaled with the parent mass.
  double m_lftBLo = 0.0;
  double m_lftBHi = 0.0;
  double m_tLftCor = 0.0;
  // The shift the calibrator applies; it starts equal to m_tLftCor with each SetParentData.
  double m_currentTLftCor = 0.0;
  double m_calibParentMass = 0.0;
  double m_parentMass = 0.0;
  std::vector<double> m_liftCoefficients;
  // Derived from m_liftCoefficients and of the same length once UpdateCoefficients has run
  // through.
  std::vector<double> m_coefficients;
  // Each flag becomes 1 when its half is supplied, and no method here sets it back.
  int32_t m_liftDataSet = 0;
  int32_t m_parentDataSet = 0;

private:
  // Has no effect until both flags are 1 and both parent masses exceed a tiny positive limit.
  void UpdateCoefficients();
};

}  // namespace ZDAL::NTB
