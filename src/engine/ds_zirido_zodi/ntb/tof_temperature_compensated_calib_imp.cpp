/*
 * Converts between masses, raw values and indices for a temperature-compensated time-of-flight
 * calibration, leaving the basic conversion to the inner m_tofCalibrator. m_cc holds the full
 * constants; after Compensate has run on them, their time-of-flight part is handed to the inner
 * calibrator, and the two must be kept in step. Mass conversions need constants to be set first
 * and apply the precise-mass correction around the inner call, while index conversions pass
 * straight through. m_calibError is this object's own state and takes precedence over the inner
 * calibrator's.
 */
#include "ntb/tof_temperature_compensated_calib_imp.h"

#include <utility>

namespace ZDAL::NTB {

namespace {

const int kOk = 1;
const int kNotCalibrated = 100;
const int kUndefined = 103;
const int kCheckFailed = 109;

// Lists the codes that new constants may replace in SetCalibConstants; any other code in
// m_calibError stays.
bool replaceable(int code)
{
  return code == kOk || code == kNotCalibrated || code == kUndefined || code == kCheckFailed;
}

}  // namespace

CTOFTemperatureCompensatedCalibImp::CTOFTemperatureCompensatedCalibImp() : m_tofCalibrator(5)
{
  // 1 is the ID that the calibrator factory's table gives to time of flight.
  m_tofCalibrator.CreateImplementation(1);
}

std::unique_ptr<CCalibratorImp> CTOFTemperatureCompensatedCalibImp::Clone() const
{
  return std::make_unique<CTOFTemperatureCompensatedCalibImp>(*this);
}

int CTOFTemperatureCompensatedCalibImp::GetCalibrationError() const
{
  // The inner calibrator's error shows only while this object's own code is 1.
  return m_calibError != kOk ? m_calibError : m_tofCalibrator.GetCalibrationError();
}

int CTOFTemperatureCompensatedCalibImp::AdaptToReference(const CCalibrator& self, const CCalibrator& reference,
                                                         int mode)
{
  CTOFTemperatureCompensatedCalibrationConstants adopted;
  // The reference is taken into a local copy, so a refusal with 111 leaves the working constants
  // as they were.
  if (!AdoptReference(self, reference, adopted)) return 111;
  // Delay and timebase stay this calibration's own; the remaining time-of-flight constants come
  // from the reference.
  adopted.m_tofConstants.delay = m_cc.m_tofConstants.delay;
  adopted.m_tofConstants.m_timebase = m_cc.m_tofConstants.m_timebase;
  // With any mode but 1 the call only tells whether the reference could be adopted, and changes
  // nothing in m_cc.
  if (mode != 1) return kOk;
  m_cc.m_tofConstants = adopted.m_tofConstants;
  m_cc.m_compensationMode = adopted.m_compensationMode;
  m_cc.m_coefficient = adopted.m_coefficient;
  // The adopted c0 to c2 become the uncompensated values and the reference's temperature the
  // calibration temperature, while m_cc keeps its own m_temperature. All of this is set before
  // Compensate, and the inner calibrator gets the constants only afterwards.
  m_cc.m_compensated = false;
  m_cc.m_c0Uncompensated = m_cc.m_tofConstants.c0;
  m_cc.m_c1Uncompensated = m_cc.m_tofConstants.c1;
  m_cc.m_c2Uncompensated = m_cc.m_tofConstants.c2;
  m_cc.m_calibTemperature = adopted.m_temperature;
  m_cc.Compensate();
  m_tofCalibrator.SetCalibConstants(m_cc.m_tofConstants);
  return kOk;
}

double CTOFTemperatureCompensatedCalibImp::MassToRaw(double mass)
{
  if (!m_calibrated) {
    SetCalibrationError(kNotCalibrated);
    // The error code itself is returned as the number, so callers must look at the calibration
    // error and not judge by the value.
    return GetCalibrationError();
  }
  // The correction is removed before the inner conversion here and added after it in RawToMass, so
  // the two directions mirror each other.
  const double raw = m_tofCalibrator.MassToRaw(PreciseMassToMass(mass));
  TakeError();
  return raw;
}

double CTOFTemperatureCompensatedCalibImp::RawToMass(double raw)
{
  if (!m_calibrated) {
    SetCalibrationError(kNotCalibrated);
    return GetCalibrationError();
  }
  // A zero c1 is reported as 103 before the inner calibrator is asked.
  if (m_cc.m_tofConstants.c1 == 0.0) {
    SetCalibrationError(kUndefined);
    return GetCalibrationError();
  }
  const double mass = m_tofCalibrator.RawToMass(raw);
  TakeError();
  return MassToPreciseMass(mass);
}

int CTOFTemperatureCompensatedCalibImp::RawToMass(const std::vector<double>& raws, std::vector<double>& masses)
{
  if (!m_calibrated) {
    SetCalibrationError(kNotCalibrated);
    return GetCalibrationError();
  }
  // With an error already pending nothing is converted, and masses keeps its former content.
  if (GetCalibrationError() == kOk) {
    m_tofCalibrator.RawToMass(raws, masses);
    TakeError();
    MassToPreciseMass(masses);
  }
  return GetCalibrationError();
}

int CTOFTemperatureCompensatedCalibImp::MassToRaw(const std::vector<double>& masses, std::vector<double>& raws)
{
  if (!m_calibrated) {
    SetCalibrationError(kNotCalibrated);
    return GetCalibrationError();
  }
  std::vector<double> corrected;
  PreciseMassToMass(masses, corrected);
  // Unlike the vector RawToMass, this converts even with an error pending, and the inner result
  // replaces m_calibError.
  m_calibError = m_tofCalibrator.MassToRaw(corrected, raws);
  return GetCalibrationError();
}

// Neither this nor the index conversions below test m_calibrated or apply a mass correction; those
// concern masses only.
double CTOFTemperatureCompensatedCalibImp::IndexToRaw(int32_t index)
{
  const double raw = m_tofCalibrator.IndexToRaw(index);
  TakeError();
  return raw;
}

int32_t CTOFTemperatureCompensatedCalibImp::RawToIndex(double raw)
{
  const int32_t index = m_tofCalibrator.RawToIndex(raw);
  TakeError();
  return index;
}

double CTOFTemperatureCompensatedCalibImp::DIndexToRaw(double index)
{
  const double raw = m_tofCalibrator.DIndexToRaw(index);
  TakeError();
  return raw;
}

double CTOFTemperatureCompensatedCalibImp::RawToDIndex(double raw)
{
  const double index = m_tofCalibrator.RawToDIndex(raw);
  TakeError();
  return index;
}

int CTOFTemperatureCompensatedCalibImp::IndexToRaw(const std::vector<int32_t>& indices, std::vector<double>& raws)
{
  m_tofCalibrator.IndexToRaw(indices, raws);
  TakeError();
  return GetCalibrationError();
}

int CTOFTemperatureCompensatedCalibImp::RawToIndex(const std::vector<double>& raws, std::vector<int32_t>& indices)
{
  m_tofCalibrator.RawToIndex(raws, indices);
  TakeError();
  return GetCalibrationError();
}

int CTOFTemperatureCompensatedCalibImp::DIndexToRaw(const std::vector<double>& indices, std::vector<double>& raws)
{
  m_tofCalibrator.DIndexToRaw(indices, raws);
  TakeError();
  return GetCalibrationError();
}

int CTOFTemperatureCompensatedCalibImp::RawToDIndex(const std::vector<double>& raws, std::vector<double>& indices)
{
  m_tofCalibrator.RawToDIndex(raws, indices);
  TakeError();
  return GetCalibrationError();
}

void CTOFTemperatureCompensatedCalibImp::SetIndexOffset(double raw, double ignored)
{
  m_tofCalibrator.SetIndexOffset(raw, ignored);
  TakeError();
}

void CTOFTemperatureCompensatedCalibImp::SetIndexOffset(int32_t offset)
{
  // The offset is remembered because SetCalibConstants sets it again in the inner calibrator.
  m_indexOffset = offset;
  m_tofCalibrator.SetIndexOffset(static_cast<int>(offset));
}

void CTOFTemperatureCompensatedCalibImp::SetCalibConstants(const CCalibrationConstants& constants)
{
  // Constants of another class make the reference cast throw std::bad_cast before anything has
  // changed.
  const auto& own = dynamic_cast<const CTOFTemperatureCompensatedCalibrationConstants&>(constants);
  CCalibratorImp::SetCalibConstants(own);
  m_cc = own;
  // Compensate works on the copy in m_cc, so the caller's constants stay untouched, and it must
  // precede the hand-over to the inner calibrator.
  m_cc.Compensate();
  m_tofCalibrator.SetCalibConstants(m_cc.m_tofConstants);
  m_tofCalibrator.SetIndexOffset(0);
  m_tofCalibrator.SetIndexOffset(static_cast<int>(m_indexOffset));
  if (replaceable(m_calibError)) m_calibError = m_cc.Check();
  // The time-of-flight check runs after 1 or 109 and its result replaces either; any other code,
  // such as 103, stays.
  if (m_calibError == kOk || m_calibError == kCheckFailed) m_calibError = m_cc.m_tofConstants.Check();
  m_calibrated = true;
}

void CTOFTemperatureCompensatedCalibImp::GetCalibConstants(CCalibrationConstants& out) const
{
  // If out is of another class the pointer cast gives null and out is left unchanged.
  if (auto* target = dynamic_cast<CTOFTemperatureCompensatedCalibrationConstants*>(&out)) *target = m_cc;
}

void CTOFTemperatureCompensatedCalibImp::GetSavedCalibConstants(CCalibrationConstants& out) const
{
  if (auto* target = dynamic_cast<CTOFTemperatureCompensatedCalibrationConstants*>(&out)) *target = m_savedCC;
}

void CTOFTemperatureCompensatedCalibImp::SetMainCalibConstants(double c0, double c1, double c2, int mode)
{
  CTOFCalibrationConstants& tof = m_cc.m_tofConstants;
  tof.c0 = c0;
  tof.c1 = c1;
  tof.c2 = c2;
  tof.m_calibMode = mode;
  // The same values go to m_cc and to the inner calibrator, so that both agree; Compensate is not
  // run here.
  m_tofCalibrator.SetMainCalibConstants(c0, c1, c2, mode);
  // 100 is not among the replaceable codes here, and m_calibrated is not set: this call alone does
  // not make the object calibrated.
  if (m_calibError == kOk || m_calibError == kUndefined || m_calibError == kCheckFailed) m_calibError = m_cc.Check();
}

void CTOFTemperatureCompensatedCalibImp::GetMainCalibConstants(double& c0, double& c1, double& c2, int& mode) const
{
  m_tofCalibrator.GetMainCalibConstants(c0, c1, c2, mode);
}

void CTOFTemperatureCompensatedCalibImp::Reinstall()
{
  m_tofCalibrator.SetCalibConstants(m_cc.m_tofConstants);
  // SetCalibConstants overwrites m_cc and compensates it, so it is given a separate copy instead
  // of a reference to m_cc itself.
  const CTOFTemperatureCompensatedCalibrationConstants working = m_cc;
  SetCalibConstants(working);
  // 103 is left out of this list, so an undefined result from SetCalibConstants survives.
  if (m_calibError == kOk || m_calibError == kNotCalibrated || m_calibError == kCheckFailed) {
    m_calibError = m_cc.Check();
  }
  if (m_calibError == kOk || m_calibError == kCheckFailed) m_calibError = m_cc.m_tofConstants.Check();
  m_calibrated = true;
}

void CTOFTemperatureCompensatedCalibImp::RestoreCalibConstants()
{
  // The working constants are dropped here, whereas SwitchCalibConstants keeps them as the saved
  // set.
  m_cc = m_savedCC;
  Reinstall();
}

void CTOFTemperatureCompensatedCalibImp::SwitchCalibConstants()
{
  std::swap(m_cc, m_savedCC);
  // The swap alone would leave the inner calibrator with the former constants; Reinstall hands it
  // the new ones and renews the error code.
  Reinstall();
}

}  // namespace ZDAL::NTB
