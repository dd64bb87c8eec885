/*
 * Converts between index, raw value and mass for one calibrator kind. Index and raw value are
 * related linearly, by a scale, a shift and the index offset; the mass is a quadratic polynomial
 * of the raw value. The HPC correction sits on the mass side: it is applied after the polynomial
 * on the way to a mass, and undone before the polynomial is solved for a raw value. Mass
 * conversions need the calibrated flag to be set.
 */
#include "ntb/esquire_calib_imp.h"

#include <cmath>
#include <limits>

#include "ntb/calibrator.h"
#include "ntb/index_rounding.h"

namespace ZDAL::NTB {

namespace {

const int kOk = 1;
const int kNotCalibrated = 100;
const int kUndefined = 103;
const int kBadMode = 104;

// raw[j] = (index[j] + shift) / indexPerRaw, without any test.
template <typename Index>
void rawsOfIndices(const std::vector<Index>& indices, std::vector<double>& raws, double shift, double indexPerRaw)
{
  raws.resize(indices.size());
  // The reciprocal can differ in the last bit from the division in the scalar DIndexToRaw;
  // massesOfIndices multiplies in the same way to match this function exactly.
  const double perIndex = 1.0 / indexPerRaw;
  for (size_t j = 0; j < indices.size(); ++j) raws[j] = perIndex * (indices[j] + shift);
}

// masses[k] = c0 + raw * (c1 + raw * c2) with raw = (1 / indexPerRaw) * (first + k + shift),
// the operations of rawsOfIndices and MassOfRaw in their order, for k below `count`; first +
// count - 1 must fit in 32 bits. The loop is compute-bound, so it is built for wider vector units as
// well, chosen by the processor at load time. They give the same values: the loop only adds
// and multiplies, and no multiply-add (rounded once instead of twice) may be formed.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__)
__attribute__((target_clones("avx512f", "avx2", "default"), optimize("fp-contract=off")))
#endif
void massesOfIndices(int32_t first, int32_t count, double shift, double indexPerRaw,
                     const CEsquireCalibrationConstants& constants, double* out)
{
#if defined(__clang__)
#pragma clang fp contract(off)
#endif
  const double perIndex = 1.0 / indexPerRaw;
  const double c0 = constants.c0, c1 = constants.c1, c2 = constants.c2;
  for (int32_t k = 0; k < count; ++k) {
    const double raw = perIndex * (static_cast<double>(first + k) + shift);
    out[k] = c0 + raw * (c1 + raw * c2);
  }
}

}  // namespace

std::unique_ptr<CCalibratorImp> CEsquireCalibImp::Clone() const
{
  return std::make_unique<CEsquireCalibImp>(*this);
}

int CEsquireCalibImp::AdaptToReference(const CCalibrator& self, const CCalibrator& reference, int)
{
  CEsquireCalibrationConstants adopted;
  if (!AdoptReference(self, reference, adopted)) return 111;
  // The shift and scale describe this calibrator's own index axis, so they are kept while the
  // polynomial and HPC data come from the reference.
  adopted.m_indexShift = m_cc.m_indexShift;
  adopted.m_indexPerRaw = m_cc.m_indexPerRaw;
  SetCalibConstants(adopted);
  return kOk;
}

double CEsquireCalibImp::RawToMass(double raw)
{
  if (!m_calibrated) {
    SetCalibrationError(kNotCalibrated);
    return 0.0;
  }
  if (m_cc.c1 == 0.0) {
    SetCalibrationError(kUndefined);
    return -1.0;
  }
  return MassToPreciseMass(MassOfRaw(raw));
}

double CEsquireCalibImp::MassToRaw(double mass)
{
  if (!m_calibrated) {
    SetCalibrationError(kNotCalibrated);
    return 0.0;
  }
  const double target = PreciseMassToMass(mass);
  const double c1 = m_cc.c1;
  const double c2 = m_cc.c2;
  // Without a square term the quadratic branch would divide by zero: it is taken as linear.
  if (c1 * 1e-6 > std::fabs(c2) || c2 == 0.0) {
    if (std::fabs(c1) < 1e-8) {
      SetCalibrationError(kUndefined);
      return 0.0;
    }
    return (target - m_cc.c0) / c1;
  }
  // c2 x^2 + c1 x + a = 0, the root chosen without cancellation; a negative discriminant
  // counts as 0.
  const double a = m_cc.c0 - target;
  const double d = c1 * c1 - 4.0 * c2 * a;
  const double root = d < 0.0 ? 0.0 : std::sqrt(d);
  // q / c2 and a / q are the two roots. For c0 = 0, c1 = 2, c2 = 0.5 and mass 6, a is -6, d is 16
  // and q is -3; the first root is -6, so a / q = 2 is returned.
  const double q = c1 > 0.0 ? -0.5 * (c1 + root) : -0.5 * (c1 - root);
  const double x = q / c2;
  return x < 0.0 ? a / q : x;
}

int CEsquireCalibImp::RawToMass(const std::vector<double>& raws, std::vector<double>& masses)
{
  if (!m_calibrated) {
    SetCalibrationError(kNotCalibrated);
    return kNotCalibrated;
  }
  if (m_cc.c1 == 0.0) {
    SetCalibrationError(kUndefined);
    return kUndefined;
  }
  masses.resize(raws.size());
  for (size_t j = 0; j < raws.size(); ++j) masses[j] = MassOfRaw(raws[j]);
  MassToPreciseMass(masses);
  return kOk;
}

bool CEsquireCalibImp::IndexRangeToMass(int32_t first, size_t count, std::vector<double>& masses)
{
  // Refuses, before touching masses, what RawToMass would refuse, so that the caller's general
  // path records the error; the count limit keeps the loop counter in 32 bits.
  if (!m_calibrated || m_cc.c1 == 0.0 || count > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return false;
  masses.resize(count);
  massesOfIndices(first, static_cast<int32_t>(count), m_indexOffset + m_cc.m_indexShift, m_cc.m_indexPerRaw, m_cc,
                  masses.data());
  MassToPreciseMass(masses);
  return true;
}

int CEsquireCalibImp::MassToRaw(const std::vector<double>& masses, std::vector<double>& raws)
{
  if (!m_calibrated) {
    SetCalibrationError(kNotCalibrated);
    return kNotCalibrated;
  }
  const double c0 = m_cc.c0;
  const double c1 = m_cc.c1;
  const double c2 = m_cc.c2;
  if (c2 == 0.0 && c1 == 0.0) {
    SetCalibrationError(kUndefined);
    return kUndefined;
  }
  // From here raws holds the masses with the HPC correction undone, and they are converted in
  // place.
  PreciseMassToMass(masses, raws);
  if (c2 == 0.0) {
    for (double& value : raws) value = (value - c0) / c1;
    return kOk;
  }
  const double s = c1 < 0.0 ? -1.0 : 1.0;
  // The part of the discriminant that does not depend on the mass; u below then equals c1 * c1 - 4
  // * c2 * (c0 - t), as in the scalar form.
  const double o = c1 * c1 - 4.0 * c0 * c2;
  const double fourC2 = 4.0 * c2;
  for (double& value : raws) {
    const double t = value;
    const double u = fourC2 * t + o;
    const double v = u < 0.0 ? 0.0 : std::sqrt(u);
    const double w = -0.5 * (s * v + c1);
    const double x = w / c2;
    value = x < 0.0 ? (c0 - t) / w : x;
  }
  return kOk;
}

double CEsquireCalibImp::RawToDIndex(double raw)
{
  if (m_calibError == kNotCalibrated) return 0.0;
  // Undoes DIndexToRaw: with scale 2, shift 3 and offset 1, raw 5 gives 10 - 3 - 1 = 6, and (1 + 3
  // + 6) / 2 = 5 leads back.
  return raw * m_cc.m_indexPerRaw - m_cc.m_indexShift - m_indexOffset;
}

double CEsquireCalibImp::DIndexToRaw(double index)
{
  if (m_calibError == kNotCalibrated) return 0.0;
  return (m_indexOffset + m_cc.m_indexShift + index) / m_cc.m_indexPerRaw;
}

int32_t CEsquireCalibImp::RawToIndex(double raw)
{
  if (m_calibError == kNotCalibrated) return 0;
  return TruncatedIndex(RawToDIndex(raw) + 0.5);
}

int CEsquireCalibImp::IndexToRaw(const std::vector<int32_t>& indices, std::vector<double>& raws)
{
  rawsOfIndices(indices, raws, m_indexOffset + m_cc.m_indexShift, m_cc.m_indexPerRaw);
  return kOk;
}

int CEsquireCalibImp::DIndexToRaw(const std::vector<double>& indices, std::vector<double>& raws)
{
  rawsOfIndices(indices, raws, m_indexOffset + m_cc.m_indexShift, m_cc.m_indexPerRaw);
  return kOk;
}

int CEsquireCalibImp::RawToDIndex(const std::vector<double>& raws, std::vector<double>& indices)
{
  indices.resize(raws.size());
  const double k = m_cc.m_indexPerRaw;
  const double shift = m_cc.m_indexShift + m_indexOffset;
  for (size_t j = 0; j < raws.size(); ++j) indices[j] = raws[j] * k - shift;
  return kOk;
}

int CEsquireCalibImp::RawToIndex(const std::vector<double>& raws, std::vector<int32_t>& indices)
{
  indices.resize(raws.size());
  const double k = m_cc.m_indexPerRaw;
  const double s = m_cc.m_indexShift;
  for (size_t j = 0; j < raws.size(); ++j) {
    // Widened to 64 bits because subtracting the offset can leave the 32-bit range; the second
    // TruncatedIndex narrows the result again.
    const int64_t index = int64_t(TruncatedIndex(raws[j] * k + 0.5 - s)) - m_indexOffset;
    indices[j] = TruncatedIndex(static_cast<double>(index));
  }
  return kOk;
}

// Moves the shift by whole indices so that index 0, with m_indexOffset at 0, lies at or just below
// raw. With k = 2, s = 0.25 and raw 5.3, trunc(10.35) makes s 10.25, so index 0 falls on 5.125 and
// index 1 on 5.625.
void CEsquireCalibImp::SetIndexOffset(double raw, double)
{
  const double k = m_cc.m_indexPerRaw;
  // Without an index scale there is nothing to align to.
  if (k == 0.0) return;
  double s = m_cc.m_indexShift;
  s += std::trunc(raw * k - s);
  if ((s + 1.0) / k < raw) s += 1.0;
  // trunc rounds towards 0, so a backward move can stop short: k = 1, s = 5.5 and raw 4.2 give
  // 4.5, which this step lowers to 3.5.
  if (s / k > raw) s -= 1.0;
  m_cc.m_indexShift = s;
}

void CEsquireCalibImp::SetMainCalibConstants(double c0, double c1, double c2, int mode)
{
  if (mode < 0 || mode > 2) {
    m_calibError = kBadMode;
    return;
  }
  m_cc.m_calibMode = mode;
  m_cc.c0 = c0;
  m_cc.c1 = c1;
  m_cc.c2 = c2;
  // Recheck leaves code 100 alone, so setting the main constants does not by itself make an
  // uncalibrated object calibrated.
  Recheck();
}

void CEsquireCalibImp::GetMainCalibConstants(double& c0, double& c1, double& c2, int& mode) const
{
  c0 = m_cc.c0;
  c1 = m_cc.c1;
  c2 = m_cc.c2;
  mode = m_cc.m_calibMode;
}

}  // namespace ZDAL::NTB
