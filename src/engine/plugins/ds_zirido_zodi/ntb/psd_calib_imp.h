#pragma once

#include "ntb/apparent_mass_calib_imp.h"
#include "ntb/psd_calibration_constants.h"

namespace ZDAL::NTB {

// Post-source decay segments (calibrator ID 6): the embedded time-of-flight calibrator gives
// apparent masses, and a polynomial in the square root of the apparent mass maps them to
// true fragment masses. The inverse mapping is solved by a bracketed Newton search over the
// check range; outside the valid range the mapping continues linearly.
class CPSDCalibImp : public CApparentMassCalibImp<CPSDCalibrationConstants> {
public:
  // Mass spans wider than this are not walked whole mass by whole mass: the walk fails.
  static constexpr double kMaxWalkedSpan = 1e6;

  std::unique_ptr<CCalibratorImp> Clone() const override;
  // Adopts the reference's constants with this calibrator's delay, timebase, reflector
  // voltage and parent mass.
  int AdaptToReference(const CCalibrator& self, const CCalibrator& reference, int ignored) override;

  using CCalibratorImp::AppMassToMass;
  using CCalibratorImp::MassToAppMass;
  int AppMassToMass(std::vector<double>& masses) override;
  double AppMassToMass(double mass) override;
  // The first element from the middle of the valid range, every further one warm-started
  // from the previous result.
  int MassToAppMass(std::vector<double>& masses) override;
  double MassToAppMass(double mass) override;
  // The apparent mass in [m_checkLow, m_checkHigh] whose true mass is `mass`; with `newtonFirst`
  // an unbracketed Newton search from `start` is tried before the bracketed one. Never fails:
  // gives an iterate or an end of the interval.
  double SolveAppMass(double mass, bool newtonFirst, double start);

  void SetCalibConstants(const CCalibrationConstants& constants) override;
  // The constants' check; 109 also when the mapping does not rise over the check range.
  int CheckCalibConstants() const override;

private:
  // The polynomial in sqrt(x) inside the valid range: 0 for x < 0 or without coefficients.
  double InsideValue(double x) const;
  // AppMassToMass: the polynomial inside the valid range, continued linearly beyond its ends.
  double Mapped(double x) const;
  // Value and slope of the mapping; false (both 0) where the polynomial cannot be evaluated.
  bool ValueAndSlope(double x, double& value, double& slope) const;
  double SlopeAt(double x) const;
  // True when the mapping rises from b to c and never falls between whole masses in between.
  bool RisesOver(double b, double c) const;
  bool RangeTest(double b, double c, double a) const;
  // The spectrum's apparent mass range and, with a reflector voltage, the range where the
  // mapping rises around the parent mass.
  void UpdateValidRange();
  void SearchValidRange(double parentMass);

  double m_validLow = 0.0;
  double m_validHigh = 100000.0;
  double m_slopeLow = 1.0;
  double m_slopeHigh = 1.0;
  double m_checkLow = 0.0;
  double m_checkHigh = 100000.0;
};

}  // namespace ZDAL::NTB
