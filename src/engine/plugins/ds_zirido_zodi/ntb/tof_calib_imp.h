#pragma once

#include "ntb/calibrator_imp.h"
#include "ntb/tof_calibration_constants.h"

namespace ZDAL::NTB {

// Time of flight (calibrator ID 1). Index i lies at raw delay + (i + index offset) * timebase;
// mass m at raw c0 + s(m) * (sqrt(|m| / c1 * 1e12) + |m| * c2), s the sign of m, after the
// HPC forward correction of m.
class CTOFCalibImp : public CCalibratorImp {
public:
  std::unique_ptr<CCalibratorImp> Clone() const override;
  // Adopts the reference's mass calibration and HPC data with this calibrator's own delay and
  // timebase.
  int AdaptToReference(const CCalibrator& self, const CCalibrator& reference, int ignored) override;

  int IndexToRaw(const std::vector<int32_t>& indices, std::vector<double>& raws) override;
  double IndexToRaw(int32_t index) override;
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

  // Moves the working delay onto the time grid at or just below `raw`.
  void SetIndexOffset(double raw, double ignored) override;
  using CCalibratorImp::SetIndexOffset;

  void SetCalibConstants(const CCalibrationConstants& constants) override;
  int CheckCalibConstants() const override { return m_cc.Check(); }
  void GetCalibConstants(CCalibrationConstants& out) const override;
  std::unique_ptr<CCalibrationConstants> GetCalibConstants() const override { return m_cc.Clone(); }
  const CCalibrationConstants& GetCalibConstantsRef() const override { return m_cc; }
  void GetSavedCalibConstants(CCalibrationConstants& out) const override;
  // Modes 0 to 2; any other sets 104 and changes nothing.
  void SetMainCalibConstants(double c0, double c1, double c2, int mode) override;
  void GetMainCalibConstants(double& c0, double& c1, double& c2, int& mode) const override;
  void SaveCalibConstants() override { m_savedCC = m_cc; }
  void RestoreCalibConstants() override;
  void SwitchCalibConstants() override;

private:
  // 100 before constants, 103 (recorded) without a time grid, else 1.
  int CheckTimeGrid();
  bool SlopeUsable() const;
  // After installing m_cc: recheck when the code is one of those a check may replace.
  void Reinstall();

  CTOFCalibrationConstants m_savedCC;
  CTOFCalibrationConstants m_cc;
};

}  // namespace ZDAL::NTB
