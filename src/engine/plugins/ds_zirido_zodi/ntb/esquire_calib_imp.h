#pragma once

#include "ntb/constants_calib_imp.h"
#include "ntb/esquire_calibration_constants.h"

namespace ZDAL::NTB {

// Ion trap (calibrator ID 2): mass = c0 + c1 * raw + c2 * raw^2 after the HPC correction;
// fractional index = raw * K - S - index offset, with S = m_indexShift and K = m_indexPerRaw.
class CEsquireCalibImp : public CConstantsCalibImp<CEsquireCalibrationConstants> {
public:
  std::unique_ptr<CCalibratorImp> Clone() const override;
  // Adopts the reference's constants with this calibrator's own S and K, and its HPC data.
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
  // One pass over the range: raw and mass of each index in turn, as the two conversions give them.
  bool IndexRangeToMass(int32_t first, size_t count, std::vector<double>& masses) override;
  // -1 with 103 when c1 is 0.
  double RawToMass(double raw) override;
  int MassToRaw(const std::vector<double>& masses, std::vector<double>& raws) override;
  double MassToRaw(double mass) override;

  // Moves S so that index 0 lies at or just below `raw`.
  void SetIndexOffset(double raw, double ignored) override;
  using CCalibratorImp::SetIndexOffset;

  // Modes 0 to 2; any other sets 104 and changes nothing.
  void SetMainCalibConstants(double c0, double c1, double c2, int mode) override;
  void GetMainCalibConstants(double& c0, double& c1, double& c2, int& mode) const override;

private:
  double MassOfRaw(double raw) const { return m_cc.c0 + raw * (m_cc.c1 + raw * m_cc.c2); }
};

}  // namespace ZDAL::NTB
