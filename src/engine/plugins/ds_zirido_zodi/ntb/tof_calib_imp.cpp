/*
 * Converts between sample index, raw value and mass for a time-of-flight calibration, and keeps a
 * working and a saved set of constants. Index conversions use the delay, timebase and index
 * offset; mass conversions use c0, c1 and c2 together with the mass correction. SetCalibConstants
 * has to run before mass conversions, which otherwise fail with code 100. Scalar conversions
 * return 0 on failure, so the recorded error code tells a failure from a real 0.
 */
#include "ntb/tof_calib_imp.h"

#include <cmath>
#include <limits>

#include "ntb/calibrator.h"
#include "ntb/index_rounding.h"

namespace ZDAL::NTB {

namespace {

// Success is 1, not 0, so results have to be compared with kOk.
const int kOk = 1;
const int kNotCalibrated = 100;
const int kUndefined = 103;
const int kBadMode = 104;
const int kCheckFailed = 109;

double sign(double v)
{
  return v < 0.0 ? -1.0 : 1.0;
}

// Clamps to the int32_t limits, where a plain cast would not keep the value.
int32_t saturated(int64_t value)
{
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// raw[j] = (index[j] + offset) * timebase + delay, without any test.
template <typename Index>
void rawsOfIndices(const std::vector<Index>& indices, std::vector<double>& raws, double offset,
                   const CTOFCalibrationConstants& constants)
{
  const size_t n = indices.size();
  raws.resize(n);
  const double timebase = constants.m_timebase;
  const double delay = constants.delay;
  for (size_t j = 0; j < n; ++j) raws[j] = (indices[j] + offset) * timebase + delay;
}

// raw of a (corrected) mass with a = 1e12 / c1.
double rawOfMass(double mass, double c0, double c2, double a)
{
  const double magnitude = std::fabs(mass);
  // With c0 = 50, c2 = 0.5 and a = 1e6, mass 100 gives 50 + 10000 + 50 = 10100, and mass -100
  // gives 50 - 10050 = -10000.
  return c0 + sign(mass) * (std::sqrt(magnitude * a) + magnitude * c2);
}

}  // namespace

std::unique_ptr<CCalibratorImp> CTOFCalibImp::Clone() const
{
  return std::make_unique<CTOFCalibImp>(*this);
}

int CTOFCalibImp::AdaptToReference(const CCalibrator& self, const CCalibrator& reference, int)
{
  CTOFCalibrationConstants adopted;
  // On failure the working constants stay as they were.
  if (!AdoptReference(self, reference, adopted)) return 111;
  // SetCalibConstants replaces m_cc as a whole, so this calibrator's own delay and timebase have
  // to be copied in before the call.
  adopted.delay = m_cc.delay;
  adopted.m_timebase = m_cc.m_timebase;
  SetCalibConstants(adopted);
  return kOk;
}

double CTOFCalibImp::DIndexToRaw(double index)
{
  if (CheckTimeGrid() != kOk) return 0.0;
  // With timebase 0.5, index offset 10 and delay 1000, index 4 lies at 0.5 * 14 + 1000 = 1007;
  // RawToDIndex takes 1007 back to 4.
  return m_cc.m_timebase * (m_indexOffset + index) + m_cc.delay;
}

double CTOFCalibImp::RawToDIndex(double raw)
{
  if (CheckTimeGrid() != kOk) return 0.0;
  return (raw - m_cc.delay) / m_cc.m_timebase - m_indexOffset;
}

double CTOFCalibImp::IndexToRaw(int32_t index)
{
  return DIndexToRaw(static_cast<double>(index));
}

int32_t CTOFCalibImp::RawToIndex(double raw)
{
  if (CheckTimeGrid() != kOk) return 0;
  return TruncatedIndex(RawToDIndex(raw) + 0.5);
}

int CTOFCalibImp::IndexToRaw(const std::vector<int32_t>& indices, std::vector<double>& raws)
{
  rawsOfIndices(indices, raws, m_indexOffset, m_cc);
  return kOk;
}

int CTOFCalibImp::DIndexToRaw(const std::vector<double>& indices, std::vector<double>& raws)
{
  rawsOfIndices(indices, raws, m_indexOffset, m_cc);
  return kOk;
}

// The mass relation takes the square root of 1e12 / c1: a slope of 0 or below (or not a
// number) leaves it undefined.
bool CTOFCalibImp::SlopeUsable() const
{
  return m_cc.c1 > 0.0;
}

int CTOFCalibImp::CheckTimeGrid()
{
  // Tested first, so that a missing calibration is not overwritten by the code for a zero
  // timebase.
  if (m_calibError == kNotCalibrated) return kNotCalibrated;
  if (m_cc.m_timebase != 0.0) return kOk;
  SetCalibrationError(kUndefined);
  return kUndefined;
}

int CTOFCalibImp::RawToDIndex(const std::vector<double>& raws, std::vector<double>& indices)
{
  const int grid = CheckTimeGrid();
  // The output list is left untouched when the grid cannot be used.
  if (grid != kOk) return grid;
  const size_t n = raws.size();
  indices.resize(n);
  const double perRaw = 1.0 / m_cc.m_timebase;
  const double delay = m_cc.delay;
  const double offset = m_indexOffset;
  for (size_t j = 0; j < n; ++j) indices[j] = (raws[j] - delay) * perRaw - offset;
  return kOk;
}

int CTOFCalibImp::RawToIndex(const std::vector<double>& raws, std::vector<int32_t>& indices)
{
  const int grid = CheckTimeGrid();
  if (grid != kOk) return grid;
  const size_t n = raws.size();
  indices.resize(n);
  const double perRaw = 1.0 / m_cc.m_timebase;
  const double delay = m_cc.delay;
  for (size_t j = 0; j < n; ++j) {
    // The index is widened to 64 bits before the offset is subtracted, so a result beyond int32_t
    // is clamped instead of overflowing.
    indices[j] = saturated(int64_t(TruncatedIndex((raws[j] - delay) * perRaw + 0.5)) - m_indexOffset);
  }
  return kOk;
}

double CTOFCalibImp::MassToRaw(double mass)
{
  if (!m_calibrated) {
    SetCalibrationError(kNotCalibrated);
    return 0.0;
  }
  if (!SlopeUsable()) {
    SetCalibrationError(kUndefined);
    return 0.0;
  }
  // The correction comes before the formula here and after it in RawToMass, because c0, c1 and c2
  // relate raw values to the corrected mass.
  const double corrected = PreciseMassToMass(mass);
  const double magnitude = std::fabs(corrected);
  return m_cc.c0 + sign(corrected) * (std::sqrt(magnitude / m_cc.c1 * 1e12) + magnitude * m_cc.c2);
}

double CTOFCalibImp::RawToMass(double raw)
{
  if (!m_calibrated) {
    SetCalibrationError(kNotCalibrated);
    return 0.0;
  }
  if (!SlopeUsable()) {
    SetCalibrationError(kUndefined);
    return 0.0;
  }
  const double c0 = m_cc.c0;
  const double c2 = m_cc.c2;
  double mass = 0.0;
  // Without a c2 term the relation is a plain square, and the quadratic solution below would
  // divide by c2. With c0 = 0 and c1 = 1e6, raw 10000 gives 1e6 * 1e-12 * 1e8 = 100.
  if (std::fabs(c2) < 1e-32) {
    const double d = raw - c0;
    mass = sign(d) * m_cc.c1 * 1e-12 * d * d;
  } else {
    const double a = 1e12 / m_cc.c1;
    const bool below = raw < c0;
    // With t = sqrt(|mass|), both branches solve c2 * t^2 + sqrt(a) * t = |raw - c0|. For a = 1e6,
    // c2 = 0.5 and raw - c0 = 10050 the discriminant is 1020100 with root 1010, so t = 10050 /
    // 1005 = 10 and the mass is 100. A negative c2 can push the discriminant below 0 far from c0,
    // where no mass fits.
    const double discriminant = below ? a - 4.0 * c2 * (raw - c0) : a - 4.0 * c2 * (c0 - raw);
    if (below ? discriminant < 0.0 : discriminant <= 0.0) {
      SetCalibrationError(kUndefined);
      return 0.0;
    }
    if (below) {
      const double t = 0.5 * (std::sqrt(discriminant) - std::sqrt(a)) / c2;
      mass = -t * t;
    } else {
      // Dividing by the sum of the roots avoids subtracting two nearly equal numbers when c2 is
      // small.
      const double u = (c0 - raw) / (-0.5 * (std::sqrt(a) + std::sqrt(discriminant)));
      mass = sign(u) * u * u;
    }
  }
  return MassToPreciseMass(mass);
}

int CTOFCalibImp::MassToRaw(const std::vector<double>& masses, std::vector<double>& raws)
{
  if (!m_calibrated) {
    SetCalibrationError(kNotCalibrated);
    return kNotCalibrated;
  }
  if (!SlopeUsable()) {
    SetCalibrationError(kUndefined);
    return kNotCalibrated;
  }
  // The copy is corrected and converted in place, so the input masses keep their values.
  raws = masses;
  PreciseMassToMass(raws);
  const double a = 1e12 / m_cc.c1;
  const double c0 = m_cc.c0;
  const double c2 = m_cc.c2;
  for (double& value : raws) value = rawOfMass(value, c0, c2, a);
  return kOk;
}

int CTOFCalibImp::RawToMass(const std::vector<double>& raws, std::vector<double>& masses)
{
  if (!m_calibrated) {
    SetCalibrationError(kNotCalibrated);
    return kNotCalibrated;
  }
  if (!SlopeUsable()) {
    SetCalibrationError(kUndefined);
    return kNotCalibrated;
  }
  const size_t n = raws.size();
  // Entries start at 0, and one with a negative discriminant keeps that 0 until the correction at
  // the end.
  masses.assign(n, 0.0);
  const double k = m_cc.c1 * 1e-12;
  // A tiny positive c1 passes the slope test but can underflow to 0 here, which would make 1 / k
  // infinite.
  if (k == 0.0) {
    SetCalibrationError(kUndefined);
    return kUndefined;
  }
  const double c0 = m_cc.c0;
  const double c2 = m_cc.c2;
  if (std::fabs(c2) < 1e-32) {
    for (size_t j = 0; j < n; ++j) {
      const double d = raws[j] - c0;
      const double v = k * d * d;
      masses[j] = d < 0.0 ? -v : v;
    }
  } else {
    const double a = 1e12 / m_cc.c1;
    const double rootA = std::sqrt(a);
    const double aAbove = 1.0 / k;
    const double rootAAbove = std::sqrt(aAbove);
    const double fourC2 = 4.0 * c2;
    const double halfPerC2 = 0.5 / c2;
    bool failed = false;
    for (size_t j = 0; j < n; ++j) {
      const double x = raws[j];
      if (x < c0) {
        const double discriminant = a - fourC2 * (x - c0);
        if (discriminant < 0.0) {
          failed = true;
          continue;
        }
        const double t = (std::sqrt(discriminant) - rootA) * halfPerC2;
        masses[j] = -t * t;
      } else {
        const double discriminant = aAbove - fourC2 * (c0 - x);
        if (discriminant < 0.0) {
          failed = true;
          continue;
        }
        const double u = (c0 - x) / (-0.5 * (rootAAbove + std::sqrt(discriminant)));
        masses[j] = u < 0.0 ? -u * u : u * u;
      }
    }
    // One value without a solution does not stop the others; the error is recorded once after the
    // loop, and the call still returns 1.
    if (failed) SetCalibrationError(kUndefined);
  }
  MassToPreciseMass(masses);
  return kOk;
}

void CTOFCalibImp::SetIndexOffset(double raw, double)
{
  const double timebase = m_cc.m_timebase;
  // Without a time grid there is nothing to align to.
  if (timebase == 0.0) return;
  // Whole steps are cut toward 0, then the two tests below correct by one step. With delay 100 and
  // timebase 2, raw 107 moves the delay by 3 steps to 106. Raw 95 moves it by -2 steps to 96,
  // which lies above raw, so the last test takes it to 94. The 1e-8 margin keeps rounding noise
  // from causing an extra step.
  const double steps = std::trunc((raw - m_cc.delay) / timebase);
  m_cc.delay += steps * timebase;
  if (m_cc.delay + timebase < raw - 1e-8) m_cc.delay += timebase;
  if (raw + 1e-8 < m_cc.delay) m_cc.delay -= timebase;
}

void CTOFCalibImp::SetCalibConstants(const CCalibrationConstants& constants)
{
  // A reference cast throws std::bad_cast for any other constants type, before anything has been
  // changed.
  const auto& tof = dynamic_cast<const CTOFCalibrationConstants&>(constants);
  CCalibratorImp::SetCalibConstants(tof);
  m_cc = tof;
  // Only these codes give way to the new check result; another code, such as 104, is not replaced
  // by this step.
  if (m_calibError == kOk || m_calibError == kNotCalibrated || m_calibError == kUndefined ||
      m_calibError == kCheckFailed) {
    m_calibError = m_cc.Check();
  }
  // Set even when the check fails, which is why the mass conversions test the slope as well.
  m_calibrated = true;
}

void CTOFCalibImp::GetCalibConstants(CCalibrationConstants& out) const
{
  // A target of another type is left unchanged, without an error.
  if (auto* target = dynamic_cast<CTOFCalibrationConstants*>(&out)) *target = m_cc;
}

void CTOFCalibImp::GetSavedCalibConstants(CCalibrationConstants& out) const
{
  if (auto* target = dynamic_cast<CTOFCalibrationConstants*>(&out)) *target = m_savedCC;
}

void CTOFCalibImp::SetMainCalibConstants(double c0, double c1, double c2, int mode)
{
  if (mode < 0 || mode > 2) {
    m_calibError = kBadMode;
    return;
  }
  m_cc.m_calibMode = mode;
  m_cc.c0 = c0;
  m_cc.c1 = c1;
  m_cc.c2 = c2;
  // Code 100 is not in this list: setting only the main constants does not count as installing a
  // calibration, so that code stays until SetCalibConstants runs.
  if (m_calibError == kOk || m_calibError == kUndefined || m_calibError == kCheckFailed) m_calibError = m_cc.Check();
}

void CTOFCalibImp::GetMainCalibConstants(double& c0, double& c1, double& c2, int& mode) const
{
  c0 = m_cc.c0;
  c1 = m_cc.c1;
  c2 = m_cc.c2;
  mode = m_cc.m_calibMode;
}

void CTOFCalibImp::Reinstall()
{
  // The copy keeps the argument independent of m_cc, which SetCalibConstants assigns to.
  const CTOFCalibrationConstants working = m_cc;
  SetCalibConstants(working);
  if (m_calibError == kOk || m_calibError == kNotCalibrated || m_calibError == kCheckFailed) {
    m_calibError = m_cc.Check();
  }
  m_calibrated = true;
}

// The saved set stays in place, so it can be restored repeatedly.
void CTOFCalibImp::RestoreCalibConstants()
{
  m_cc = m_savedCC;
  Reinstall();
}

// Exchanges the working and saved sets, so a second call brings the first arrangement back.
void CTOFCalibImp::SwitchCalibConstants()
{
  const CTOFCalibrationConstants saved = m_savedCC;
  m_savedCC = m_cc;
  m_cc = saved;
  Reinstall();
}

}  // namespace ZDAL::NTB
