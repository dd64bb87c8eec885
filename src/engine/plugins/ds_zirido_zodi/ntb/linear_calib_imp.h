#pragma once

#include "ntb/constants_calib_imp.h"
#include "ntb/linear_calibration_constants.h"

namespace ZDAL::NTB {

// Linear (calibrator ID 4): mass = c0 + c1 * raw after the HPC correction; raw = index + index
// offset.
class CLinearCalibImp : public CConstantsCalibImp<CLinearCalibrationConstants> {
public:
  std::unique_ptr<CCalibratorImp> Clone() const override;
  // Adopts the reference's constants and HPC data whole.
  int AdaptToReference(const CCalibrator& self, const CCalibrator& reference, int ignored) override;

  int IndexToRaw(const std::vector<int32_t>& indices, std::vector<double>& raws) override;
  double IndexToRaw(int32_t index) override { return index + static_cast<double>(m_indexOffset); }
  int32_t RawToIndex(double raw) override;
  int DIndexToRaw(const std::vector<double>& indices, std::vector<double>& raws) override;
  double DIndexToRaw(double index) override { return m_indexOffset + index; }
  double RawToDIndex(double raw) override { return raw - m_indexOffset; }
  int RawToMass(const std::vector<double>& raws, std::vector<double>& masses) override;
  double RawToMass(double raw) override;
  double MassToRaw(double mass) override;
  using CCalibratorImp::MassToRaw;
  using CCalibratorImp::RawToDIndex;
  using CCalibratorImp::RawToIndex;

  // c0 := the whole part of `raw` (toward zero), 0 when negative.
  void SetIndexOffset(double raw, double ignored) override;
  using CCalibratorImp::SetIndexOffset;

  // Any mode is accepted; c2 is ignored.
  void SetMainCalibConstants(double c0, double c1, double c2, int mode) override;
  void GetMainCalibConstants(double& c0, double& c1, double& c2, int& mode) const override;
};

}  // namespace ZDAL::NTB
