/*
 * Converts between index, frequency and mass for FT-ICR data with space-charge corrected
 * constants. Conversions pick their formula from the mode: the mass relations read the corrected
 * constants, the index relations read the frequency axis in m_icrConstants. UpdateApex derives the
 * fold point and limits from the corrected constants, so SetCalibConstants and
 * SetMainCalibConstants run it once those are in place. Scalar and vector forms share the same
 * per-point helpers but differ in what they return when uncalibrated or in an unknown mode.
 */
#include "ntb/icr_space_charge_correction_calib_imp.h"

#include <cmath>

#include "ntb/calibrator.h"
#include "ntb/icr_calib_imp.h"
#include "ntb/index_rounding.h"

namespace ZDAL::NTB {

namespace {

const int kOk = 1;
const int kNotCalibrated = 100;
const int kBadMode = 104;
const int kNotSupported = 105;
const double kS = CICRSpaceChargeCorrectionCalibImp::kSentinel;

enum Group { kG0, kG1, kG2, kG3, kInvalid };

Group groupOf(int mode)
{
  switch (mode) {
    case 0: case 4: case 14: return kG0;
    case 1: case 5: case 15: case 25: case 35: return kG1;
    case 2: return kG2;
    case 3: case 6: case 13: case 16: case 23: case 26: case 33: return kG3;
    default: return kInvalid;
  }
}

// kI1 spreads the window over N - 1 steps, so the last index lands on the low edge; kI3 uses N
// steps and ends one step above it. With N = 5, low edge 100 and width 40, index 4 gives 100 and
// 108.
enum IndexGroup { kI1, kI2, kI3, kNoIndex };

IndexGroup indexGroupOf(int mode)
{
  switch (mode) {
    case 0: case 1: case 3: return kI1;
    case 2: return kI2;
    case 4: case 5: case 6: case 13: case 14: case 15: case 16: case 23: case 25: case 26: case 33: case 35:
      return kI3;
    default: return kNoIndex;
  }
}

bool hasDeCAL(int mode)
{
  switch (mode) {
    case 0: case 1: case 4: case 5: case 14: case 15: case 25: case 35: return true;
    default: return false;
  }
}

// Covers G0 and G1 as hasDeCAL does, and G3 except modes 3 and 33.
bool hasDistCAL(int mode)
{
  switch (mode) {
    case 0: case 1: case 4: case 5: case 6: case 13: case 14: case 15: case 16: case 23: case 25: case 26: case 35:
      return true;
    default: return false;
  }
}

}  // namespace

std::unique_ptr<CCalibratorImp> CICRSpaceChargeCorrectionCalibImp::Clone() const
{
  return std::make_unique<CICRSpaceChargeCorrectionCalibImp>(*this);
}

// Keeps this calibrator's measured value and frequency axis. SetMeasuredValue reruns the
// correction for that value; the axis fields play no part in the correction, so they can be
// written directly. SetCalibConstants comes last, as it installs the result and refreshes the
// apex.
int CICRSpaceChargeCorrectionCalibImp::AdaptToReference(const CCalibrator& self, const CCalibrator& reference, int)
{
  CICRSpaceChargeCorrectionCalibrationConstants adopted;
  if (!AdoptReference(self, reference, adopted)) return 111;
  if (m_cc.m_measuredSet) adopted.SetMeasuredValue(m_cc.m_measuredValue);
  CICRCalibrationConstants& axis = adopted.m_icrConstants;
  const CICRCalibrationConstants& own = m_cc.m_icrConstants;
  axis.m_si = own.m_si;
  axis.m_acqMode = own.m_acqMode;
  axis.m_frLow = own.m_frLow;
  axis.m_swH = own.m_swH;
  SetCalibConstants(adopted);
  return kOk;
}

// Places the apex of b + c u + a u^2 at u = -c / (2a), where the value is b - c^2 / (4a). For a =
// 1, b = 10, c = -4 that is u = 2 and value 6.
void CICRSpaceChargeCorrectionCalibImp::UpdateApex()
{
  const int mode = Mode();
  const Group group = groupOf(mode);
  const bool apexMode = group == kG1 || (group == kG3 && mode != 33);
  // These modes get limits of -2^1023, which ordinary values never reach. Mode 33 is among them,
  // so it inverts by the plain root only.
  if (!apexMode) {
    m_folds = false;
    m_apexX = 0.0;
    m_apexY = 0.0;
    m_lowerLimit = -kS;
    m_minRaw = -kS;
    m_apexY2 = 0.0;
    return;
  }
  const double a = m_cc.m_correctedMl3;
  const double b = m_cc.m_correctedMl2;
  const double c = m_cc.m_correctedMl1;
  // A tiny a would push the apex towards infinity through the division, so such a relation counts
  // as unfolded.
  m_folds = !(std::fabs(c) <= 1e-8 || std::fabs(a) <= 1e-8);
  if (!m_folds) {
    m_apexX = 0.0;
    m_apexY = 0.0;
  } else {
    m_apexX = -c / (2.0 * a);
    m_apexY = b - c * c / (4.0 * a);
  }
  const double t = 0.0001 * std::fabs(b);
  // With a fold, the limit is the folded value at u = 0 plus a margin of 0.01 percent of |b|. In
  // the example above, u = 0 lies before the apex, so b = 10 is reflected to 2 * 6 - 10 = 2 and
  // the limit is 2.001.
  m_lowerLimit = (b > m_apexY) == (m_apexX > 0.0) ? 2.0 * m_apexY - b + t : b + t;
  // In G1 the parabola's value is itself a frequency, so its limit is also the frequency floor; in
  // G3 it is a mass, and the floor is 0.
  m_minRaw = group == kG1 ? m_lowerLimit : 0.0;
  m_apexY2 = 2.0 * m_apexY;
}

// Reflects one branch about the apex value so that the result rises with u on both sides and can
// be inverted. With a = 1, b = 10, c = -4, both u = 3 and u = 1 have r = 7, but they return 7 and
// 12 - 7 = 5.
double CICRSpaceChargeCorrectionCalibImp::Folded(double u) const
{
  const double a = m_cc.m_correctedMl3;
  const double r = m_cc.m_correctedMl2 + m_cc.m_correctedMl1 * u + a * u * u;
  // Without an apex (a square term too small to place one) the relation is not folded: the
  // apex stored as 0 would otherwise reflect every point about 0.
  if (!m_folds) return r;
  const bool onBranch = a >= 0.0 ? u > m_apexX : u < m_apexX;
  return onBranch ? r : m_apexY2 - r;
}

// Inverse of Folded, returning 1 / u. In the same example y = 7 gives q = 4 and 1 / u = 1/3, while
// y = 5 gives q = -4, is mirrored back to 7 and yields 1 / u = 1 from the other root.
double CICRSpaceChargeCorrectionCalibImp::InverseParabola(double y) const
{
  if (y < m_lowerLimit) return kS;
  const double a = m_cc.m_correctedMl3;
  const double b = m_cc.m_correctedMl2;
  const double c = m_cc.m_correctedMl1;
  const double q = c * c - 4.0 * a * (b - y);
  if (q >= 0.0) return ReciprocalRoot(a, b, c, y, 1.0);
  if (!m_folds) return kS;  // no real root and no folded branch
  return ReciprocalRoot(a, b, c, m_apexY2 - y, -1.0);
}

// 1 / u for the root u = (s sqrt(q) - c) / (2a) of a u^2 + c u + b - y = 0, q = c^2 - 4a(b - y),
// that is 2a / (s sqrt(q) - c). Where s sqrt(q) and c share their sign that difference cancels
// (all digits are lost once 4a(b - y) is small against c^2), and the equal form
// (c + s sqrt(q)) / (2(y - b)) is taken instead; it also holds in the limit a -> 0, where it
// becomes c / (y - b). A point without a finite value gets the sentinel.
double CICRSpaceChargeCorrectionCalibImp::ReciprocalRoot(double a, double b, double c, double y, double s)
{
  const double root = s * std::sqrt(c * c - 4.0 * a * (b - y));
  const double value = (root > 0.0) == (c > 0.0) ? (c + root) / (2.0 * (y - b)) : 2.0 * a / (root - c);
  return std::isfinite(value) ? value : kS;
}

// A relation without a finite value at a point (a pole, or constants of 0) gives the sentinel
// there, as every other point outside the valid range does.
double CICRSpaceChargeCorrectionCalibImp::FrequencyOfMass(double m, bool& valid) const
{
  const double raw = FrequencyOfMassOrPole(m, valid);
  return std::isfinite(raw) ? raw : kS;
}

double CICRSpaceChargeCorrectionCalibImp::MassOfFrequency(double f, bool& valid) const
{
  const double mass = MassOfFrequencyOrPole(f, valid);
  return std::isfinite(mass) ? mass : kS;
}

// G1 is a parabola in 1 / m and is evaluated directly, while G3 is one in 1 / f and must be
// inverted; MassOfFrequencyOrPole swaps these roles. An unknown mode clears valid but still
// returns the G0 formula.
double CICRSpaceChargeCorrectionCalibImp::FrequencyOfMassOrPole(double m, bool& valid) const
{
  valid = true;
  const double a = m_cc.m_correctedMl3;
  const double b = m_cc.m_correctedMl2;
  const double c = m_cc.m_correctedMl1;
  switch (groupOf(Mode())) {
    case kG0: return m <= 0.0 ? kS : c / m - b;
    case kG1: return m <= 0.0 ? kS : Folded(1.0 / m);
    case kG2: return m_cc.m_icrConstants.m_si * (m - a) / b;
    case kG3: return InverseParabola(m);
    default: valid = false; return c / m - b;
  }
}

double CICRSpaceChargeCorrectionCalibImp::MassOfFrequencyOrPole(double f, bool& valid) const
{
  valid = true;
  const double a = m_cc.m_correctedMl3;
  const double b = m_cc.m_correctedMl2;
  const double c = m_cc.m_correctedMl1;
  switch (groupOf(Mode())) {
    case kG1: return std::fabs(a) <= 1e-32 ? c / (b + f) : InverseParabola(f);
    case kG2: return a + b * f / m_cc.m_icrConstants.m_si;
    case kG3: return f <= 0.0 ? kS : Folded(1.0 / f);
    case kG0: return c / (b + f);
    default: valid = false; return c / (b + f);
  }
}

// PreciseMassToMass runs before the relation here, and MassToPreciseMass after it in RawToMass, so
// the two paths mirror each other. Uncalibrated, the result is -1 here and 0 there.
double CICRSpaceChargeCorrectionCalibImp::MassToRaw(double mass)
{
  if (!m_calibrated) {
    SetCalibrationError(kNotCalibrated);
    return -1.0;
  }
  bool valid = true;
  const double raw = FrequencyOfMass(PreciseMassToMass(mass), valid);
  if (!valid) SetCalibrationError(kBadMode);
  return raw;
}

double CICRSpaceChargeCorrectionCalibImp::RawToMass(double raw)
{
  if (!m_calibrated) {
    SetCalibrationError(kNotCalibrated);
    return 0.0;
  }
  bool valid = true;
  const double mass = MassOfFrequency(raw, valid);
  if (!valid) SetCalibrationError(kBadMode);
  return MassToPreciseMass(mass);
}

int CICRSpaceChargeCorrectionCalibImp::RawToMass(const std::vector<double>& raws, std::vector<double>& masses)
{
  if (m_calibError == kNotCalibrated) {
    masses.assign(raws.size(), -1.0);
    return kNotCalibrated;
  }
  std::vector<double> plain(raws.size(), 0.0);
  bool valid = true;
  for (size_t j = 0; j < raws.size(); ++j) plain[j] = MassOfFrequency(raws[j], valid);
  // The mode is the same for all points, so the flag left by the last one speaks for the whole
  // list; an empty list records nothing.
  if (!valid) SetCalibrationError(kBadMode);
  return MassToPreciseMass(plain, masses);
}

int CICRSpaceChargeCorrectionCalibImp::MassToRaw(const std::vector<double>& masses, std::vector<double>& raws)
{
  if (m_calibError == kNotCalibrated) {
    raws.assign(masses.size(), 0.0);
    return kNotCalibrated;
  }
  // raws first receives the masses and is then overwritten in place with frequencies. The status
  // of this step replaces m_calibError and is also returned. Unlike the scalar form, an unknown
  // mode gives zeros.
  m_calibError = PreciseMassToMass(masses, raws);
  if (groupOf(Mode()) == kInvalid) {
    SetCalibrationError(kBadMode);
    raws.assign(masses.size(), 0.0);
    return m_calibError;
  }
  bool valid = true;
  for (double& value : raws) value = FrequencyOfMass(value, valid);
  return m_calibError;
}

double CICRSpaceChargeCorrectionCalibImp::FrequencyOfIndex(double x, bool& valid) const
{
  valid = true;
  const CICRCalibrationConstants& cc = m_cc.m_icrConstants;
  const double n = cc.m_si;
  const double low = cc.m_acqMode == 1 ? 0.0 : cc.m_frLow;
  double raw = x;
  switch (indexGroupOf(cc.m_calibMode)) {
    case kI1: raw = low + cc.m_swH * (n - (x + m_indexOffset + 1.0)) / (n - 1.0); break;
    case kI2: raw = x + m_indexOffset; break;
    case kI3: raw = low + cc.m_swH * (n - (x + m_indexOffset)) / n; break;
    default: valid = false; break;
  }
  // The floor can map several indices to one frequency; IndexOfFrequency has no floor and does not
  // lead back to them.
  return raw < m_minRaw ? m_minRaw : raw;
}

// Solves the formulas of FrequencyOfIndex for the index. With N = 5, low edge 100, width 40 and no
// offset, 120 gives 2 in kI1 and 2.5 in kI3.
double CICRSpaceChargeCorrectionCalibImp::IndexOfFrequency(double f, bool& valid) const
{
  valid = true;
  const CICRCalibrationConstants& cc = m_cc.m_icrConstants;
  const double n = cc.m_si;
  const double low = cc.m_acqMode == 1 ? 0.0 : cc.m_frLow;
  switch (indexGroupOf(cc.m_calibMode)) {
    case kI1: return n - (f - low) * (n - 1.0) / cc.m_swH - 1.0 - m_indexOffset;
    case kI2: return f - m_indexOffset;
    case kI3: return n - n * (f - low) / cc.m_swH - m_indexOffset;
    default: valid = false; return 0.0;
  }
}

double CICRSpaceChargeCorrectionCalibImp::DIndexToRaw(double index)
{
  if (m_calibError == kNotCalibrated) return -1.0;
  bool valid = true;
  const double raw = FrequencyOfIndex(index, valid);
  if (!valid) SetCalibrationError(kBadMode);
  return raw;
}

double CICRSpaceChargeCorrectionCalibImp::RawToDIndex(double raw)
{
  if (m_calibError == kNotCalibrated) return 0.0;
  bool valid = true;
  const double index = IndexOfFrequency(raw, valid);
  if (!valid) SetCalibrationError(kBadMode);
  return index;
}

int32_t CICRSpaceChargeCorrectionCalibImp::RawToIndex(double raw)
{
  // Adding 0.5 before the cut rounds to the nearest index: 2.6 becomes 3.1 and gives 3.
  return TruncatedIndex(RawToDIndex(raw) + 0.5);
}

int CICRSpaceChargeCorrectionCalibImp::DIndexToRaw(const std::vector<double>& indices, std::vector<double>& raws)
{
  if (m_calibError == kNotCalibrated) {
    raws.assign(indices.size(), -1.0);
    return kNotCalibrated;
  }
  raws.assign(indices.size(), 0.0);
  const IndexGroup group = indexGroupOf(Mode());
  if (group == kNoIndex) {
    // The entries stay 0 and the call still returns 1, so only the recorded error shows the
    // unknown mode. The scalar form hands back the index itself.
    SetCalibrationError(kBadMode);
    return kOk;
  }
  if (group == kI2) {
    raws = indices;
    return kOk;
  }
  bool valid = true;
  for (size_t j = 0; j < indices.size(); ++j) raws[j] = FrequencyOfIndex(indices[j], valid);
  return kOk;
}

int CICRSpaceChargeCorrectionCalibImp::IndexToRaw(const std::vector<int32_t>& indices, std::vector<double>& raws)
{
  return DIndexToRaw(std::vector<double>(indices.begin(), indices.end()), raws);
}

int CICRSpaceChargeCorrectionCalibImp::RawToDIndex(const std::vector<double>& raws, std::vector<double>& indices)
{
  if (m_calibError == kNotCalibrated) {
    indices.assign(raws.size(), -1.0);
    return kNotCalibrated;
  }
  indices.assign(raws.size(), 0.0);
  const IndexGroup group = indexGroupOf(Mode());
  if (group == kNoIndex) {
    SetCalibrationError(kBadMode);
    return kOk;
  }
  if (group == kI2) {
    indices = raws;
    return kOk;
  }
  bool valid = true;
  for (size_t j = 0; j < raws.size(); ++j) indices[j] = IndexOfFrequency(raws[j], valid);
  return kOk;
}

int CICRSpaceChargeCorrectionCalibImp::RawToIndex(const std::vector<double>& raws, std::vector<int32_t>& indices)
{
  std::vector<double> fractional;
  const int result = RawToDIndex(raws, fractional);
  indices.assign(raws.size(), 0);
  // When uncalibrated, the -1 entries in fractional are dropped and the indices stay 0.
  if (result == kOk) TruncatedIndices(fractional, indices);
  return result;
}

int CICRSpaceChargeCorrectionCalibImp::Set_DeCALConstant(double value)
{
  if (!hasDeCAL(Mode())) return kNotSupported;
  // Only the corrected constant changes, so the next UpdateCorrection replaces this value with one
  // derived from the ICR constants.
  m_cc.m_correctedMl2 = value;
  return kOk;
}

int CICRSpaceChargeCorrectionCalibImp::Get_DeCALConstant(double& value)
{
  value = 0.0;
  if (!hasDeCAL(Mode())) return kNotSupported;
  value = m_cc.m_correctedMl2;
  return kOk;
}

int CICRSpaceChargeCorrectionCalibImp::GetDeCALConstantRange(double& low, double& high)
{
  low = 0.0;
  high = 0.0;
  if (!hasDeCAL(Mode())) return kNotSupported;
  low = m_cc.m_correctedMl2 - 50.0;
  high = m_cc.m_correctedMl2 + 50.0;
  return kOk;
}

int CICRSpaceChargeCorrectionCalibImp::Set_DistCALConstant(double value)
{
  if (!hasDistCAL(Mode())) return kNotSupported;
  m_cc.m_correctedMl1 = value;
  return kOk;
}

int CICRSpaceChargeCorrectionCalibImp::Get_DistCALConstant(double& value)
{
  value = 0.0;
  if (!hasDistCAL(Mode())) return kNotSupported;
  value = m_cc.m_correctedMl1;
  return kOk;
}

int CICRSpaceChargeCorrectionCalibImp::GetDistCALConstantRange(double& low, double& high)
{
  low = 0.0;
  high = 0.0;
  if (!hasDistCAL(Mode())) return kNotSupported;
  // The range is relative to the current value and moves with it: 1000000 gives 999800 to 1000200.
  low = m_cc.m_correctedMl1 * 0.9998;
  high = m_cc.m_correctedMl1 * 1.0002;
  return kOk;
}

void CICRSpaceChargeCorrectionCalibImp::SetIndexOffset(double first, double second)
{
  if (m_calibError == kNotCalibrated) return;
  // The correction and the apex depend on the mass constants and the mode, not on the window, so
  // neither is recomputed.
  CICRCalibImp::ShortenWindow(m_cc.m_icrConstants, first, second);
}

void CICRSpaceChargeCorrectionCalibImp::SetCalibConstants(const CCalibrationConstants& constants)
{
  CConstantsCalibImp::SetCalibConstants(constants);
  UpdateApex();
}

void CICRSpaceChargeCorrectionCalibImp::SetMainCalibConstants(double a, double b, double c, int mode)
{
  // Tested before anything is written, so a rejected call leaves the constants intact. A number up
  // to 100 that belongs to no group is accepted here and records 104 when converting.
  if (mode < 0 || mode > 100) {
    m_calibError = kBadMode;
    return;
  }
  // Starting from a copy keeps the frequency axis.
  CICRCalibrationConstants icr = m_cc.m_icrConstants;
  icr.m_ml3 = a;
  icr.m_ml2 = b;
  icr.m_ml1 = c;
  icr.m_calibMode = mode;
  m_cc.m_calibMode = mode;
  // Reruns the correction with the stored coefficients, which UpdateApex needs finished before it
  // reads the corrected constants.
  m_cc.SetICRConstants(icr);
  UpdateApex();
  Recheck();
}

// Returns the constants before correction, so passing them back to SetMainCalibConstants does not
// apply the correction twice.
void CICRSpaceChargeCorrectionCalibImp::GetMainCalibConstants(double& a, double& b, double& c, int& mode) const
{
  const CICRCalibrationConstants& icr = m_cc.m_icrConstants;
  a = icr.m_ml3;
  b = icr.m_ml2;
  c = icr.m_ml1;
  mode = icr.m_calibMode;
}

}  // namespace ZDAL::NTB
