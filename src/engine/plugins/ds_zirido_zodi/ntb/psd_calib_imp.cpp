/*
 * Maps the apparent masses of the embedded time-of-flight calibrator to true masses and back.
 * Installing constants also derives the valid range, the slopes at its ends and the check range,
 * and both directions read this shared state. The forward direction evaluates a polynomial in the
 * square root of the mass, and the inverse searches for the mass at which that same mapping gives
 * the target. New constants therefore have to go through SetCalibConstants, so that the ranges and
 * slopes are derived again.
 */
#include "ntb/psd_calib_imp.h"

#include <cmath>

namespace ZDAL::NTB {

namespace {

const int kOk = 1;
const int kCheckFailed = 109;
const int kMaxNewtonSteps = 100;
const double kFlatSlope = 1e-18;
const double kRangeMargin = 0.001;
const double kSlopeInset = 1e-6;
const double kTiny = 1e-12;

bool hasSignOf(double value, double reference)
{
  return (value < 0.0) == (reference < 0.0);
}

// A nearly flat slope gives a step of 0 instead of a huge or infinite one; the caller's bracket
// then has to make the progress.
double newtonStep(double residual, double slope)
{
  return std::fabs(slope) <= kFlatSlope ? 0.0 : residual / slope;
}

}  // namespace

std::unique_ptr<CCalibratorImp> CPSDCalibImp::Clone() const
{
  return std::make_unique<CPSDCalibImp>(*this);
}

// Apparent-to-true mapping.

double CPSDCalibImp::InsideValue(double x) const
{
  const std::vector<double>& a = m_cc.m_coefficients;
  if (x < 0.0 || a.empty()) return 0.0;
  const double r = std::sqrt(x);
  // Horner's scheme from the highest coefficient down: for {0, 0, 0.5} and x = 100, r is 10 and
  // the value runs 0.5, 5, 50.
  double value = a.back();
  for (size_t i = a.size() - 1; i-- > 0;) value = value * r + a[i];
  return value;
}

double CPSDCalibImp::AppMassToMass(double mass)
{
  return Mapped(mass);
}

double CPSDCalibImp::Mapped(double mass) const
{
  // Beyond an end of the valid range the mapping continues linearly from its value there.
  if (mass < m_validLow) return InsideValue(m_validLow) + (mass - m_validLow) * m_slopeLow;
  if (mass > m_validHigh) return InsideValue(m_validHigh) + (mass - m_validHigh) * m_slopeHigh;
  return InsideValue(mass);
}

int CPSDCalibImp::AppMassToMass(std::vector<double>& masses)
{
  for (double& mass : masses) mass = AppMassToMass(mass);
  return GetCalibrationError();
}

bool CPSDCalibImp::ValueAndSlope(double x, double& value, double& slope) const
{
  // Uses the same linear continuation as Mapped, so that the inverse search solves the function
  // that the forward direction evaluates.
  if (x < m_validLow || x > m_validHigh) {
    value = Mapped(x);
    slope = x < m_validLow ? m_slopeLow : m_slopeHigh;
    return true;
  }
  const std::vector<double>& a = m_cc.m_coefficients;
  value = 0.0;
  slope = 0.0;
  // The slope is divided by sqrt(x) below, so zero and nearly zero masses are refused.
  if (x <= 1e-32 || a.empty()) return false;
  const double r = std::sqrt(x);
  const size_t n = a.size();
  value = a[n - 1];
  double derivative = (n - 1) * a[n - 1];  // d/dr of the polynomial, by Horner's scheme
  for (size_t i = n - 1; i-- > 0;) {
    value = value * r + a[i];
    if (i >= 1) derivative = derivative * r + i * a[i];
  }
  if (n == 1) derivative = 0.0;
  // Chain rule for r = sqrt(x), where dr/dx = 1 / (2r). For {0, 0, 0.5} at x = 100 the derivative
  // by r is 10, so the slope is 10 / 20 = 0.5.
  slope = derivative / (2.0 * r);
  return true;
}

double CPSDCalibImp::SlopeAt(double x) const
{
  double value = 0.0;
  double slope = 0.0;
  ValueAndSlope(x, value, slope);
  return slope;
}

// True-to-apparent mapping.

double CPSDCalibImp::SolveAppMass(double mass, bool newtonFirst, double start)
{
  double lo = m_checkLow;
  double hi = m_checkHigh;
  // Relative to the target: for mass 1000 the search accepts a residual of 1e-7.
  const double tolerance = 1e-10 * mass;
  double slope = 0.0;
  auto residual = [&](double z, double& r) {
    double value = 0.0;
    const bool ok = ValueAndSlope(z, value, slope);
    r = value - mass;
    return ok;
  };
  if (start < lo || start > hi) start = 0.5 * (lo + hi);
  double rlo = 0.0;
  double rhi = 0.0;
  residual(lo, rlo);
  residual(hi, rhi);

  int steps = 0;
  if (newtonFirst) {
    double z = start;
    while (++steps <= kMaxNewtonSteps) {
      double r = 0.0;
      if (!residual(z, r)) break;
      if (std::fabs(r) <= tolerance) return z;
      z -= newtonStep(r, slope);
      // Once an iterate leaves the open interval, plain Newton is given up and the bracketed
      // search takes over.
      if (!(z > lo && z < hi)) break;
    }
  }
  // Equal signs at both ends do not bracket a solution, so the end with the smaller residual is
  // the answer.
  if (rlo * rhi > 0.0) return std::fabs(rlo) < std::fabs(rhi) ? lo : hi;

  // The iterate replaces the bracket end whose residual has the same sign.
  auto narrow = [&](double z, double r) {
    if (hasSignOf(r, rlo)) {
      lo = z;
      rlo = r;
    } else {
      hi = z;
      rhi = r;
    }
  };
  double z = 0.5 * (lo + hi);
  double r = 0.0;
  // `steps` is 0 only when the Newton attempt was not requested; that cold start first halves the
  // bracket once.
  if (steps == 0) {
    residual(z, r);
    narrow(z, r);
    z = 0.5 * (lo + hi);
  }
  residual(z, r);
  for (int iteration = 0; std::fabs(r) > tolerance && iteration < kMaxNewtonSteps; ++iteration) {
    double next = z - newtonStep(r, slope);
    // A step out of the bracket is replaced by bisection. A flat slope ends here too: once narrow
    // has made z a bracket end, a step of 0 is not strictly inside.
    if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
    z = next;
    residual(z, r);
    if (rlo * rhi > 0.0) return std::fabs(rlo) <= std::fabs(rhi) ? lo : hi;
    narrow(z, r);
  }
  return z;
}

double CPSDCalibImp::MassToAppMass(double mass)
{
  return SolveAppMass(mass, false, 0.5 * (m_validLow + m_validHigh));
}

int CPSDCalibImp::MassToAppMass(std::vector<double>& masses)
{
  if (masses.empty()) return GetCalibrationError();
  masses[0] = MassToAppMass(masses[0]);
  for (size_t i = 1; i < masses.size(); ++i) masses[i] = SolveAppMass(masses[i], true, masses[i - 1]);
  return GetCalibrationError();
}

// Valid range and checks.

bool CPSDCalibImp::RisesOver(double b, double c) const
{
  // The ends must rise strictly, while the neighbouring whole masses below may be equal.
  if (!(Mapped(c) > Mapped(b))) return false;
  double n = std::trunc(c);
  if (n == 0.0) n = 1.0;
  const double first = std::trunc(b + 1.0);
  // For b = 100.4 and c = 105.7, first is 101, n is 105 and span is 2, so the walk compares 101
  // with 102 and 102 with 103. A negative span skips the walk.
  const double span = n - 2.0 - first;
  if (!(span <= kMaxWalkedSpan)) return false;  // too wide to walk (or not a number)
  for (int64_t k = 0; k < span; ++k) {
    const double i = first + double(k);
    if (Mapped(i) > Mapped(i + 1.0)) return false;
  }
  return true;
}

bool CPSDCalibImp::RangeTest(double b, double c, double a) const
{
  return RisesOver(b, c) && SlopeAt(a) >= 0.0 && SlopeAt(b) >= 0.0 && SlopeAt(c) >= 0.0;
}

int CPSDCalibImp::CheckCalibConstants() const
{
  const int check = m_cc.Check();
  if (check != kOk) return check;
  return RisesOver(m_checkLow, m_checkHigh) ? kOk : kCheckFailed;
}

// For a parent mass of 1000 the range starts as 800 to 1000 and moves in steps of 50, at most down
// to 600 and up to 1200. A step that fails the test is taken back. If the starting range already
// fails, it is kept unchanged.
void CPSDCalibImp::SearchValidRange(double parentMass)
{
  const double step = 0.05 * parentMass;
  double lo = 0.8 * parentMass;
  double hi = parentMass;
  bool holds = RangeTest(lo, parentMass, parentMass);
  for (int steps = 0; holds && steps < 4; ++steps) {
    lo -= step;
    holds = RangeTest(lo, parentMass, parentMass);
    if (!holds) lo += step;
  }
  for (int steps = 0; holds && steps < 4; ++steps) {
    hi += step;
    holds = RangeTest(lo, hi, parentMass);
    if (!holds) hi -= step;
  }
  m_validLow = lo;
  m_validHigh = hi;
}

void CPSDCalibImp::UpdateValidRange()
{
  auto massAt = [&](double index) { return m_tofCalibrator.RawToMass(m_tofCalibrator.DIndexToRaw(index)); };
  const double low = massAt(m_cc.m_lowIndex);
  const double high = massAt(m_cc.m_highIndex);
  m_validLow = low - kRangeMargin;
  m_validHigh = high + kRangeMargin;
  // The check range takes absolute values: a low mass of 0 gives a valid low end of -0.001 but a
  // check low end of 0.001.
  m_checkLow = std::fabs(low - kRangeMargin);
  m_checkHigh = std::fabs(high + kRangeMargin);
  // The masses above were computed with the offset 0 that SetCalibConstants had set; the real
  // offset goes in only now.
  m_tofCalibrator.SetIndexOffset(static_cast<int>(m_indexOffset));
  if (!(m_cc.m_refFull > kTiny)) return;
  const double parentMass = m_cc.m_parentMass;
  if (!RangeTest(m_validLow, m_validHigh, parentMass) && SlopeAt(parentMass) > 0.0) SearchValidRange(parentMass);
  // The slopes are sampled just inside the range, because beyond its ends SlopeAt returns the
  // stored end slopes, the very values being set here.
  m_slopeLow = SlopeAt(m_validLow + kSlopeInset);
  m_slopeHigh = SlopeAt(m_validHigh - kSlopeInset);
}

void CPSDCalibImp::SetCalibConstants(const CCalibrationConstants& constants)
{
  // Constants of another type throw std::bad_cast here, before any state has changed.
  const auto& own = dynamic_cast<const CPSDCalibrationConstants&>(constants);
  CCalibratorImp::SetCalibConstants(own);
  m_cc = own;
  m_tofCalibrator.SetCalibConstants(m_cc.m_tofConstants);
  m_tofCalibrator.SetIndexOffset(0);
  UpdateValidRange();
  FinishInstall();
}

int CPSDCalibImp::AdaptToReference(const CCalibrator& self, const CCalibrator& reference, int)
{
  CPSDCalibrationConstants adopted;
  if (!AdoptReference(self, reference, adopted)) return 111;
  adopted.m_tofConstants.delay = m_cc.m_tofConstants.delay;
  adopted.m_tofConstants.m_timebase = m_cc.m_tofConstants.m_timebase;
  // The setters are used instead of plain assignments because the coefficients depend on both
  // values and are recomputed in modes 1 and 2.
  adopted.SetUrefl(m_cc.m_urefl);
  adopted.SetParentMass(m_cc.m_parentMass);
  SetCalibConstants(adopted);
  return kOk;
}

}  // namespace ZDAL::NTB
