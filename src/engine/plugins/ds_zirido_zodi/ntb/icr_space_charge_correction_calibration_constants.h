#pragma once

#include <vector>

#include "ntb/icr_calibration_constants.h"

namespace ZDAL::NTB {

// FT-ICR constants corrected for the number of ions in the cell: the embedded constants'
// m_calibMode selects which of ML1, ML2 and ML3 move with the relative deviation d of the
// measured value from the reference value, and how an extra correction applies.
class CICRSpaceChargeCorrectionCalibrationConstants : public CCalibrationConstants {
public:
  std::unique_ptr<CCalibrationConstants> Clone() const override;
  int GetType() const override { return 11; }
  int Check() const override;
  bool IsEqual(const CCalibrationConstants& other) const override { return EqualAs(*this, other); }
  bool operator==(const CICRSpaceChargeCorrectionCalibrationConstants& other) const;
  bool operator!=(const CICRSpaceChargeCorrectionCalibrationConstants& other) const { return !(*this == other); }

  void SetICRConstants(const CICRCalibrationConstants& icr);
  void SetICRConstantsAndMeasuredValue(const CICRCalibrationConstants& icr, double value);
  void SetMeasuredValue(double value);
  void SetReferenceValue(double value);
  void SetCorrectionCoefficients(const std::vector<double>& coefficients);
  void SetExtraCorrection(const std::vector<double>& correction);
  std::vector<double> GetCorrectionCoefficients() const { return m_correctionCoefficients; }
  std::vector<double> GetExtraCorrection() const { return m_extraCorrection; }
  double GetReferenceValue() const { return m_referenceValue; }
  // Copy out only what is set; the result tells whether it was.
  bool GetICRConstants(CICRCalibrationConstants& icr) const;
  bool GetMeasuredValue(double& value) const;
  bool GetAll(CICRCalibrationConstants& icr, double& value) const;

  CICRCalibrationConstants m_icrConstants;
  bool m_icrSet = false;
  double m_measuredValue = 0.0;
  bool m_measuredSet = false;
  double m_referenceValue = 1.0;
  std::vector<double> m_correctionCoefficients;
  std::vector<double> m_extraCorrection;
  double m_correctedMl3 = 0.0;
  double m_correctedMl2 = 0.0;
  double m_correctedMl1 = 0.0;

private:
  void UpdateCorrection();
  void ApplyCorrection(int32_t mode);
  void ApplyExtraCorrection(int32_t mode);
};

}  // namespace ZDAL::NTB
