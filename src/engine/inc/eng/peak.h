#pragma once
// raxoeng::Peak: one fitted peak of a spectrum, a value record copied whole, with the mass
// conversions that every export and the scan grouping use.

#include <cstdint>

#include "ds/types.h"

namespace raxoeng {

// Mass of a proton.
constexpr double kProtonMass = 1.007276;
// Full width at half maximum of a Gaussian = sigma x this factor.
constexpr double kFwhmPerSigma = 2.35482004503095;

// Neutral mass of an ion of m/z `mz` and charge `charge` (never 0):
// (mz - P) x z for z > 0, (mz + P) x |z| for z < 0.
double mzToMr(double mz, int16_t charge);
// The singly charged mass: mz itself for |z| = 1; else Mr + P (z > 0) or Mr - P (z < 0).
double mzToMH(double mz, int16_t charge);

struct Peak {
  double mz = 0.0;
  double area = 0.0;
  double sigma = 0.0;
  double rho = 0.0;
  double snRatio = 0.0;
  uint32_t rank = 0;
  int32_t selector = -1;  // raxoPeakSelector_e: 0 the engine's picking, -1 unknown
  int16_t charge = kUnknownCharge;
  bool ignore = false;
  bool rejected = false;

  double width() const { return sigma * kFwhmPerSigma; }
  void setWidth(double width) { sigma = width * 0.42466090014400937; }
  // 0.0 when the charge is unknown or the m/z is exactly 0.
  double mr() const;
  double mh() const;

  // |charge| of 0 or above 40: PAL::AppError 0x8004080E (message 0xC802000E), unchanged.
  void setCharge(int16_t value);
  // The rule of setCharge alone, for charges kept elsewhere (a peak list's precursor charges).
  static void checkCharge(int16_t value);
  // Only 0 (raxoPeakSelectorRAXO) is accepted; else AssertFailure "Unknown peak selector
  // value" (source eng/peak.h).
  void setSelector(int32_t value);
};

}  // namespace raxoeng
