#pragma once

#include "ntb/calibrator.h"
#include "ntb/constants_calib_imp.h"
#include "ntb/tof_calibration_constants.h"

namespace ZDAL::NTB {

// The calibrator kinds built over an embedded time-of-flight calibrator (temperature-
// compensated TOF, PSD, LIFT, Lift2): the index axis, the index offset and the main
// constants are those of the embedded facade, and the kind's constants class `Constants`
// carries the facade's constants in its member m_tofConstants.
//
// Every index conversion is the facade's; the facade's error becomes this calibrator's after
// each, and the vector forms return GetCalibrationError. Derived kinds supply the mass
// conversions and SetCalibConstants. Restoring and switching the constants give the new
// working TOF constants to the facade (InstallTOFConstants) before installing them.
template <typename Constants>
class CEmbeddedTOFCalibImp : public CConstantsCalibImp<Constants> {
public:
  CEmbeddedTOFCalibImp() : m_tofCalibrator(5) { m_tofCalibrator.CreateImplementation(1); }

  double IndexToRaw(int32_t index) override { return Taking(m_tofCalibrator.IndexToRaw(index)); }
  int32_t RawToIndex(double raw) override { return Taking(m_tofCalibrator.RawToIndex(raw)); }
  double DIndexToRaw(double index) override { return Taking(m_tofCalibrator.DIndexToRaw(index)); }
  double RawToDIndex(double raw) override { return Taking(m_tofCalibrator.RawToDIndex(raw)); }
  int IndexToRaw(const std::vector<int32_t>& indices, std::vector<double>& raws) override
  {
    m_tofCalibrator.IndexToRaw(indices, raws);
    return TakingStatus();
  }
  int RawToIndex(const std::vector<double>& raws, std::vector<int32_t>& indices) override
  {
    m_tofCalibrator.RawToIndex(raws, indices);
    return TakingStatus();
  }
  int DIndexToRaw(const std::vector<double>& indices, std::vector<double>& raws) override
  {
    m_tofCalibrator.DIndexToRaw(indices, raws);
    return TakingStatus();
  }
  int RawToDIndex(const std::vector<double>& raws, std::vector<double>& indices) override
  {
    m_tofCalibrator.RawToDIndex(raws, indices);
    return TakingStatus();
  }

  void SetIndexOffset(double raw, double ignored) override
  {
    m_tofCalibrator.SetIndexOffset(raw, ignored);
    TakeError();
  }
  void SetIndexOffset(int32_t offset) override
  {
    this->m_indexOffset = offset;
    m_tofCalibrator.SetIndexOffset(static_cast<int>(offset));
  }

  // The embedded TOF constants and the facade both take the values (no range test); the
  // working constants are re-checked when the code is 1, 103 or 109.
  void SetMainCalibConstants(double c0, double c1, double c2, int mode) override
  {
    CTOFCalibrationConstants& tof = this->m_cc.m_tofConstants;
    tof.c0 = c0;
    tof.c1 = c1;
    tof.c2 = c2;
    tof.m_calibMode = mode;
    m_tofCalibrator.SetMainCalibConstants(c0, c1, c2, mode);
    this->Recheck();
  }
  void GetMainCalibConstants(double& c0, double& c1, double& c2, int& mode) const override
  {
    m_tofCalibrator.GetMainCalibConstants(c0, c1, c2, mode);
  }

protected:
  // The facade's error becomes this calibrator's.
  void TakeError() { this->m_calibError = m_tofCalibrator.GetCalibrationError(); }
  template <typename T>
  T Taking(T value)
  {
    TakeError();
    return value;
  }
  int TakingStatus()
  {
    TakeError();
    return this->GetCalibrationError();
  }

  // The working TOF constants to the facade.
  virtual void InstallTOFConstants() { m_tofCalibrator.SetCalibConstants(this->m_cc.m_tofConstants); }
  void BeforeReinstall() override { InstallTOFConstants(); }

  CCalibrator m_tofCalibrator;
};

}  // namespace ZDAL::NTB
