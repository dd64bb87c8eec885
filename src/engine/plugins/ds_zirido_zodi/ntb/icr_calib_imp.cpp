/*
 * Converts between point index, frequency (the raw value) and mass for calibration modes 0 to 6.
 * Index and frequency are tied linearly through the sweep, frequency and mass by a relation that
 * the mode selects from m_ml1, m_ml2 and m_ml3. Single-value and vector conversions share the same
 * helper formulas and pass their results through Defined, so a non-finite value becomes 0 with an
 * error recorded. The precise-mass correction is applied last on the way to mass and undone first
 * on the way back.
 */
#include "ntb/icr_calib_imp.h"

#include <cmath>

#include "ntb/calibrator.h"
#include "ntb/index_rounding.h"

namespace ZDAL::NTB {

namespace {

const int kOk = 1;
const int kNotCalibrated = 100;
const int kUndefined = 103;
const int kBadMode = 104;
const int kNotSupported = 105;
const int kOutOfDomain = 106;

// Modes below 0 have no relation of their own, like those above 6.
bool knownMode(int mode)
{
  return mode >= 0 && mode <= 6;
}

// In these modes m_ml2 is a frequency term; in modes 2, 3 and 6 it belongs to the mass side, so
// the DeCAL accessors refuse them.
bool hasDeCAL(int mode)
{
  return mode == 0 || mode == 1 || mode == 4 || mode == 5;
}

// Mode 2 is left out because its relation does not use m_ml1.
bool hasDistCAL(int mode)
{
  return knownMode(mode) && mode != 2;
}

}  // namespace

std::unique_ptr<CCalibratorImp> CICRCalibImp::Clone() const
{
  return std::make_unique<CICRCalibImp>(*this);
}

int CICRCalibImp::AdaptToReference(const CCalibrator& self, const CCalibrator& reference, int)
{
  CICRCalibrationConstants adopted;
  if (!AdoptReference(self, reference, adopted)) return 111;
  // The sweep describes this calibrator's own data, so these four fields are put back over the
  // reference's values before the set is stored. When adoption fails, SetCalibConstants is not
  // reached.
  adopted.m_si = m_cc.m_si;
  adopted.m_acqMode = m_cc.m_acqMode;
  adopted.m_frLow = m_cc.m_frLow;
  adopted.m_swH = m_cc.m_swH;
  SetCalibConstants(adopted);
  return kOk;
}

// Constants with a pole at the point (a frequency of -B in mode 0, a single data point or a
// sweep width of 0 on the index axis) leave it undefined: 0 with 103 recorded.
double CICRCalibImp::Defined(double value)
{
  if (std::isfinite(value)) return value;
  SetCalibrationError(kUndefined);
  return 0.0;
}

double CICRCalibImp::FrequencyOfIndex(double index) const
{
  const double n = m_cc.m_si;
  double r = m_indexOffset + index + 1.0;
  if (r >= n) r = n - 1.0;
  const int mode = m_cc.m_calibMode;
  if (mode == 2) return r - 1.0;
  // Frequency falls as the index rises, and r counts points from 1. With n = 1001, m_swH = 1000,
  // Low() = 100 and no offset, index 0 gives r = 1 and 1100, index 500 gives r = 501 and 600.
  // Modes 4 to 6 below divide the width into n steps instead of n - 1.
  if (mode <= 3) return Low() + m_cc.m_swH * (n - r) / (n - 1.0);
  return Low() + m_cc.m_swH * (n - r + 1.0) / n;
}

double CICRCalibImp::IndexOfFrequency(double frequency) const
{
  const double n = m_cc.m_si;
  const int mode = m_cc.m_calibMode;
  double c = frequency;
  // Inverts FrequencyOfIndex with the same step: 600 from the example there gives 1001 - 500 - 1 =
  // 500. Below, the result is held between 0 and the last index after the offset.
  if (mode == 0 || mode == 1 || mode == 3) c = n - (frequency - Low()) * (n - 1.0) / m_cc.m_swH - 1.0;
  if (mode >= 4) c = n - n * (frequency - Low()) / m_cc.m_swH;
  const double d = c - m_indexOffset;
  if (d < 0.0) return 0.0;
  if (m_indexOffset + d >= n) return n - 1.0 - m_indexOffset;
  return d;
}

double CICRCalibImp::DIndexToRaw(double index)
{
  if (m_calibError == kNotCalibrated) return -1.0;
  if (!knownMode(m_cc.m_calibMode)) {
    SetCalibrationError(kBadMode);
    const double r = m_indexOffset + index + 1.0;
    return r >= m_cc.m_si ? m_cc.m_si - 1.0 : r;
  }
  return Defined(FrequencyOfIndex(index));
}

double CICRCalibImp::RawToDIndex(double raw)
{
  if (m_calibError == kNotCalibrated) return 0.0;
  if (!knownMode(m_cc.m_calibMode)) {
    SetCalibrationError(kBadMode);
    return 0.0;
  }
  return Defined(IndexOfFrequency(raw));
}

int32_t CICRCalibImp::RawToIndex(double raw)
{
  // Adding 0.5 before truncation rounds to the nearest point: 41.6 becomes 42.1 and then 42, while
  // 41.4 gives 41.
  const int32_t i = TruncatedIndex(RawToDIndex(raw) + 0.5);
  const int64_t count = int64_t(m_cc.m_si) - m_indexOffset;
  if (i < 0) return 0;
  if (i >= count) return TruncatedIndex(static_cast<double>(count - 1));
  return i;
}

int CICRCalibImp::DIndexToRaw(const std::vector<double>& indices, std::vector<double>& raws)
{
  raws.assign(indices.size(), 0.0);
  if (m_calibError == kNotCalibrated) {
    raws.assign(indices.size(), -1.0);
    return kNotCalibrated;
  }
  if (!knownMode(m_cc.m_calibMode)) {
    SetCalibrationError(kBadMode);
    return kOk;
  }
  if (m_cc.m_calibMode == 2) {
    raws = indices;
    return kOk;
  }
  for (size_t j = 0; j < indices.size(); ++j) raws[j] = Defined(FrequencyOfIndex(indices[j]));
  return kOk;
}

int CICRCalibImp::IndexToRaw(const std::vector<int32_t>& indices, std::vector<double>& raws)
{
  return DIndexToRaw(std::vector<double>(indices.begin(), indices.end()), raws);
}

int CICRCalibImp::RawToDIndex(const std::vector<double>& raws, std::vector<double>& indices)
{
  indices.assign(raws.size(), 0.0);
  if (m_calibError == kNotCalibrated) {
    indices.assign(raws.size(), -1.0);
    return kNotCalibrated;
  }
  if (!knownMode(m_cc.m_calibMode)) {
    SetCalibrationError(kBadMode);
    return kOk;
  }
  if (m_cc.m_calibMode == 2) {
    indices = raws;
    return kOk;
  }
  for (size_t j = 0; j < raws.size(); ++j) indices[j] = Defined(IndexOfFrequency(raws[j]));
  return kOk;
}

int CICRCalibImp::RawToIndex(const std::vector<double>& raws, std::vector<int32_t>& indices)
{
  std::vector<double> fractional;
  const int result = RawToDIndex(raws, fractional);
  indices.assign(raws.size(), 0);
  // An uncalibrated call keeps the zeros and does not pass on the -1 that fills `fractional`.
  if (result == kOk) TruncatedIndices(fractional, indices);
  return result;
}

double CICRCalibImp::MassOfFrequency(double f, bool& ok) const
{
  ok = true;
  const double a = m_cc.m_ml3;
  const double b = m_cc.m_ml2;
  const double c = m_cc.m_ml1;
  const int mode = m_cc.m_calibMode;
  // Solves (b - f) * m^2 + c * m + a = 0, the relation in FrequencyOfMass rearranged; m_tilt picks
  // the root. With a = -8, b = 0, c = 6 and f = 1, q is 4: the tilted root is 4, the other 2. For
  // a near 0 the second form would collapse to 0, so such constants use the last formula instead.
  if ((mode == 1 || mode == 5) && std::fabs(a) > 1e-32) {
    const double q = c * c - 4.0 * a * (b - f);
    if (q < 0.0) {
      ok = false;
      return 0.0;
    }
    return m_cc.m_tilt ? (-c - std::sqrt(q)) / (2.0 * (b - f)) : -2.0 * a / (c + std::sqrt(q));
  }
  if (mode == 2) return a + b * f / m_cc.m_si;
  if (mode == 3 || mode == 6) {
    // Two frequencies can share a mass; this keeps the one FrequencyOfMass returns. With a = -4, b
    // = 0 and c = 6, both f = 1 and f = 2 give mass 2, but f = 1 is refused since 6 - 8 < 0.
    if (c * f + 2.0 * a < 0.0) {
      ok = false;
      return 0.0;
    }
    return b + c / f + a / (f * f);
  }
  return c / (b + f);
}

double CICRCalibImp::RawToMass(double raw)
{
  if (!m_calibrated) {
    SetCalibrationError(kNotCalibrated);
    return 0.0;
  }
  // Records the error but goes on: an unknown mode uses the last formula of MassOfFrequency. The
  // vector form puts zeros through the correction instead.
  if (!knownMode(m_cc.m_calibMode)) SetCalibrationError(kBadMode);
  bool ok = true;
  const double mass = Defined(MassOfFrequency(raw, ok));
  if (!ok) {
    SetCalibrationError(kOutOfDomain);
    return 0.0;
  }
  return MassToPreciseMass(mass);
}

int CICRCalibImp::RawToMass(const std::vector<double>& raws, std::vector<double>& masses)
{
  if (m_calibError == kNotCalibrated) {
    masses.assign(raws.size(), -1.0);
    return kNotCalibrated;
  }
  std::vector<double> plain(raws.size(), 0.0);
  if (!knownMode(m_cc.m_calibMode)) {
    SetCalibrationError(kBadMode);
  } else {
    for (size_t j = 0; j < raws.size(); ++j) {
      bool ok = true;
      plain[j] = Defined(MassOfFrequency(raws[j], ok));
      if (!ok) SetCalibrationError(kOutOfDomain);
    }
  }
  return MassToPreciseMass(plain, masses);
}

double CICRCalibImp::FrequencyOfMass(double m)
{
  const double a = m_cc.m_ml3;
  const double b = m_cc.m_ml2;
  const double c = m_cc.m_ml1;
  switch (m_cc.m_calibMode) {
    case 1:
    case 5:
      return b + c / m + a / (m * m);
    case 2:
      return m_cc.m_si * (m - a) / b;
    case 3:
    case 6: {
      const double d = c * c + 4.0 * a * (m - b);
      if (d < 0.0) {
        SetCalibrationError(kUndefined);
        return 0.0;
      }
      return (c + std::sqrt(d)) / (2.0 * (m - b));
    }
    default:
      return c / m - b;
  }
}

double CICRCalibImp::MassToRaw(double mass)
{
  if (!m_calibrated) {
    SetCalibrationError(kNotCalibrated);
    return -1.0;
  }
  const double corrected = PreciseMassToMass(mass);
  // Tested after the correction is undone, because the corrected mass is the divisor in most of
  // the relations.
  if (corrected <= 0.0) {
    SetCalibrationError(kOutOfDomain);
    return 0.0;
  }
  if (!knownMode(m_cc.m_calibMode)) SetCalibrationError(kBadMode);
  return Defined(FrequencyOfMass(corrected));
}

int CICRCalibImp::MassToRaw(const std::vector<double>& masses, std::vector<double>& raws)
{
  if (m_calibError == kNotCalibrated) {
    raws.assign(masses.size(), 0.0);
    return kNotCalibrated;
  }
  // raws first receives the corrected masses and is then converted in place below. The assignment
  // also replaces any error recorded earlier.
  m_calibError = PreciseMassToMass(masses, raws);
  if (!knownMode(m_cc.m_calibMode)) {
    SetCalibrationError(kBadMode);
    raws.assign(masses.size(), 0.0);
    return m_calibError;
  }
  for (double& value : raws) value = Defined(FrequencyOfMass(value));
  return m_calibError;
}

int CICRCalibImp::Set_DeCALConstant(double value)
{
  if (!hasDeCAL(m_cc.m_calibMode)) return kNotSupported;
  m_cc.m_ml2 = value;
  return kOk;
}

int CICRCalibImp::Get_DeCALConstant(double& value)
{
  if (!hasDeCAL(m_cc.m_calibMode)) return kNotSupported;
  value = m_cc.m_ml2;
  return kOk;
}

int CICRCalibImp::GetDeCALConstantRange(double& low, double& high)
{
  low = 0.0;
  high = 0.0;
  if (!hasDeCAL(m_cc.m_calibMode)) return kNotSupported;
  low = m_cc.m_ml2 - 50.0;
  high = m_cc.m_ml2 + 50.0;
  return kOk;
}

int CICRCalibImp::Set_DistCALConstant(double value)
{
  if (!hasDistCAL(m_cc.m_calibMode)) return kNotSupported;
  m_cc.m_ml1 = value;
  return kOk;
}

int CICRCalibImp::Get_DistCALConstant(double& value)
{
  if (!hasDistCAL(m_cc.m_calibMode)) return kNotSupported;
  value = m_cc.m_ml1;
  return kOk;
}

int CICRCalibImp::GetDistCALConstantRange(double& low, double& high)
{
  low = 0.0;
  high = 0.0;
  if (!hasDistCAL(m_cc.m_calibMode)) return kNotSupported;
  // The range is 0.02 percent to either side: a constant of 100000 gives 99980 to 100020.
  low = m_cc.m_ml1 * 0.9998;
  high = m_cc.m_ml1 * 1.0002;
  return kOk;
}

void CICRCalibImp::SetIndexOffset(double first, double second)
{
  if (m_calibError == kNotCalibrated) return;
  ShortenWindow(m_cc, first, second);
}

void CICRCalibImp::ShortenWindow(CICRCalibrationConstants& cc, double first, double second)
{
  const double width = cc.m_swH;
  // Without points or a width there is no step to keep.
  if (cc.m_si == 0 || width == 0.0) return;
  // e and g are ordered along the sign of the width, so a negative step still counts upwards from
  // e to g.
  const double e = width > 0.0 ? std::fmin(first, second) : std::fmax(first, second);
  const double g = width > 0.0 ? std::fmax(first, second) : std::fmin(first, second);
  const double step = width / cc.m_si;
  double n = 0.0;
  if (cc.m_acqMode == 1) {
    n = std::trunc(g / step + 1.0);
  } else {
    const double k = std::trunc((e - cc.m_frLow) / step + 1.0);
    // With m_frLow = 100, step 1 and the limits 300 and 500.5, k is 201 and n is trunc(199.5 + 1)
    // = 200.
    n = std::trunc((g - (cc.m_frLow + k * step)) / step + 1.0);
  }
  cc.m_si = TruncatedIndex(n);
  // The width is rebuilt from the truncated count, so the step between points stays what it was.
  cc.m_swH = cc.m_si * step;
}

void CICRCalibImp::SetMainCalibConstants(double a, double b, double c, int mode)
{
  if (!knownMode(mode)) {
    // Returning before the first store keeps the previous constants and mode whole when the mode
    // is unknown.
    m_calibError = kBadMode;
    return;
  }
  m_cc.m_calibMode = mode;
  m_cc.m_ml3 = a;
  m_cc.m_ml2 = b;
  m_cc.m_ml1 = c;
  Recheck();
}

void CICRCalibImp::GetMainCalibConstants(double& a, double& b, double& c, int& mode) const
{
  a = m_cc.m_ml3;
  b = m_cc.m_ml2;
  c = m_cc.m_ml1;
  mode = m_cc.m_calibMode;
}

}  // namespace ZDAL::NTB
