/*
 * Gives calibrator implementations their shared behaviour, built on the point conversions between
 * index, raw value and mass. The vector forms loop over those point conversions and return the
 * error code afterwards, and the error figures compare the computed masses with reference masses.
 * SetCalibConstants derives the error code from the constants and the HPC record. SetHPCData
 * builds the correction function that PreciseMassToMass evaluates and MassToPreciseMass inverts,
 * so it has to run before either can correct a mass. Optional features are declined with a code or
 * false.
 */
#include "ntb/calibrator_imp.h"

#include <algorithm>
#include <cmath>

#include "ntb/calibrator.h"

namespace ZDAL::NTB {

namespace {

const int kOk = 1;
const int kNotSupported = 105;

// A computed 1000.01 against a reference of 1000.0 gives 10 ppm. A reference of zero or less gives
// 0 instead of a division by zero.
double ppmError(double computed, double reference)
{
  return reference > 0.0 ? (computed - reference) / reference * 1e6 : 0.0;
}

}  // namespace

// The correction function is cloned, so each object owns its own. The search width is not taken
// over but starts at 1.0.
CCalibratorImp::CCalibratorImp(const CCalibratorImp& other)
    : m_hpcData(other.m_hpcData),
      m_calibError(other.m_calibError),
      m_calibrated(other.m_calibrated),
      m_indexOffset(other.m_indexOffset),
      m_hpcFunction(other.m_hpcFunction ? std::make_unique<CFunction>(*other.m_hpcFunction) : nullptr),
      m_hpcSearchWidth(1.0)
{
}

CCalibratorImp& CCalibratorImp::operator=(const CCalibratorImp& other)
{
  if (this == &other) return *this;
  m_hpcData = other.m_hpcData;
  m_calibError = other.m_calibError;
  m_calibrated = other.m_calibrated;
  m_indexOffset = other.m_indexOffset;
  // The target gets its own clone, or none if the source has none. Its search width stays as it
  // was.
  m_hpcFunction = other.m_hpcFunction ? std::make_unique<CFunction>(*other.m_hpcFunction) : nullptr;
  return *this;
}

int CCalibratorImp::AdaptToReference(const CCalibrator& self, const CCalibrator& reference, int)
{
  // No adaptation happens in either case: 111 reports different IDs, 112 equal IDs without support
  // for adapting.
  return self.GetID() != reference.GetID() ? 111 : 112;
}

// The constants are only handed back in `adopted`, for the caller to install, while the HPC data
// takes effect here at once. `adopted` must be of the constants class that belongs to the shared
// ID, or it stays unchanged although the result is true.
bool CCalibratorImp::AdoptReference(const CCalibrator& self, const CCalibrator& reference,
                                    CCalibrationConstants& adopted)
{
  if (self.GetID() != reference.GetID()) return false;
  reference.GetCalibConstants(adopted);
  const std::unique_ptr<CHPCData> hpc = reference.GetHPCData();
  if (hpc) SetHPCData(*hpc);
  return true;
}

int CCalibratorImp::IndexToRaw(const std::vector<int32_t>& indices, std::vector<double>& raws)
{
  raws.resize(indices.size());
  for (size_t i = 0; i < indices.size(); ++i) raws[i] = IndexToRaw(indices[i]);
  // The error is read after the loop, so a failing point does not stop the others, and an error
  // recorded before the call is reported too.
  return GetCalibrationError();
}

int CCalibratorImp::RawToIndex(const std::vector<double>& raws, std::vector<int32_t>& indices)
{
  indices.resize(raws.size());
  for (size_t i = 0; i < raws.size(); ++i) indices[i] = RawToIndex(raws[i]);
  return GetCalibrationError();
}

int CCalibratorImp::DIndexToRaw(const std::vector<double>& indices, std::vector<double>& raws)
{
  raws.resize(indices.size());
  for (size_t i = 0; i < indices.size(); ++i) raws[i] = DIndexToRaw(indices[i]);
  return GetCalibrationError();
}

int CCalibratorImp::RawToDIndex(const std::vector<double>& raws, std::vector<double>& indices)
{
  indices.resize(raws.size());
  for (size_t i = 0; i < raws.size(); ++i) indices[i] = RawToDIndex(raws[i]);
  return GetCalibrationError();
}

bool CCalibratorImp::IndexRangeToMass(int32_t, size_t, std::vector<double>&)
{
  // False tells CCalibrator::IndexToMass to list the indices itself; `masses` is left untouched.
  return false;
}

int CCalibratorImp::RawToMass(const std::vector<double>& raws, std::vector<double>& masses)
{
  masses.resize(raws.size());
  for (size_t i = 0; i < raws.size(); ++i) masses[i] = RawToMass(raws[i]);
  return GetCalibrationError();
}

int CCalibratorImp::MassToRaw(const std::vector<double>& masses, std::vector<double>& raws)
{
  raws.resize(masses.size());
  for (size_t i = 0; i < masses.size(); ++i) raws[i] = MassToRaw(masses[i]);
  return GetCalibrationError();
}

int CCalibratorImp::AppMassToMass(std::vector<double>&)
{
  return kOk;
}

int CCalibratorImp::AppMassToMass(const std::vector<double>& in, std::vector<double>& out)
{
  // The copy goes through the in-place overload, so both forms follow one rule.
  out = in;
  return AppMassToMass(out);
}

double CCalibratorImp::AppMassToMass(double mass)
{
  return mass;
}

int CCalibratorImp::MassToAppMass(std::vector<double>&)
{
  return kOk;
}

int CCalibratorImp::MassToAppMass(const std::vector<double>& in, std::vector<double>& out)
{
  out = in;
  return MassToAppMass(out);
}

double CCalibratorImp::MassToAppMass(double mass)
{
  return mass;
}

int CCalibratorImp::Set_DeCALConstant(double)
{
  return kNotSupported;
}

int CCalibratorImp::Get_DeCALConstant(double&)
{
  // The reference is not written, so a caller must look at the code before using the value.
  return kNotSupported;
}

int CCalibratorImp::GetDeCALConstantRange(double&, double&)
{
  return kNotSupported;
}

int CCalibratorImp::Set_DistCALConstant(double)
{
  return kNotSupported;
}

int CCalibratorImp::Get_DistCALConstant(double&)
{
  return kNotSupported;
}

int CCalibratorImp::GetDistCALConstantRange(double&, double&)
{
  return kNotSupported;
}

void CCalibratorImp::SetCalibConstants(const CCalibrationConstants& constants)
{
  // The new check replaces an earlier error. The HPC record is examined only if the constants
  // pass, so a problem in the constants is the one reported.
  m_calibError = constants.Check();
  if (m_calibError == kOk) m_calibError = m_hpcData.Check();
}

int CCalibratorImp::Calibrate(CCalibrator&, int32_t, int32_t, int32_t)
{
  return kOk;
}

bool CCalibratorImp::CheckIndexRange(int32_t& first, int32_t& last, const CCalibrator& self)
{
  // The conversion can change error state, so it runs on a copy and `self` stays as it is.
  CCalibrator copy(self);
  if (copy.GetCalibrationError() != kOk) return false;
  std::vector<double> masses;
  if (copy.IndexToMass(first, last, masses) != kOk || copy.GetCalibrationError() != kOk) return false;
  for (size_t i = 1; i < masses.size(); ++i) {
    // Masses must rise strictly: 500.0, 500.2, 500.2 fails at the third value. A single index
    // passes, having no neighbour to compare.
    if (masses[i] <= masses[i - 1]) return false;
  }
  return true;
}

void CCalibratorImp::SetHPCData(const CHPCData& data)
{
  m_hpcData = data;
  if (m_hpcData.vCoeff.empty()) return;
  // The correction function is x plus the record's polynomial: the linear coefficient is
  // raised by 1 in the copy that builds it, so the record keeps its own value exactly.
  if (m_hpcData.vCoeff.size() == 1) m_hpcData.vCoeff.push_back(0.0);
  std::vector<double> coefficients = m_hpcData.vCoeff;
  // Index 1 exists because a single coefficient was padded with 0.0 above. A record of {0.002,
  // 0.00001} builds the function from {0.002, 1.00001}, which turns 1000 into 1000.012.
  coefficients[1] += 1.0;
  const std::vector<double> range = {m_hpcData.minMass, m_hpcData.maxMass};
  auto function = std::make_unique<CFunction>();
  int32_t status = 0;
  function->Build(9, range, coefficients, status);
  m_hpcFunction = std::move(function);
}

void CCalibratorImp::SetHPCUse(bool use)
{
  m_hpcData.SetUse(use);
  // An error that is already recorded is kept; the HPC check can only add one.
  if (m_calibError == kOk) m_calibError = m_hpcData.Check();
}

double CCalibratorImp::PreciseMassToMass(double mass) const
{
  return HPCActive() ? m_hpcFunction->Evaluate(mass) : mass;
}

int CCalibratorImp::PreciseMassToMass(std::vector<double>& masses) const
{
  if (!HPCActive()) return kOk;
  for (double& mass : masses) mass = m_hpcFunction->Evaluate(mass);
  return kOk;
}

int CCalibratorImp::PreciseMassToMass(const std::vector<double>& in, std::vector<double>& out) const
{
  out = in;
  return PreciseMassToMass(out);
}

double CCalibratorImp::MassToPreciseMass(double mass) const
{
  if (!HPCActive()) return mass;
  int32_t converged = 0;
  double residual = 0.0;
  // The x whose corrected value is `mass` is searched near `mass` itself, within the search width
  // on both sides. With a width of 1.0, 1000.012 is searched from 999.012 to 1001.012. Without
  // convergence the mass is returned unchanged.
  const double x = m_hpcFunction->InverseAt(mass, mass, mass - m_hpcSearchWidth, mass + m_hpcSearchWidth, converged,
                                            residual);
  return converged != 0 ? x : mass;
}

int CCalibratorImp::MassToPreciseMass(std::vector<double>& masses) const
{
  if (!HPCActive()) return kOk;
  for (double& mass : masses) mass = MassToPreciseMass(mass);
  return kOk;
}

int CCalibratorImp::MassToPreciseMass(const std::vector<double>& in, std::vector<double>& out) const
{
  out = in;
  return MassToPreciseMass(out);
}

double CCalibratorImp::CalcErrorInPPM(double raw, double mass)
{
  return ppmError(RawToMass(raw), mass);
}

double CCalibratorImp::CalcErrorInPPM(int32_t index, double mass)
{
  return ppmError(RawToMass(IndexToRaw(index)), mass);
}

void CCalibratorImp::CalcErrorInPPM(const std::vector<double>& raws, const std::vector<double>& masses,
                                    std::vector<double>& errors)
{
  errors.clear();
  const size_t n = std::min(raws.size(), masses.size());
  for (size_t j = 0; j < n; ++j) {
    const double error = ppmError(RawToMass(raws[j]), masses[j]);
    // The flag is tested after the conversion and before the error is stored. The errors gathered
    // so far remain, so the output can be shorter than both inputs.
    if (!m_calibrated) return;
    errors.push_back(error);
  }
}

void CCalibratorImp::CalcErrorInPPM(const std::vector<int32_t>& indices, const std::vector<double>& masses,
                                    std::vector<double>& errors)
{
  errors.clear();
  const size_t n = std::min(indices.size(), masses.size());
  for (size_t j = 0; j < n; ++j) {
    const double error = ppmError(RawToMass(IndexToRaw(indices[j])), masses[j]);
    if (!m_calibrated) return;
    errors.push_back(error);
  }
}

// The deviation is the root of the squared sum over n - 1, so fewer than two points give 0. For
// references 1000 and 2000 and computed masses 1000.01 and 2000.04, the relative terms are -10 and
// -20 ppm, their squares sum to 500, and the result is about 22.4 ppm.
double CCalibratorImp::RootMeanSquare(const std::vector<double>& raws, const std::vector<double>& masses,
                                      bool relative)
{
  std::vector<double> computed;
  if (RawToMass(raws, computed) != kOk) return 0.0;
  const size_t n = std::min({raws.size(), masses.size(), computed.size()});
  if (n < 2) return 0.0;
  double sum = 0.0;
  for (size_t j = 0; j < n; ++j) {
    const double r = masses[j];
    double term = r - computed[j];
    // A reference of zero or less adds nothing to the sum but still counts in n.
    if (relative) term = r > 0.0 ? term / r * 1e6 : 0.0;
    sum += term * term;
  }
  return std::sqrt(sum / double(n - 1));
}

double CCalibratorImp::CalcErrorInPPM(const std::vector<double>& raws, const std::vector<double>& masses)
{
  return RootMeanSquare(raws, masses, true);
}

double CCalibratorImp::CalcErrorInDalton(const std::vector<double>& raws, const std::vector<double>& masses)
{
  return RootMeanSquare(raws, masses, false);
}

}  // namespace ZDAL::NTB
