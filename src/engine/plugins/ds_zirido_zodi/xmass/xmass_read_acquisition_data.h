#pragma once

#include <string>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "aida/read_interfaces.h"
#include "xmass/xmass_read_analysis.h"

namespace ZDAL::AIDA::XMASS {

// The READ face of an opened XMASS analysis (format id 1): its spectra as proxies numbered
// in the analysis's order, their identifiers, the parameter definitions and the meta data of
// the first spectrum. Always owned by a boost::shared_ptr (Create); an analysis is taken as
// complete and unchanging once opened.
class CXmassReadAcquisitionData : public READ::IAcquiredData, public READ::IAcquiredDataMetaInfo {
public:
  // The creator registered for format id 1. Failures of the open are logged and propagated.
  static boost::shared_ptr<READ::IAcquiredData> Create(const std::string& path);

  int GetAcquisitionGuid(std::string& out) override { return m_analysis.GetAcquisitionGuid(out); }
  bool IsAcquisitionRunning() override { return false; }
  int Refresh() override { return 0; }
  boost::shared_ptr<READ::IAcquiredDataMetaInfo> GetMetaInfo() override;
  boost::shared_ptr<READ::IQuickInfo> GetQuickInfo() override { return nullptr; }
  int GetSegments(READ::SegmentList& out) override;
  int GetSegmentList(READ::SegmentList&) override { return 0; }
  // 1 for one spectrum, 16 for more, -1 for none; content 258 for a spectrum of unknown type.
  int GetSpectra(READ::SpectrumList& out) override;
  int GetNewSpectra(READ::SpectrumList&) override { return 0; }
  int GetSpectrumTimes(READ::SpectrumTimes& out) override;
  // GUID -> spectrum number from each spectrum's "ID"; empty (0) as soon as one has none.
  int GetSpectrumGuids(READ::SpectrumGuids& out) override;

  int GetParameterIds(ParameterIdMap& out) override;
  int GetParameterDefinitions(ParameterDefinitionMap<std::vector<std::string>>& out) override;
  int GetParameterDefinitions(ParameterDefinitionMap<std::vector<double>>& out) override;
  int GetParameterDefinitions(ParameterDefinitionMap<std::vector<int>>& out) override;
  int GetParameterDefinitions(ParameterDefinitionMap<std::string>& out) override;
  int GetParameterDefinitions(ParameterDefinitionMap<double>& out) override;
  int GetParameterDefinitions(ParameterDefinitionMap<int>& out) override;
  int GetParameterDefinitions(READ::DefinitionEntries& out) override;
  int GetAcquisitionRate(int& out) override;
  int GetAnalysisName(std::string& out) override;
  int GetOperatorName(std::string& out) override { return m_analysis.GetOperatorName(out); }
  int GetAcquisitionDateTime(std::string& out) override { return m_analysis.GetAcquisitionDateTime(out); }
  int GetInstrumentType(READ::InstrumentTypeRecord& out) override { return m_analysis.GetInstrumentType(out); }
  int GetInstrumentName(std::string& out) override { return m_analysis.GetInstrumentName(out); }
  int GetAdditionalText(std::string& out) override;
  int GetAdditionalNumber(unsigned& out) override;
  int GetAcquisitionSoftware(std::string& out) override { return m_analysis.GetAcquisitionSoftware(out); }
  int GetAcquisitionSoftwareVersion(std::string& out) override { return m_analysis.GetAcquisitionSoftwareVersion(out); }
  int GetAcquisitionMethod(std::string& out) override { return m_analysis.GetAcquisitionMethod(out); }
  int GetSampleName(std::string&) override { return 0; }
  int GetComment(std::string&) override { return 1; }
  // 7 and 2 for time-of-flight data, 0 and 0 for ICR data.
  int GetAdditionalCode(unsigned& out) override;
  int GetAdditionalFlag() override { return 1; }
  int GetReferenceCalibrators(READ::ReferenceCalibrators& out) override;

private:
  explicit CXmassReadAcquisitionData(const std::string& path) : m_analysis(path) {}

  boost::weak_ptr<CXmassReadAcquisitionData> m_self;
  CXmassReadAnalysis m_analysis;
};

}  // namespace ZDAL::AIDA::XMASS
