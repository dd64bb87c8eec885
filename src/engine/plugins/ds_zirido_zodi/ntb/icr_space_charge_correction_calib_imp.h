#pragma once

#include "ntb/constants_calib_imp.h"
#include "ntb/icr_space_charge_correction_calibration_constants.h"

namespace ZDAL::NTB {

// FT-ICR with space-charge correction (calibrator ID 11). Conversions use the corrected
// constants A', B', C'; the parabolic relations are folded at their apex, and points outside
// the valid range give the sentinel 2^1023. Mode groups: G0 (0, 4, 14) m = C' / (B' + f);
// G1 (1, 5, 15, 25, 35) f = B' + C' u + A' u^2 with u = 1 / m; G2 (2) m = A' + B' f / N;
// G3 (3, 6, 13, 16, 23, 26, 33) m = B' + C' u + A' u^2 with u = 1 / f. Others record 104.
class CICRSpaceChargeCorrectionCalibImp
    : public CConstantsCalibImp<CICRSpaceChargeCorrectionCalibrationConstants> {
public:
  static constexpr double kSentinel = 8.98846567431158e307;

  std::unique_ptr<CCalibratorImp> Clone() const override;
  int AdaptToReference(const CCalibrator& self, const CCalibrator& reference, int ignored) override;

  int IndexToRaw(const std::vector<int32_t>& indices, std::vector<double>& raws) override;
  double IndexToRaw(int32_t index) override { return DIndexToRaw(static_cast<double>(index)); }
  int RawToIndex(const std::vector<double>& raws, std::vector<int32_t>& indices) override;
  int32_t RawToIndex(double raw) override;
  int DIndexToRaw(const std::vector<double>& indices, std::vector<double>& raws) override;
  double DIndexToRaw(double index) override;
  int RawToDIndex(const std::vector<double>& raws, std::vector<double>& indices) override;
  double RawToDIndex(double raw) override;
  int RawToMass(const std::vector<double>& raws, std::vector<double>& masses) override;
  double RawToMass(double raw) override;
  int MassToRaw(const std::vector<double>& masses, std::vector<double>& raws) override;
  double MassToRaw(double mass) override;

  int Set_DeCALConstant(double value) override;
  int Get_DeCALConstant(double& value) override;
  int GetDeCALConstantRange(double& low, double& high) override;
  int Set_DistCALConstant(double value) override;
  int Get_DistCALConstant(double& value) override;
  int GetDistCALConstantRange(double& low, double& high) override;

  void SetIndexOffset(double first, double second) override;
  using CCalibratorImp::SetIndexOffset;

  // Installing (also by restoring or switching) reruns the apex update.
  void SetCalibConstants(const CCalibrationConstants& constants) override;
  // Modes 0 to 100; any other sets 104 and changes nothing.
  void SetMainCalibConstants(double a, double b, double c, int mode) override;
  void GetMainCalibConstants(double& a, double& b, double& c, int& mode) const override;

  double GetApexX() const { return m_apexX; }
  double GetApexY() const { return m_apexY; }
  double GetLowerLimit() const { return m_lowerLimit; }
  double GetMinRaw() const { return m_minRaw; }

private:
  int Mode() const { return m_cc.m_icrConstants.m_calibMode; }
  void UpdateApex();
  double Folded(double u) const;
  double InverseParabola(double y) const;
  static double ReciprocalRoot(double a, double b, double c, double y, double s);
  // Frequency of a corrected mass, or -1 with `valid` false for an invalid mode.
  double FrequencyOfMass(double mass, bool& valid) const;
  double MassOfFrequency(double frequency, bool& valid) const;
  double FrequencyOfMassOrPole(double mass, bool& valid) const;
  double MassOfFrequencyOrPole(double frequency, bool& valid) const;
  double FrequencyOfIndex(double index, bool& valid) const;
  double IndexOfFrequency(double frequency, bool& valid) const;

  double m_apexX = 0.0;
  double m_apexY = 0.0;
  double m_apexY2 = 0.0;
  double m_lowerLimit = 0.0;
  double m_minRaw = 0.0;
  // True when the apex exists and the fold rule applies.
  bool m_folds = false;
};

}  // namespace ZDAL::NTB
