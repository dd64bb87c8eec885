/*
 * Evaluates a polynomial to turn raw values into masses and searches its inverse for the way back.
 * SetCalibConstants comes first: it builds the function and the search interval, which is kept on
 * the axis of raw values minus the time correction. Both directions therefore shift at the raw
 * end, and both pass masses through the precise mass conversion.
 */
#include "ntb/lift_calib_imp.h"

namespace ZDAL::NTB {

namespace {

const int kNotCalibrated = 100;
const double kRangeLimit = 1e20;
const double kStepBase = 1000.0;

}  // namespace

std::unique_ptr<CCalibratorImp> CLIFTCalibImp::Clone() const
{
  return std::make_unique<CLIFTCalibImp>(*this);
}

void CLIFTCalibImp::SetCalibConstants(const CCalibrationConstants& constants)
{
  if (!InstallCommon(constants)) return;
  int32_t status = 0;
  // A polynomial in the square root: prefactor exponent 0/1, base exponent 1/2.
  m_liftFunction.RebuildWithParameters(6, {m_cc.m_lftBLo, m_cc.m_lftBHi}, m_cc.m_coefficients, {0, 1, 1, 2}, status);
  // The interval is one raw unit wider on each side so that the window's ends lie inside it: raw
  // ends 5000 and 9000 with a shift of 100 give 4899 to 8901.
  const double shift = m_cc.m_currentTLftCor;
  m_searchLow = m_tofCalibrator.IndexToRaw(m_cc.m_lowIndex) - shift - 1.0;
  m_searchHigh = m_tofCalibrator.IndexToRaw(m_cc.m_highIndex) - shift + 1.0;
  RecheckWorking();
  m_calibrated = true;
}

double CLIFTCalibImp::RawToMass(double raw)
{
  if (!m_calibrated) {
    SetCalibrationError(kNotCalibrated);
    return 0.0;
  }
  return MassToPreciseMass(m_liftFunction.Evaluate(raw - m_cc.m_currentTLftCor));
}

double CLIFTCalibImp::MassToRaw(double mass)
{
  if (!m_calibrated) {
    SetCalibrationError(kNotCalibrated);
    return 0.0;
  }
  // The function yields plain masses, so a precise mass has to be converted before it can serve as
  // the target.
  const double target = PreciseMassToMass(mass);
  if (m_cc.m_noIndexWindow) ExtendSearchRange(m_liftFunction, target, kRangeLimit, kStepBase);
  int32_t converged = 0;
  double residual = 0.0;
  const double u = m_liftFunction.InverseAtMidpoint(target, m_searchLow, m_searchHigh, converged, residual);
  // The shift is added only to a root that was found, so that a failure gives exactly 0 and not
  // the shift.
  return converged != 0 ? u + m_cc.m_currentTLftCor : 0.0;
}

int CLIFTCalibImp::MassToRaw(const std::vector<double>& masses, std::vector<double>& raws)
{
  if (!m_calibrated) {
    SetCalibrationError(kNotCalibrated);
    return kNotCalibrated;
  }
  std::vector<double> targets;
  PreciseMassToMass(masses, targets);
  // The range is grown once for the whole list, before the single search that all targets share.
  if (m_cc.m_noIndexWindow) ExtendSearchRange(m_liftFunction, targets, kRangeLimit, kStepBase);
  std::vector<int32_t> converged;
  std::vector<double> residuals;
  m_liftFunction.InverseVectorMidpoint(targets, raws, m_searchLow, m_searchHigh, converged, residuals);
  const double shift = m_cc.m_currentTLftCor;
  for (size_t i = 0; i < raws.size(); ++i) raws[i] = converged[i] != 0 ? raws[i] + shift : 0.0;
  return GetCalibrationError();
}

}  // namespace ZDAL::NTB
