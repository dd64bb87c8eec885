#pragma once

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "aida/read_interfaces.h"
#include "yep/aida_quick_info.h"
#include "yep/yep_analysis_records.h"
#include "yep/yep_read_spectrum.h"

namespace ZDAL::AIDA::YEP {

// The YEP analysis behind the READ interfaces: the analysis folder holding "analysis.yep".
// Opening reads the analysis entry, the parameter table and the spectrum header list;
// spectra read their blocks on demand. Operations that read data fail with AIDA exceptions
// (the YEP exception translation), the listing of spectra and times included.
class CYepReadAnalysis : public READ::IAcquiredData, public READ::IAcquiredDataMetaInfo {
public:
  using HeaderList = std::vector<AIDAQuickInfo>;

  // The creator of format 256: a path naming a file opens the analysis of its folder; a
  // missing path is CAIDAFileException 120 "opening YEP analysis error".
  static boost::shared_ptr<READ::IAcquiredData> Create(const std::string& path);

  explicit CYepReadAnalysis(const std::string& analysisPath);

  // READ::IAcquiredData
  int GetAcquisitionGuid(std::string&) override { return 0; }
  bool IsAcquisitionRunning() override;
  int Refresh() override;
  boost::shared_ptr<READ::IAcquiredDataMetaInfo> GetMetaInfo() override;
  boost::shared_ptr<READ::IQuickInfo> GetQuickInfo() override;
  int GetSegments(READ::SegmentList&) override { return 0; }
  int GetSegmentList(READ::SegmentList&) override { return 0; }
  int GetSpectra(READ::SpectrumList& out) override;
  int GetNewSpectra(READ::SpectrumList&) override { return 0; }
  int GetSpectrumTimes(READ::SpectrumTimes& out) override;
  int GetSpectrumGuids(READ::SpectrumGuids&) override { return 0; }

  // READ::IParameterDefinitionCollection
  int GetParameterIds(ParameterIdMap& out) override;
  int GetParameterDefinitions(ParameterDefinitionMap<std::vector<std::string>>&) override { return 1; }
  int GetParameterDefinitions(ParameterDefinitionMap<std::vector<double>>&) override { return 1; }
  int GetParameterDefinitions(ParameterDefinitionMap<std::vector<int>>&) override { return 1; }
  int GetParameterDefinitions(ParameterDefinitionMap<std::string>&) override { return 1; }
  int GetParameterDefinitions(ParameterDefinitionMap<double>& out) override;
  int GetParameterDefinitions(ParameterDefinitionMap<int>& out) override;
  int GetParameterDefinitions(READ::DefinitionEntries& out) override;

  // READ::IAcquiredDataMetaInfo
  int GetAcquisitionRate(int& out) override;
  int GetAnalysisName(std::string& out) override;
  int GetOperatorName(std::string& out) override;
  int GetAcquisitionDateTime(std::string& out) override;
  int GetInstrumentType(READ::InstrumentTypeRecord& out) override;
  int GetInstrumentName(std::string& out) override;
  int GetAdditionalText(std::string& out) override;
  int GetAdditionalNumber(unsigned& out) override;
  int GetAcquisitionSoftware(std::string& out) override;
  int GetAcquisitionSoftwareVersion(std::string& out) override;
  int GetAcquisitionMethod(std::string& out) override;
  int GetSampleName(std::string& out) override;
  int GetComment(std::string&) override { return 1; }
  int GetAdditionalCode(unsigned& out) override;
  int GetAdditionalFlag() override { return 1; }
  int GetReferenceCalibrators(READ::ReferenceCalibrators&) override { return 1; }

  const std::string& ContainerPath() const { return m_containerPath; }

private:
  void fillDefinitions();
  void loadHeaders();

  std::string m_analysisPath;
  std::string m_containerPath;
  std::shared_ptr<HeaderList> m_headers = std::make_shared<HeaderList>();
  std::shared_ptr<RecentYepSpectrum> m_recent = std::make_shared<RecentYepSpectrum>();
  boost::shared_ptr<READ::IQuickInfo> m_quickInfo;
  std::exception_ptr m_quickInfoFailure;
  std::unique_ptr<CYepAnalysisRecords> m_records;
  boost::weak_ptr<CYepReadAnalysis> m_self;
  bool m_headersLoaded = false;
};

}  // namespace ZDAL::AIDA::YEP
