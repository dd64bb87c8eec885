#pragma once

#include "ntb/embedded_tof_calib_imp.h"

namespace ZDAL::NTB {

// The kinds whose masses come from the embedded time-of-flight calibrator through a mapping
// between apparent and true mass (temperature-compensated TOF: the identity; PSD: its
// polynomial): raw -> facade -> AppMassToMass -> HPC inverse, and back through the HPC
// correction, MassToAppMass and the facade. The facade's error becomes this calibrator's
// after each conversion; while this calibrator's own code is 1, GetCalibrationError reports
// the facade's.
template <typename Constants>
class CApparentMassCalibImp : public CEmbeddedTOFCalibImp<Constants> {
public:
  // Before constants, or with c1 = 0, the status code itself is returned as the value.
  double RawToMass(double raw) override
  {
    if (!Ready()) return this->GetCalibrationError();
    if (this->m_cc.m_tofConstants.c1 == 0.0) {
      this->SetCalibrationError(103);
      return this->GetCalibrationError();
    }
    const double apparent = this->m_tofCalibrator.RawToMass(raw);
    this->TakeError();
    return this->MassToPreciseMass(this->AppMassToMass(apparent));
  }
  // Before constants the status code itself is returned as the value.
  double MassToRaw(double mass) override
  {
    if (!Ready()) return this->GetCalibrationError();
    const double raw = this->m_tofCalibrator.MassToRaw(this->MassToAppMass(this->PreciseMassToMass(mass)));
    this->TakeError();
    return raw;
  }
  int RawToMass(const std::vector<double>& raws, std::vector<double>& masses) override
  {
    if (!Ready()) return this->GetCalibrationError();
    if (this->GetCalibrationError() == 1) {
      this->m_tofCalibrator.RawToMass(raws, masses);
      this->TakeError();
      this->AppMassToMass(masses);
      this->MassToPreciseMass(masses);
    }
    return this->GetCalibrationError();
  }
  int MassToRaw(const std::vector<double>& masses, std::vector<double>& raws) override
  {
    if (!Ready()) return this->GetCalibrationError();
    std::vector<double> apparent;
    this->PreciseMassToMass(masses, apparent);
    this->m_calibError = this->MassToAppMass(apparent);
    this->m_calibError = this->m_tofCalibrator.MassToRaw(apparent, raws);
    return this->GetCalibrationError();
  }

  int GetCalibrationError() const override
  {
    return this->m_calibError != 1 ? this->m_calibError : this->m_tofCalibrator.GetCalibrationError();
  }

protected:
  // The last step of installing constants: the working constants' check for the codes 1, 100,
  // 103 and 109, then the TOF constants' check for 1 and 109; calibrated.
  void FinishInstall()
  {
    const int code = this->m_calibError;
    if (code == 1 || code == 100 || code == 103 || code == 109) this->m_calibError = this->m_cc.Check();
    CheckTOFConstants();
    this->m_calibrated = true;
  }
  void RecheckAfterReinstall() override
  {
    CConstantsCalibImp<Constants>::RecheckAfterReinstall();
    CheckTOFConstants();
  }

private:
  // False, with error 100, before any constants.
  bool Ready()
  {
    if (this->m_calibrated) return true;
    this->SetCalibrationError(100);
    return false;
  }
  void CheckTOFConstants()
  {
    const int code = this->m_calibError;
    if (code == 1 || code == 109) this->m_calibError = this->m_cc.m_tofConstants.Check();
  }
};

}  // namespace ZDAL::NTB
