// The calibrator's recalibration from the saved (old) to the working (new) constants, and
// its conversions of peak widths. To convert with the old constants the implementation's two
// sets are swapped and swapped back, without the facade's recheck.
#include <algorithm>
#include <cmath>

#include "ntb/calibrator.h"

namespace ZDAL::NTB {

namespace {

// How often MassWidthToDIndexWidth retries at 0.95 of the mass while the width stays 0.
const int kWidthRetries = 64;

}  // namespace

double CCalibrator::MassAtDIndex(double index)
{
  return RawToMass(DIndexToRaw(index));
}

// Uses the working set of the moment: inside the swaps of RecalibrateMassWidth it answers for the
// old constants, otherwise for the new.
double CCalibrator::DIndexOfMass(double mass)
{
  return RawToDIndex(MassToRaw(mass));
}

// Goes back to the raw value with the old constants and forward again with the new ones. With mass
// = raw before and mass = 1.001 * raw now, 1000 becomes raw 1000 and then 1001. Without a
// calibration the mass is overwritten by m_invalidValue.
int CCalibrator::RecalibrateMass(double& mass)
{
  try {
    if (!Calibrated()) {
      mass = m_invalidValue;
      return m_calibError;
    }
    m_implementation->SwitchCalibConstants();
    const double raw = m_implementation->MassToRaw(mass);
    // The swap back must come before RawToMass, which would otherwise lead back to the mass it
    // started from.
    m_implementation->SwitchCalibConstants();
    mass = m_implementation->RawToMass(raw);
    return GetCalibrationError();
  } catch (...) {  // an exception becomes error 101
    m_calibError = kException;
    return GetCalibrationError();
  }
}

int CCalibrator::RecalibrateMasses(std::vector<double>& masses)
{
  try {
    if (!Calibrated()) return Fill(masses, masses.size());
    std::vector<double> raws;
    m_implementation->SwitchCalibConstants();
    m_implementation->MassToRaw(masses, raws);
    m_implementation->SwitchCalibConstants();
    m_implementation->RawToMass(raws, masses);
    return GetCalibrationError();
  } catch (...) {  // an exception becomes error 101
    m_calibError = kException;
    return GetCalibrationError();
  }
}

// Scales a width by how much the mass distance between two index positions has changed. If they
// were at 1000 and 1001 and are now at 1000 and 1002, a width of 0.5 becomes 1.0. On a conversion
// error the width stays as it was.
int CCalibrator::RecalibrateMassWidth(double index1, double index2, double& width)
{
  try {
    if (!Calibrated()) {
      width = m_invalidValue;
      return m_calibError;
    }
    CCalibratorImp& imp = *m_implementation;
    imp.SwitchCalibConstants();
    const double old1 = imp.RawToMass(imp.DIndexToRaw(index1));
    const double old2 = imp.RawToMass(imp.DIndexToRaw(index2));
    imp.SwitchCalibConstants();
    int error = GetCalibrationError();
    if (error != kCalibrated) return error;
    const double new1 = imp.RawToMass(imp.DIndexToRaw(index1));
    const double new2 = imp.RawToMass(imp.DIndexToRaw(index2));
    error = GetCalibrationError();
    if (error != kCalibrated) return error;
    // Positions that coincide in index or in old mass give no usable ratio, so the width is kept
    // rather than divided by nearly 0.
    if (std::fabs(old2 - old1) > 1e-12 && index1 != index2) width = (new2 - new1) * width / (old2 - old1);
    return GetCalibrationError();
  } catch (...) {  // an exception becomes error 101
    m_calibError = kException;
    return GetCalibrationError();
  }
}

int CCalibrator::RecalibrateMassWidths(const std::vector<double>& indices1, const std::vector<double>& indices2,
                                       std::vector<double>& widths)
{
  try {
    if (!Calibrated()) return Fill(widths, widths.size());
    std::vector<double> old1;
    std::vector<double> old2;
    m_implementation->SwitchCalibConstants();
    int error = DIndexToMass(indices1, old1);
    if (error == kCalibrated) error = DIndexToMass(indices2, old2);
    // Swapped back before the error test, so that a failed conversion also leaves the new
    // constants as the working ones.
    m_implementation->SwitchCalibConstants();
    if (error != kCalibrated) return error;
    std::vector<double> new1;
    std::vector<double> new2;
    error = DIndexToMass(indices1, new1);
    if (error == kCalibrated) error = DIndexToMass(indices2, new2);
    if (error != kCalibrated) return error;
    // Widths beyond the shorter index vector have no positions and stay as they are.
    const size_t n = std::min({widths.size(), indices1.size(), indices2.size()});
    for (size_t i = 0; i < n; ++i) {
      if (std::fabs(old2[i] - old1[i]) > 1e-12 && indices1[i] != indices2[i]) {
        widths[i] = (new2[i] - new1[i]) * widths[i] / (old2[i] - old1[i]);
      }
    }
    return GetCalibrationError();
  } catch (...) {  // an exception becomes error 101
    m_calibError = kException;
    return GetCalibrationError();
  }
}

// Carries the width over through the index axis: old mass width to index width around the old
// mass, then index width to new mass width around the recalibrated mass.
int CCalibrator::RecalibrateMassWidth(double mass, double& width)
{
  try {
    if (!Calibrated()) {
      width = m_invalidValue;
      return m_calibError;
    }
    double recalibrated = mass;
    // Done before the swap below, because RecalibrateMass swaps by itself and would run from new
    // to old if the sets were already exchanged.
    int error = RecalibrateMass(recalibrated);
    if (error != kCalibrated) return error;
    double indexWidth = 0.0;
    m_implementation->SwitchCalibConstants();
    error = MassWidthToDIndexWidth(mass, width, indexWidth);
    m_implementation->SwitchCalibConstants();
    if (error != kCalibrated) return error;
    error = DIndexWidthToMassWidth(recalibrated, indexWidth, width);
    return error != kCalibrated ? error : GetCalibrationError();
  } catch (...) {  // an exception becomes error 101
    m_calibError = kException;
    return GetCalibrationError();
  }
}

int CCalibrator::RecalibrateMassWidths(const std::vector<double>& masses, std::vector<double>& widths)
{
  try {
    if (!Calibrated()) return Fill(widths, widths.size());
    std::vector<double> recalibrated = masses;
    int error = RecalibrateMasses(recalibrated);
    if (error != kCalibrated) return error;
    const size_t n = std::min(masses.size(), widths.size());
    // Swaps twice for each entry, as the two width conversions need different sets. An error ends
    // the loop with the earlier widths already converted.
    for (size_t i = 0; i < n; ++i) {
      double indexWidth = 0.0;
      m_implementation->SwitchCalibConstants();
      error = MassWidthToDIndexWidth(masses[i], widths[i], indexWidth);
      m_implementation->SwitchCalibConstants();
      if (error != kCalibrated) return error;
      error = DIndexWidthToMassWidth(recalibrated[i], indexWidth, widths[i]);
      if (error != kCalibrated) return error;
    }
    return GetCalibrationError();
  } catch (...) {  // an exception becomes error 101
    m_calibError = kException;
    return GetCalibrationError();
  }
}

int CCalibrator::DIndexWidthToMassWidth(double mass, double indexWidth, double& massWidth)
{
  try {
    if (!Calibrated()) {
      massWidth = m_invalidValue;
      return m_calibError;
    }
    const double centre = DIndexOfMass(mass);
    double low = centre - indexWidth * 0.5;
    double high = centre + indexWidth * 0.5;
    // A window reaching below index 0 is moved up, not cut: centre 3 and width 10 give -2 to 8,
    // which becomes 0 to 10.
    if (low < 0.0) {
      high -= low;
      low = 0.0;
    }
    massWidth = std::fabs(MassAtDIndex(high) - MassAtDIndex(low));
    return GetCalibrationError();
  } catch (...) {  // an exception becomes error 101
    m_calibError = kException;
    return GetCalibrationError();
  }
}

// Places a window of massWidth around the mass and measures it in indices. A window that overhangs
// one end of the usable axis is shifted inwards with its width kept.
int CCalibrator::MassWidthToDIndexWidthOnce(double mass, double massWidth, double& indexWidth)
{
  double low = mass - massWidth * 0.5;
  double high = mass + massWidth * 0.5;
  if (!m_clampToIndexRange) {
    const double m0 = RawToMass(IndexToRaw(0));
    if (low <= m0) {
      low = m0;
      high = m0 + massWidth;
    }
    indexWidth = std::fabs(DIndexOfMass(high) - DIndexOfMass(low));
    return GetCalibrationError();
  }
  double m1 = RawToMass(IndexToRaw(m_minIndex));
  double m2 = RawToMass(IndexToRaw(m_maxIndex));
  if (m1 > m2) std::swap(m1, m2);
  if (m1 <= low && high <= m2) {
    indexWidth = std::fabs(DIndexOfMass(high) - DIndexOfMass(low));
  } else if (m2 < m1 + massWidth) {
    // No window of this width fits, so the index span less one is scaled up: indices 0 to 1001
    // over 100 mass units and a width of 200 give 1000 * 200 / 100 = 2000.
    indexWidth = (double(m_maxIndex) - double(m_minIndex) - 1.0) * massWidth / std::fabs(m2 - m1);
  } else if (m1 > low) {
    indexWidth = std::fabs(DIndexOfMass(m1 + massWidth) - DIndexOfMass(m1));
  } else {
    indexWidth = std::fabs(DIndexOfMass(m2) - DIndexOfMass(m2 - massWidth));
  }
  // In clamped mode a width of 0 becomes 1, even for a mass width of 0; the caller's retries are
  // for the other mode.
  if (indexWidth == 0.0) indexWidth = 1.0;
  return GetCalibrationError();
}

int CCalibrator::MassWidthToDIndexWidth(double mass, double massWidth, double& indexWidth)
{
  try {
    if (!Calibrated()) {
      indexWidth = m_invalidValue;
      return m_calibError;
    }
    int error = MassWidthToDIndexWidthOnce(mass, massWidth, indexWidth);
    // The width can be 0 where the inverse conversion is flat, as when its discriminant is held at
    // 0, so lower masses are tried: 1000, 950, 902.5 and so on. An error ends the loop, and a
    // width still 0 after the last retry is returned as it is.
    for (int retry = 0; retry < kWidthRetries && !m_clampToIndexRange && indexWidth == 0.0 && massWidth != 0.0 &&
                        mass != 0.0 && error == kCalibrated;
         ++retry) {
      mass *= 0.95;
      error = MassWidthToDIndexWidthOnce(mass, massWidth, indexWidth);
    }
    return error;
  } catch (...) {  // an exception becomes error 101
    m_calibError = kException;
    return GetCalibrationError();
  }
}

}  // namespace ZDAL::NTB
