#pragma once

#include "ntb/embedded_tof_calib_imp.h"
#include "ntb/function.h"

namespace ZDAL::NTB {

// What the two LIFT calibrator kinds share over the embedded time-of-flight calibrator: the
// embedded calibrator accepts TOF constants that fail their check (its verdict 109 becomes
// 1), the constants count only when both their LIFT data and their parent data are set, and a
// raw or mass interval in which the inverse of a calibration function is searched, which
// grows on demand when the constants have no index window.
template <typename Constants>
class CLiftFamilyCalibImp : public CEmbeddedTOFCalibImp<Constants> {
public:
  // Adopts the reference's constants, rebuilt with this calibrator's delay, timebase, parent
  // mass and LIFT time correction and the reference's index window.
  int AdaptToReference(const CCalibrator& self, const CCalibrator& reference, int) override
  {
    Constants adopted;
    if (!this->AdoptReference(self, reference, adopted)) return 111;
    CTOFCalibrationConstants tof = adopted.m_tofConstants;
    tof.delay = this->m_cc.m_tofConstants.delay;
    tof.m_timebase = this->m_cc.m_tofConstants.m_timebase;
    adopted.SetParentData(tof, this->m_cc.m_parentMass, this->m_cc.m_tLftCor, adopted.m_lowIndex,
                          adopted.m_highIndex, adopted.m_noIndexWindow);
    this->SetCalibConstants(adopted);
    return 1;
  }

protected:
  // The first steps of installing constants: the base check, the working constants and the
  // embedded calibrator's constants. True when the LIFT and parent data are both set.
  bool InstallCommon(const CCalibrationConstants& constants)
  {
    const auto& own = dynamic_cast<const Constants&>(constants);
    CCalibratorImp::SetCalibConstants(own);
    this->m_cc = own;
    InstallTOFConstants();
    return this->m_cc.m_liftDataSet == 1 && this->m_cc.m_parentDataSet == 1;
  }

  void InstallTOFConstants() override
  {
    this->m_tofCalibrator.SetCalibConstants(this->m_cc.m_tofConstants);
    if (this->m_tofCalibrator.GetCalibrationError() == 109) this->m_tofCalibrator.SetCalibrationError(1);
  }

  // The working constants' check when the code is 1, 100 or 109.
  void RecheckWorking() { CConstantsCalibImp<Constants>::RecheckAfterReinstall(); }

  // Widens [m_searchLow, m_searchHigh] until `g` reaches `target` inside it: the upper end
  // doubles (above 1, else grows by `stepBase`) while it is below `limit`, the lower end halves
  // (above 1, else becomes 0) while it is above 0; each stops where g stops rising.
  void ExtendSearchRange(const CFunction& g, double target, double limit, double stepBase)
  {
    double last = g.Evaluate(m_searchHigh);
    while (last < target && m_searchHigh < limit) {
      const double next = m_searchHigh > 1.0 ? 2.0 * m_searchHigh : m_searchHigh + stepBase;
      const double value = g.Evaluate(next);
      if (!(value > last)) break;
      m_searchHigh = next;
      last = value;
    }
    last = g.Evaluate(m_searchLow);
    while (last > target && m_searchLow > 0.0) {
      const double next = m_searchLow > 1.0 ? 0.5 * m_searchLow : 0.0;
      const double value = g.Evaluate(next);
      if (!(value < last)) break;
      m_searchLow = next;
      last = value;
    }
  }

  // Extending for every target is extending for the smallest and the largest one.
  void ExtendSearchRange(const CFunction& g, const std::vector<double>& targets, double limit, double stepBase)
  {
    if (targets.empty()) return;
    double smallest = targets.front();
    double largest = targets.front();
    for (const double target : targets) {
      if (target < smallest) smallest = target;
      if (target > largest) largest = target;
    }
    ExtendSearchRange(g, smallest, limit, stepBase);
    ExtendSearchRange(g, largest, limit, stepBase);
  }

  double m_searchLow = 0.0;
  double m_searchHigh = 0.0;
};

}  // namespace ZDAL::NTB
