#pragma once

#include <memory>

#include "aida/read_interfaces.h"
#include "baflib/analysis_meta_info_impl.h"

namespace ZDAL::AIDA::BAF {

// The analysis meta information as READ meta information: texts and containers are
// delivered (2) when not empty, numbers when not 0. Failures are logged at level 256 and
// rethrown.
class CBafReadAcqDataMetaInfo : public READ::IAcquiredDataMetaInfo {
public:
  // An empty meta information fails with CAIDAContentException 144.
  explicit CBafReadAcqDataMetaInfo(std::shared_ptr<CAnalysisMetaInfoImpl> metaInfo);

  int GetParameterIds(ParameterIdMap& out) override;
  int GetParameterDefinitions(ParameterDefinitionMap<std::vector<std::string>>& out) override;
  int GetParameterDefinitions(ParameterDefinitionMap<std::vector<double>>& out) override;
  int GetParameterDefinitions(ParameterDefinitionMap<std::vector<int>>& out) override;
  int GetParameterDefinitions(ParameterDefinitionMap<std::string>& out) override;
  int GetParameterDefinitions(ParameterDefinitionMap<double>& out) override;
  int GetParameterDefinitions(ParameterDefinitionMap<int>& out) override;
  int GetParameterDefinitions(READ::DefinitionEntries& out) override;
  // Ticks per second from the tick length t in microseconds: 1,000,000 / t for 0 < t <
  // 1,000,000, else -1 with 0.
  int GetAcquisitionRate(int& out) override;
  int GetAnalysisName(std::string& out) override;
  int GetOperatorName(std::string& out) override;
  // The acquisition time as ISO text with milliseconds and offset; 0 (untouched) when invalid.
  int GetAcquisitionDateTime(std::string& out) override;
  int GetInstrumentType(READ::InstrumentTypeRecord& out) override;
  int GetInstrumentName(std::string& out) override;
  int GetAdditionalText(std::string& out) override;
  int GetAdditionalNumber(unsigned& out) override;
  int GetAcquisitionSoftware(std::string& out) override;
  int GetAcquisitionSoftwareVersion(std::string& out) override;
  int GetAcquisitionMethod(std::string& out) override;
  int GetSampleName(std::string& out) override;
  int GetComment(std::string& out) override;
  int GetAdditionalCode(unsigned& out) override;
  int GetAdditionalFlag() override;
  // The calibrated reference calibrators by key, added to `out`; two with one key fail with
  // CAIDAContentException 25.
  int GetReferenceCalibrators(READ::ReferenceCalibrators& out) override;

private:
  std::shared_ptr<CAnalysisMetaInfoImpl> m_metaInfo;
};

}  // namespace ZDAL::AIDA::BAF
