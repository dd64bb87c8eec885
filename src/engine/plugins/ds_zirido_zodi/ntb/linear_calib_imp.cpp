/*
 * Converts between indices, raw values and masses for a straight-line calibration. An index and
 * its raw value differ by m_indexOffset, and the line c0 + c1 * raw leads from raw to mass, with
 * the precise-mass correction applied on the mass side of it. The mass conversions first require
 * m_calibrated and then a usable c1, and report a refusal through the calibration error, while the
 * index conversions depend on neither.
 */
#include "ntb/linear_calib_imp.h"

#include <cmath>

#include "ntb/calibrator.h"
#include "ntb/index_rounding.h"

namespace ZDAL::NTB {

namespace {

const int kOk = 1;
const int kNotCalibrated = 100;
const int kUndefined = 103;

// The output is resized to the input's length, so earlier contents are replaced and an empty input
// empties it.
template <typename Index>
void rawsOfIndices(const std::vector<Index>& indices, std::vector<double>& raws, double offset)
{
  raws.resize(indices.size());
  for (size_t j = 0; j < indices.size(); ++j) raws[j] = indices[j] + offset;
}

}  // namespace

std::unique_ptr<CCalibratorImp> CLinearCalibImp::Clone() const
{
  return std::make_unique<CLinearCalibImp>(*this);
}

int CLinearCalibImp::AdaptToReference(const CCalibrator& self, const CCalibrator& reference, int)
{
  CLinearCalibrationConstants adopted;
  if (!AdoptReference(self, reference, adopted)) return 111;
  SetCalibConstants(adopted);
  return kOk;
}

int CLinearCalibImp::IndexToRaw(const std::vector<int32_t>& indices, std::vector<double>& raws)
{
  rawsOfIndices(indices, raws, m_indexOffset);
  return kOk;
}

int CLinearCalibImp::DIndexToRaw(const std::vector<double>& indices, std::vector<double>& raws)
{
  rawsOfIndices(indices, raws, m_indexOffset);
  return kOk;
}

int32_t CLinearCalibImp::RawToIndex(double raw)
{
  // Adding 0.5 before truncating rounds to the nearest index: with an offset of 0, raw 7.6 becomes
  // 8.1 and then 8.
  return TruncatedIndex(RawToDIndex(raw) + 0.5);
}

double CLinearCalibImp::MassToRaw(double mass)
{
  if (!m_calibrated) {
    SetCalibrationError(kNotCalibrated);
    return 0.0;
  }
  if (m_cc.c1 <= 0.0) {
    SetCalibrationError(kUndefined);
    return 0.0;
  }
  // Undoes RawToMass in reverse order, correction first and line second: with c0 = 10 and c1 = 2,
  // a corrected mass of 30 gives raw 10.
  return (PreciseMassToMass(mass) - m_cc.c0) / m_cc.c1;
}

double CLinearCalibImp::RawToMass(double raw)
{
  if (!m_calibrated) {
    SetCalibrationError(kNotCalibrated);
    return 0.0;
  }
  if (m_cc.c1 == 0.0) {
    SetCalibrationError(kUndefined);
    return 0.0;
  }
  return MassToPreciseMass(m_cc.c1 * raw + m_cc.c0);
}

int CLinearCalibImp::RawToMass(const std::vector<double>& raws, std::vector<double>& masses)
{
  if (!m_calibrated) {
    SetCalibrationError(kNotCalibrated);
    return kNotCalibrated;
  }
  if (m_cc.c1 == 0.0) {
    SetCalibrationError(kUndefined);
    return kNotCalibrated;
  }
  // Reached only after both checks, so a refused call leaves `masses` as it was.
  masses.resize(raws.size());
  for (size_t j = 0; j < raws.size(); ++j) masses[j] = raws[j] * m_cc.c1 + m_cc.c0;
  MassToPreciseMass(masses);
  return kOk;
}

void CLinearCalibImp::SetIndexOffset(double raw, double)
{
  const int32_t whole = TruncatedIndex(raw);
  m_cc.c0 = whole < 0 ? 0.0 : whole;
}

void CLinearCalibImp::SetMainCalibConstants(double c0, double c1, double, int mode)
{
  m_cc.c0 = c0;
  m_cc.c1 = c1;
  m_cc.m_calibMode = mode;
  // Has to follow the assignments, so that the check sees the new constants.
  Recheck();
}

void CLinearCalibImp::GetMainCalibConstants(double& c0, double& c1, double& c2, int& mode) const
{
  c0 = m_cc.c0;
  c1 = m_cc.c1;
  c2 = 0.0;
  mode = m_cc.m_calibMode;
}

}  // namespace ZDAL::NTB
