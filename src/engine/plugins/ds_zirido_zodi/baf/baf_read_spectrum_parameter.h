#pragma once

#include <memory>

#include "aida/read_interfaces.h"
#include "baflib/spectrum_condition_impl.h"

namespace ZDAL::AIDA::BAF {

// The retention time of one spectrum, when it has one.
struct SpectrumTime {
  double seconds = 0.0;
  bool hasTime = false;
};

// A spectrum condition and the spectrum's retention time as READ spectrum parameters. The
// codes of the condition are the polarity (first), acquisition mode (second) and scan mode
// (third); 255 is unset, 254 any. Failures are logged at level 256 and rethrown.
class CBAFReadSpectrumParameter : public READ::IMSSpectrumParameter {
public:
  // An empty condition fails with CAIDAContentException 137.
  CBAFReadSpectrumParameter(std::shared_ptr<CSpectrumConditionImpl> condition, SpectrumTime time);

  int GetParameterValues(ParameterValues<std::vector<std::string>>& out) override;
  int GetParameterValues(ParameterValues<std::vector<double>>& out) override;
  int GetParameterValues(ParameterValues<std::vector<int>>& out) override;
  int GetParameterValues(ParameterValues<std::string>& out) override;
  int GetParameterValues(ParameterValues<double>& out) override;
  int GetParameterValues(ParameterValues<int>& out) override;
  // 2 when the calibrator is calibrated from the condition's constants; 0 (calibrator
  // untouched) when the condition stores none.
  int GetCalibrator(NTB::CCalibrator& out) override;
  int GetPrecursorMasses(std::vector<double>& out) override;
  int GetTime(double& out) override;
  int GetGuid(GUID& out) override;
  int GetPolarity(int& out) override;
  int GetModeCode(int& out) override;
  int GetAcquisitionMode(int& out) override;
  // {polarity, acquisition mode, scan mode, parent masses + 1}; a wildcard code fails with
  // CAIDAContentException 25; 0 when a code is unset.
  int GetSpectrumKey(READ::ConditionKey& out) override;

private:
  std::shared_ptr<CSpectrumConditionImpl> m_condition;
  SpectrumTime m_time;
};

}  // namespace ZDAL::AIDA::BAF
