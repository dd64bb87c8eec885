/*
 * Answers READ parameter queries for one spectrum from its condition, except for the time, which
 * is handed in at construction, and the GUID, which is reported as absent. Typed parameter maps
 * are filled by the condition and judged by whether they hold anything. The three condition codes
 * are delivered singly or, together with a count of masses, combined into one spectrum key.
 */
#include "baf/baf_read_spectrum_parameter.h"

#include "aida/aida_content_exception.h"
#include "baf/baf_read_guard.h"
#include "ntb/calibrator.h"

namespace ZDAL::AIDA::BAF {

namespace {

constexpr const char* kSource = "BAFReadSpectrumParameter";
// Code value that stands for no value; it turns the status into 0.
constexpr int kUnset = 255;
// Rejected by GetSpectrumKey alone; the getters for single codes deliver it like an ordinary
// value.
constexpr int kAny = 254;

// The output receives the code in either case, so a caller that gets 0 finds 255 there.
int CodeStatus(int code, int& out)
{
  out = code;
  return code == kUnset ? READ::kReadAbsent : READ::kReadDelivered;
}

}  // namespace

CBAFReadSpectrumParameter::CBAFReadSpectrumParameter(std::shared_ptr<CSpectrumConditionImpl> condition,
                                                     SpectrumTime time)
    : m_condition(std::move(condition)), m_time(time)
{
  if (!m_condition)
    throw CAIDAContentException(137, kSource, 63, "CBAFReadSpectrumParameter::CBAFReadSpectrumParameter");
}

int CBAFReadSpectrumParameter::GetParameterValues(ParameterValues<std::vector<std::string>>& out)
{
  return ReadGuarded([&] { m_condition->GetStringLists(out); return StatusOf(out); });
}

int CBAFReadSpectrumParameter::GetParameterValues(ParameterValues<std::vector<double>>& out)
{
  return ReadGuarded([&] { m_condition->GetDoubleLists(out); return StatusOf(out); });
}

int CBAFReadSpectrumParameter::GetParameterValues(ParameterValues<std::vector<int>>& out)
{
  return ReadGuarded([&] { m_condition->GetIntLists(out); return StatusOf(out); });
}

int CBAFReadSpectrumParameter::GetParameterValues(ParameterValues<std::string>& out)
{
  return ReadGuarded([&] { m_condition->GetStringParameters(out); return StatusOf(out); });
}

int CBAFReadSpectrumParameter::GetParameterValues(ParameterValues<double>& out)
{
  return ReadGuarded([&] { m_condition->GetDoubleParameters(out); return StatusOf(out); });
}

int CBAFReadSpectrumParameter::GetParameterValues(ParameterValues<int>& out)
{
  return ReadGuarded([&] { m_condition->GetIntParameters(out); return StatusOf(out); });
}

int CBAFReadSpectrumParameter::GetCalibrator(NTB::CCalibrator& out)
{
  return ReadGuarded([&] {
    CSpectrumConditionImpl::ConstantsPtr constants;
    CSpectrumConditionImpl::HpcPtr hpcData;
    m_condition->GetCalibration(constants, hpcData);
    // Leaves the caller's calibrator as it was. Past this point it is changed, even if the status
    // turns out to be 0.
    if (!constants) return static_cast<int>(READ::kReadAbsent);
    out.CreateImplementation(constants->GetType());
    out.SetCalibConstants(*constants);
    if (hpcData) out.SetHPCData(*hpcData);
    // Having constants is not enough: 2 also requires that the calibrator reports itself
    // calibrated once they are set.
    return StatusOf(out.GetCalibrationError() == NTB::CCalibrator::kCalibrated);
  });
}

int CBAFReadSpectrumParameter::GetPrecursorMasses(std::vector<double>& out)
{
  return ReadGuarded([&] {
    std::vector<float> masses;
    m_condition->GetMSMSParameters(masses);
    out.assign(masses.begin(), masses.end());
    return StatusOf(out);
  });
}

int CBAFReadSpectrumParameter::GetTime(double& out)
{
  if (!m_time.hasTime) return READ::kReadAbsent;
  out = m_time.seconds;
  return READ::kReadDelivered;
}

int CBAFReadSpectrumParameter::GetGuid(GUID& out)
{
  out = GUID{};
  return READ::kReadAbsent;
}

int CBAFReadSpectrumParameter::GetPolarity(int& out)
{
  return ReadGuarded([&] { return CodeStatus(m_condition->GetFirstCode(), out); });
}

// Reads the third code, while GetAcquisitionMode reads the second; GetSpectrumKey uses the same
// assignment.
int CBAFReadSpectrumParameter::GetModeCode(int& out)
{
  return ReadGuarded([&] { return CodeStatus(m_condition->GetThirdCode(), out); });
}

int CBAFReadSpectrumParameter::GetAcquisitionMode(int& out)
{
  return ReadGuarded([&] { return CodeStatus(m_condition->GetSecondCode(), out); });
}

int CBAFReadSpectrumParameter::GetSpectrumKey(READ::ConditionKey& out)
{
  return ReadGuarded([&] {
    const int polarity = m_condition->GetFirstCode();
    const int acquisitionMode = m_condition->GetSecondCode();
    const int scanMode = m_condition->GetThirdCode();
    std::vector<float> masses;
    m_condition->GetMSMSParameters(masses);
    // The last key part is the number of masses plus one: no masses give 1, two masses give 3. The
    // key is stored before the checks, so the output is also filled when the call throws or gives
    // 0.
    out = READ::ConditionKey(polarity, acquisitionMode, scanMode, static_cast<int>(masses.size()) + 1);
    // Tested before the unset codes, so a key with one code at 254 and another at 255 throws
    // instead of giving 0. The exception starts inside the guard and is therefore logged and
    // rethrown.
    if (polarity == kAny || acquisitionMode == kAny || scanMode == kAny)
      throw CAIDAContentException(25, kSource, 225, "CBAFReadSpectrumParameter::GetSpectrumKey");
    return StatusOf(polarity != kUnset && acquisitionMode != kUnset && scanMode != kUnset);
  });
}

}  // namespace ZDAL::AIDA::BAF
