/*
 * Keeps the inputs of a LIFT calibration next to the polynomials derived from them, so that a
 * calibrator can read finished values. SetLiftData and SetParentData are the calls that trigger
 * the derivation, and both are needed before Check can pass. The fields are public, but writing to
 * an input directly does not update the derived polynomials.
 */
#pragma once

#include <vector>

#include "ntb/calib_polynomial.h"
#include "ntb/tof_calibration_constants.h"

namespace ZDAL::NTB {

// Second LIFT generation: a list of polynomials, each for one parent mass, interpolated to the
// spectrum's parent mass, a second polynomial rescaled linearly, and a constant term from a
// polynomial in the square root of the parent mass (unless m_offsetMode is 3).
class CLift2CalibrationConstants : public CCalibrationConstants {
public:
  CLift2CalibrationConstants() : CCalibrationConstants(0) {}

  std::unique_ptr<CCalibrationConstants> Clone() const override;
  int GetType() const override { return 10; }
  int Check() const override;
  bool IsEqual(const CCalibrationConstants& other) const override { return EqualAs(*this, other); }
  bool operator==(const CLift2CalibrationConstants& other) const;
  bool operator!=(const CLift2CalibrationConstants& other) const { return !(*this == other); }

  void SetLiftData(const std::vector<CCalibPolynomial>& polynomials, const CCalibPolynomial& secondPolynomial,
                   const std::vector<double>& offsetCoefficients, int32_t offsetMode, int32_t lift2Parameter);
  void SetParentData(const CTOFCalibrationConstants& tof, double parentMass, double tLftCor, int32_t lowIndex,
                     int32_t highIndex, bool noIndexWindow);
  void GetLiftData(std::vector<CCalibPolynomial>& polynomials, CCalibPolynomial& secondPolynomial,
                   std::vector<double>& offsetCoefficients, int32_t& offsetMode, int32_t& lift2Parameter) const;
  void GetParentData(CTOFCalibrationConstants& tof, double& parentMass, double& tLftCor, int32_t& lowIndex,
                     int32_t& highIndex, bool& noIndexWindow) const;
  // Nothing is derived again, as the derived polynomials do not depend on the TOF constants. The
  // parent data flag is not raised either.
  void SetTOFConstants(const CTOFCalibrationConstants& tof) { m_tofConstants = tof; }
  void GetTOFConstants(CTOFCalibrationConstants& tof) const { tof = m_tofConstants; }
  double GetCurrentTLftCor() const { return m_currentTLftCor; }
  // Changes the working correction only; m_tLftCor keeps the supplied value.
  void SetCurrentTLftCor(double value) { m_currentTLftCor = value; }

  CTOFCalibrationConstants m_tofConstants;
  std::vector<CCalibPolynomial> m_polynomials;
  CCalibPolynomial m_secondPolynomial;
  std::vector<double> m_offsetCoefficients;
  int32_t m_offsetMode = 0;
  // Nonzero makes the calibrator's RawToMass invert the mass correction as well.
  int32_t m_lift2Parameter = 0;
  double m_tLftCor = 0.0;
  double m_currentTLftCor = 0.0;
  double m_parentMass = 0.0;
  // Maps the square root of a mass to a shifted raw value at m_parentMass.
  CCalibPolynomial m_derivedPolynomial;
  CCalibPolynomial m_derivedSecondPolynomial;
  // The two indices limit the calibrator's search only while m_noIndexWindow is false.
  int32_t m_lowIndex = 0;
  int32_t m_highIndex = 0;
  bool m_noIndexWindow = false;
  int32_t m_liftDataSet = 0;
  int32_t m_parentDataSet = 0;

private:
  void UpdateDerived();
  // Expects m_derivedPolynomial to hold the rescaled entry at index chosen, and s to be its
  // constant term.
  void Interpolate(size_t chosen, double s);
};

}  // namespace ZDAL::NTB
