/*
 * Converts between raw values and masses through two polynomials: a mass function that corrects
 * the mass, and a root function that turns the square root of the corrected mass into a shifted
 * raw value. SetCalibConstants has to succeed first, since it prepares the functions, search
 * bounds and tolerance that the conversions share. MassToRaw evaluates the two functions in that
 * order; RawToMass undoes them in reverse by bounded searches, the second only when
 * m_lift2Parameter is set. The time correction m_currentTLftCor is added last on the way to raw
 * and subtracted first on the way back.
 */
#include "ntb/lift2_calib_imp.h"

#include <algorithm>
#include <cmath>

namespace ZDAL::NTB {

namespace {

const int kOk = 1;
const int kNotCalibrated = 100;
const double kRangeLimit = 1e10;
const double kStepBase = 10.0;
const double kToleranceStep = 10.0;

}  // namespace

std::unique_ptr<CCalibratorImp> CLift2CalibImp::Clone() const
{
  return std::make_unique<CLift2CalibImp>(*this);
}

void CLift2CalibImp::SetCalibConstants(const CCalibrationConstants& constants)
{
  // When the constants are refused, the functions, bounds and tolerance of the previous call stay
  // as they were.
  if (!InstallCommon(constants)) return;
  const CCalibPolynomial& root = m_cc.m_derivedPolynomial;
  const CCalibPolynomial& correction = m_cc.m_derivedSecondPolynomial;
  int32_t status = 0;
  m_rootFunction.Rebuild(6, {root.m_rangeLow, root.m_rangeHigh}, root.m_coefficients, status);
  m_massFunction.Rebuild(6, {correction.m_rangeLow, correction.m_rangeHigh}, correction.m_coefficients, status);
  m_searchLow = root.m_rangeLow;
  m_searchHigh = root.m_rangeHigh;
  // The order matters: the window search inverts the rebuilt root function starting from its
  // range, and the tolerance then samples the squares of the final bounds.
  if (!m_cc.m_noIndexWindow) SearchWithinIndexWindow();
  m_massTolerance = MassTolerance();
  RecheckWorking();
  m_calibrated = m_calibError == kOk;
}

// The search runs on the axis of the root function's argument, the square root of the mass:
// the index window's shifted raw values (one raw unit wider on each side) are taken back
// through the root function onto that axis. A window end the function does not reach keeps
// the end of the (grown) range.
void CLift2CalibImp::SearchWithinIndexWindow()
{
  const double shift = m_cc.m_currentTLftCor;
  const double first = m_tofCalibrator.IndexToRaw(m_cc.m_lowIndex) - shift - 1.0;
  const double last = m_tofCalibrator.IndexToRaw(m_cc.m_highIndex) - shift + 1.0;
  ExtendSearchRange(m_rootFunction, std::vector<double>{first, last}, kRangeLimit, kStepBase);
  double bounds[2] = {m_searchLow, m_searchHigh};
  const double raws[2] = {first, last};
  for (int i = 0; i < 2; ++i) {
    int32_t converged = 0;
    double residual = 0.0;
    const double u = m_rootFunction.InverseAtMidpoint(raws[i], m_searchLow, m_searchHigh, converged, residual);
    if (converged != 0) bounds[i] = u;
  }
  // A root function that falls with its argument maps the first index to the larger root, so the
  // ends are put in order again.
  m_searchLow = std::min(bounds[0], bounds[1]);
  m_searchHigh = std::max(bounds[0], bounds[1]);
}

// The smallest and largest of the first stage's masses, over the points whose root was found:
// those outside an index window hold 0 and would stretch the correction's search to where
// none of its own results lie. False when no root was found.
bool CLift2CalibImp::FoundRange(const std::vector<double>& masses, const std::vector<int32_t>& found, double& low,
                                double& high)
{
  bool any = false;
  for (size_t i = 0; i < masses.size(); ++i) {
    if (found[i] == 0) continue;
    low = any ? std::min(low, masses[i]) : masses[i];
    high = any ? std::max(high, masses[i]) : masses[i];
    any = true;
  }
  return any;
}

double CLift2CalibImp::MassTolerance() const
{
  // Bounds of 10 and 30 sample the masses 100, 110 and so on to 900; a largest deviation of 0.5
  // there gives a tolerance of 2.
  const double from = m_searchLow * m_searchLow;
  const double to = m_searchHigh * m_searchHigh + kToleranceStep;
  // Written as a negation so that NaN bounds also end here with a tolerance of 0.
  if (!(to > from)) return 0.0;
  double step = kToleranceStep;
  // A span of 5e6 would need 5e5 steps of 10, so the step becomes 50.
  if ((to - from) / step > kMaxToleranceSamples) step = (to - from) / kMaxToleranceSamples;
  double largest = 0.0;
  for (int64_t k = 0;; ++k) {
    const double m = from + double(k) * step;
    // The count ends the loop even if rounding keeps m just below the upper end.
    if (!(m < to) || k > int64_t(kMaxToleranceSamples)) break;
    const double deviation = std::fabs(m_massFunction.Evaluate(m) - m);
    if (deviation > largest) largest = deviation;
  }
  return 4.0 * largest;
}

double CLift2CalibImp::MassToRaw(double mass)
{
  if (!m_calibrated) {
    SetCalibrationError(kNotCalibrated);
    return 0.0;
  }
  // The steps mirror RawToMass backwards: precise mass to mass, correction, square root, root
  // function, shift. The absolute value keeps the square root defined when the correction yields a
  // negative mass.
  const double corrected = m_massFunction.Evaluate(PreciseMassToMass(mass));
  return m_rootFunction.Evaluate(std::sqrt(std::fabs(corrected))) + m_cc.m_currentTLftCor;
}

int CLift2CalibImp::MassToRaw(const std::vector<double>& masses, std::vector<double>& raws)
{
  if (!m_calibrated) {
    SetCalibrationError(kNotCalibrated);
    return kNotCalibrated;
  }
  raws.resize(masses.size());
  for (size_t i = 0; i < masses.size(); ++i) raws[i] = MassToRaw(masses[i]);
  return GetCalibrationError();
}

double CLift2CalibImp::RawToMass(double raw)
{
  if (!m_calibrated) {
    SetCalibrationError(kNotCalibrated);
    return 0.0;
  }
  const double shifted = raw - m_cc.m_currentTLftCor;
  if (m_cc.m_noIndexWindow) ExtendSearchRange(m_rootFunction, shifted, kRangeLimit, kStepBase);
  int32_t converged = 0;
  double residual = 0.0;
  const double u = m_rootFunction.InverseAtMidpoint(shifted, m_searchLow, m_searchHigh, converged, residual);
  // The root function's argument is the square root of the mass, hence the squaring.
  double mass = converged != 0 ? u * u : 0.0;
  if (m_cc.m_lift2Parameter != 0) {
    // The corrected mass is looked for only near the first result: 1000 with a tolerance of 2 is
    // searched from 998 to 1002. If that fails, the first result stands.
    const double v = m_massFunction.InverseAt(mass, mass, mass - m_massTolerance, mass + m_massTolerance, converged,
                                              residual);
    if (converged != 0) mass = v;
  }
  return MassToPreciseMass(mass);
}

int CLift2CalibImp::RawToMass(const std::vector<double>& raws, std::vector<double>& masses)
{
  if (!m_calibrated) {
    SetCalibrationError(kNotCalibrated);
    masses.assign(raws.size(), 0.0);
    return GetCalibrationError();
  }
  if (raws.empty()) {
    masses.clear();
    return GetCalibrationError();
  }
  std::vector<double> work(raws.size());
  const double shift = m_cc.m_currentTLftCor;
  for (size_t i = 0; i < raws.size(); ++i) work[i] = raws[i] - shift;
  if (m_cc.m_noIndexWindow) ExtendSearchRange(m_rootFunction, work, kRangeLimit, kStepBase);
  std::vector<double> roots;
  std::vector<int32_t> found;
  std::vector<double> residuals;
  m_rootFunction.InverseVectorMidpoint(work, roots, m_searchLow, m_searchHigh, found, residuals);
  // From here on work holds first-stage masses instead of shifted raw values, with 0 marking a
  // point without a root.
  for (size_t i = 0; i < work.size(); ++i) work[i] = found[i] != 0 ? roots[i] * roots[i] : 0.0;
  double low = 0.0;
  double high = 0.0;
  if (m_cc.m_lift2Parameter != 0 && FoundRange(work, found, low, high)) {
    std::vector<int32_t> corrected;
    // One interval serves the whole list: found masses from 500 to 2000 with a tolerance of 3 are
    // searched from 497 to 2003. The call reuses roots for its output, which is possible because
    // the squares are already in work.
    m_massFunction.InverseVectorMidpoint(work, roots, low - m_massTolerance, high + m_massTolerance, corrected,
                                         residuals);
    for (size_t i = 0; i < work.size(); ++i) {
      // Both searches must have succeeded; otherwise the point keeps its first-stage mass, or 0.
      if (found[i] != 0 && corrected[i] != 0) work[i] = roots[i];
    }
  }
  MassToPreciseMass(work, masses);
  return GetCalibrationError();
}

}  // namespace ZDAL::NTB
