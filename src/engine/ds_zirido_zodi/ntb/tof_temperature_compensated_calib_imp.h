#pragma once

#include "ntb/calibrator.h"
#include "ntb/calibrator_imp.h"
#include "ntb/tof_temperature_compensated_calibration_constants.h"

namespace ZDAL::NTB {

// Time of flight with temperature-compensated c1 and c2 (calibrator IDs 8 and 9). Every
// conversion runs through an embedded time-of-flight calibrator holding the compensated
// constants; the HPC correction is applied here.
class CTOFTemperatureCompensatedCalibImp : public CCalibratorImp {
public:
  CTOFTemperatureCompensatedCalibImp();

  std::unique_ptr<CCalibratorImp> Clone() const override;
  // With mode 1 adopts the reference's constants and compensation (own delay and timebase);
  // with any other mode only its HPC data.
  int AdaptToReference(const CCalibrator& self, const CCalibrator& reference, int mode) override;

  int IndexToRaw(const std::vector<int32_t>& indices, std::vector<double>& raws) override;
  double IndexToRaw(int32_t index) override;
  int RawToIndex(const std::vector<double>& raws, std::vector<int32_t>& indices) override;
  int32_t RawToIndex(double raw) override;
  int DIndexToRaw(const std::vector<double>& indices, std::vector<double>& raws) override;
  double DIndexToRaw(double index) override;
  int RawToDIndex(const std::vector<double>& raws, std::vector<double>& indices) override;
  double RawToDIndex(double raw) override;
  int RawToMass(const std::vector<double>& raws, std::vector<double>& masses) override;
  // Before constants, or with c1 = 0, the status code itself is returned as the value.
  double RawToMass(double raw) override;
  int MassToRaw(const std::vector<double>& masses, std::vector<double>& raws) override;
  double MassToRaw(double mass) override;

  // 1 gives the embedded calibrator's error; any other code is this calibrator's own.
  int GetCalibrationError() const override;
  void SetIndexOffset(double raw, double ignored) override;
  void SetIndexOffset(int32_t offset) override;

  void SetCalibConstants(const CCalibrationConstants& constants) override;
  int CheckCalibConstants() const override { return m_cc.Check(); }
  void GetCalibConstants(CCalibrationConstants& out) const override;
  std::unique_ptr<CCalibrationConstants> GetCalibConstants() const override { return m_cc.Clone(); }
  const CCalibrationConstants& GetCalibConstantsRef() const override { return m_cc; }
  void GetSavedCalibConstants(CCalibrationConstants& out) const override;
  void SetMainCalibConstants(double c0, double c1, double c2, int mode) override;
  void GetMainCalibConstants(double& c0, double& c1, double& c2, int& mode) const override;
  void SaveCalibConstants() override { m_savedCC = m_cc; }
  void RestoreCalibConstants() override;
  void SwitchCalibConstants() override;

private:
  // The embedded calibrator's error becomes this calibrator's.
  void TakeError() { m_calibError = m_tofCalibrator.GetCalibrationError(); }
  // The embedded constants to the embedded calibrator, then SetCalibConstants with m_cc.
  void Reinstall();

  CCalibrator m_tofCalibrator;
  CTOFTemperatureCompensatedCalibrationConstants m_cc;
  CTOFTemperatureCompensatedCalibrationConstants m_savedCC;
};

}  // namespace ZDAL::NTB
