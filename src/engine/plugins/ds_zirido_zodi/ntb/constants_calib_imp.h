#pragma once

#include <utility>

#include "ntb/calibrator_imp.h"

namespace ZDAL::NTB {

// Constants management shared by the calibrator kinds that hold one working and one saved set
// of their own constants class `Constants`: installing (with the re-check), copying out,
// saving, restoring (which marks the calibrator as calibrated) and swapping.
template <typename Constants>
class CConstantsCalibImp : public CCalibratorImp {
public:
  // The base check, then m_cc := constants and the constants' own check when the code is one
  // a check may replace; marks the calibrator as calibrated. Another class throws bad_cast.
  void SetCalibConstants(const CCalibrationConstants& constants) override
  {
    const auto& own = dynamic_cast<const Constants&>(constants);
    CCalibratorImp::SetCalibConstants(own);
    m_cc = own;
    if (m_calibError == 1 || m_calibError == 100 || m_calibError == 103 || m_calibError == 109) {
      m_calibError = m_cc.Check();
    }
    m_calibrated = true;
  }
  int CheckCalibConstants() const override { return m_cc.Check(); }
  void GetCalibConstants(CCalibrationConstants& out) const override
  {
    if (auto* target = dynamic_cast<Constants*>(&out)) *target = m_cc;
  }
  std::unique_ptr<CCalibrationConstants> GetCalibConstants() const override { return m_cc.Clone(); }
  const CCalibrationConstants& GetCalibConstantsRef() const override { return m_cc; }
  void GetSavedCalibConstants(CCalibrationConstants& out) const override
  {
    if (auto* target = dynamic_cast<Constants*>(&out)) *target = m_savedCC;
  }
  void SaveCalibConstants() override { m_savedCC = m_cc; }
  void RestoreCalibConstants() override
  {
    m_cc = m_savedCC;
    Reinstall();
    m_calibrated = true;
  }
  void SwitchCalibConstants() override
  {
    std::swap(m_cc, m_savedCC);
    Reinstall();
  }

protected:
  // After a change of the main constants: the check when the code is 1, 103 or 109.
  void Recheck()
  {
    if (m_calibError == 1 || m_calibError == 103 || m_calibError == 109) m_calibError = m_cc.Check();
  }

  // Restoring and switching install the new working constants again: first this hook, then
  // SetCalibConstants, then RecheckAfterReinstall.
  virtual void BeforeReinstall() {}
  // The working constants' check when the code is 1, 100 or 109.
  virtual void RecheckAfterReinstall()
  {
    if (m_calibError == 1 || m_calibError == 100 || m_calibError == 109) m_calibError = m_cc.Check();
  }

  Constants m_cc;
  Constants m_savedCC;

private:
  void Reinstall()
  {
    BeforeReinstall();
    const Constants working = m_cc;
    SetCalibConstants(working);
    RecheckAfterReinstall();
  }
};

}  // namespace ZDAL::NTB
