#pragma once

#include "ntb/constants_calib_imp.h"
#include "ntb/icr_calibration_constants.h"

namespace ZDAL::NTB {

// FT-ICR (calibrator ID 3): the raw axis is the frequency, falling from index 0 to the last
// index (mode 2: raw and index coincide). Mass relations by mode, with A = m_ml3, B = m_ml2,
// C = m_ml1: 0 and 4 m = C / (B + f); 1 and 5 f = B + C / m + A / m^2; 2 m = A + B f / N;
// 3 and 6 m = B + C / f + A / f^2. Modes 4 to 6 map index to frequency over N steps instead
// of N - 1. A mode outside 0..6 records 104 and converts by the mode-0 relation.
class CICRCalibImp : public CConstantsCalibImp<CICRCalibrationConstants> {
public:
  std::unique_ptr<CCalibratorImp> Clone() const override;
  // Adopts the reference's mass constants with this calibrator's own frequency axis.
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

  // Shortens the frequency window to the two frequencies, keeping the frequency step.
  void SetIndexOffset(double first, double second) override;
  using CCalibratorImp::SetIndexOffset;

  // The window rule on any ICR constants: N and W shrink to the frequencies, step W / N kept.
  static void ShortenWindow(CICRCalibrationConstants& constants, double first, double second);

  // Modes 0 to 6; any other sets 104 and changes nothing.
  void SetMainCalibConstants(double a, double b, double c, int mode) override;
  void GetMainCalibConstants(double& a, double& b, double& c, int& mode) const override;

private:
  // A value that is not finite becomes 0 with 103 recorded.
  double Defined(double value);
  // Fractional index to frequency, and back, for a known mode (no status test).
  double FrequencyOfIndex(double index) const;
  double IndexOfFrequency(double frequency) const;
  // Frequency of a corrected mass (vector rules: no test of the sign); 103 recorded on a
  // negative root argument, giving 0.
  double FrequencyOfMass(double mass);
  // Mass of a frequency before the HPC inverse; `ok` false on a negative root argument.
  double MassOfFrequency(double frequency, bool& ok) const;
  double Low() const { return m_cc.m_acqMode == 1 ? 0.0 : m_cc.m_frLow; }
};

}  // namespace ZDAL::NTB
