#pragma once

// Constants shared by the calibrator suites: a plausible time-of-flight calibration.

#include "ntb/tof_calibration_constants.h"

namespace calibration_test {

inline ZDAL::NTB::CTOFCalibrationConstants Tof(double c0 = 500.0, double c1 = 1.6e7, double c2 = 0.0,
                                                double delay = 20000.0, double timebase = 0.5)
{
  ZDAL::NTB::CTOFCalibrationConstants t;
  t.delay = delay;
  t.m_timebase = timebase;
  t.c0 = c0;
  t.c1 = c1;
  t.c2 = c2;
  return t;
}

}  // namespace calibration_test
