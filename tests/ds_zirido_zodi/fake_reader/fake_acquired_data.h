/*
 * Declares a reader that answers the analysis and meta-data interfaces from one in-memory record.
 * Filled fields are copied to the caller and reported as delivered, empty ones as absent, and
 * several queries have fixed answers. Both interfaces are faces of the same object, which
 * therefore has to be owned by a shared pointer.
 */
#pragma once

#include <boost/enable_shared_from_this.hpp>

#include "fake_analysis.h"

namespace zirido_fake {

// A READ analysis served from a FakeAnalysisRecord; its meta-data face is the same object.
class FakeAcquiredData : public ZDAL::AIDA::READ::IAcquiredData,
                         public ZDAL::AIDA::READ::IAcquiredDataMetaInfo,
                         public boost::enable_shared_from_this<FakeAcquiredData> {
public:
  // Takes the record by value and moves it in, so the reader owns its data independently of the
  // caller's record.
  explicit FakeAcquiredData(FakeAnalysisRecord analysis) : m_analysis(std::move(analysis)) {}

  int GetAcquisitionGuid(std::string& out) override { return text(m_analysis.acquisitionGuid, out); }
  // The analysis counts as finished, which fits Refresh finding nothing new.
  bool IsAcquisitionRunning() override { return false; }
  int Refresh() override { return ZDAL::AIDA::READ::kReadAbsent; }
  // Needs an existing shared_ptr owner, as CreateFakeAcquiredData provides; on a plain local
  // object shared_from_this would throw. The returned pointer shares ownership, so the meta data
  // stays usable after the caller drops the analysis.
  boost::shared_ptr<ZDAL::AIDA::READ::IAcquiredDataMetaInfo> GetMetaInfo() override { return shared_from_this(); }
  // An empty pointer, so callers must test it before use.
  boost::shared_ptr<ZDAL::AIDA::READ::IQuickInfo> GetQuickInfo() override { return {}; }
  int GetSegments(ZDAL::AIDA::READ::SegmentList& out) override;
  // Leaves the caller's list as it was, whereas GetSegments clears it and returns
  // kReadUnsupported.
  int GetSegmentList(ZDAL::AIDA::READ::SegmentList&) override { return ZDAL::AIDA::READ::kReadAbsent; }
  int GetSpectra(ZDAL::AIDA::READ::SpectrumList& out) override;
  int GetNewSpectra(ZDAL::AIDA::READ::SpectrumList&) override { return 0; }
  int GetSpectrumTimes(ZDAL::AIDA::READ::SpectrumTimes& out) override;
  int GetSpectrumGuids(ZDAL::AIDA::READ::SpectrumGuids& out) override;

  int GetParameterIds(ZDAL::AIDA::ParameterIdMap& out) override;
  // The record holds no vector-valued definitions, so these three overloads return 0 and do not
  // touch the map.
  int GetParameterDefinitions(ZDAL::AIDA::ParameterDefinitionMap<std::vector<std::string>>&) override { return 0; }
  int GetParameterDefinitions(ZDAL::AIDA::ParameterDefinitionMap<std::vector<double>>&) override { return 0; }
  int GetParameterDefinitions(ZDAL::AIDA::ParameterDefinitionMap<std::vector<int>>&) override { return 0; }
  int GetParameterDefinitions(ZDAL::AIDA::ParameterDefinitionMap<std::string>& out) override { return copy(m_analysis.stringDefinitions, out); }
  int GetParameterDefinitions(ZDAL::AIDA::ParameterDefinitionMap<double>& out) override { return copy(m_analysis.doubleDefinitions, out); }
  int GetParameterDefinitions(ZDAL::AIDA::ParameterDefinitionMap<int>& out) override { return copy(m_analysis.intDefinitions, out); }
  // Gathers the string, double and int definitions in one collection, each wrapped in a common
  // entry interface.
  int GetParameterDefinitions(ZDAL::AIDA::READ::DefinitionEntries& out) override;

  int GetAcquisitionRate(int& out) override;
  int GetAnalysisName(std::string& out) override { return text(m_analysis.analysisName, out); }
  int GetOperatorName(std::string& out) override { return text(m_analysis.operatorName, out); }
  int GetAcquisitionDateTime(std::string& out) override { return text(m_analysis.acquisitionDateTime, out); }
  int GetInstrumentType(ZDAL::AIDA::READ::InstrumentTypeRecord& out) override;
  int GetInstrumentName(std::string& out) override { return text(m_analysis.instrumentName, out); }
  int GetAdditionalText(std::string& out) override { return text("", out); }
  int GetAdditionalNumber(unsigned& out) override;
  int GetAcquisitionSoftware(std::string& out) override { return text("", out); }
  int GetAcquisitionSoftwareVersion(std::string& out) override { return text("", out); }
  int GetAcquisitionMethod(std::string& out) override { return text(m_analysis.method, out); }
  int GetSampleName(std::string& out) override { return text(m_analysis.sampleName, out); }
  int GetComment(std::string& out) override { return text(m_analysis.comment, out); }
  int GetAdditionalCode(unsigned& out) override;
  int GetAdditionalFlag() override { return ZDAL::AIDA::READ::kReadUnsupported; }
  int GetReferenceCalibrators(ZDAL::AIDA::READ::ReferenceCalibrators&) override { return ZDAL::AIDA::READ::kReadUnsupported; }

private:
  static int text(const std::string& value, std::string& out);
  template <typename Map>
  static int copy(const Map& definitions, Map& out)
  {
    // An empty source leaves the caller's map untouched, unlike text(), which assigns in both
    // cases. Otherwise the whole map is replaced, not merged.
    if (definitions.empty()) return ZDAL::AIDA::READ::kReadAbsent;
    out = definitions;
    return ZDAL::AIDA::READ::kReadDelivered;
  }

  FakeAnalysisRecord m_analysis;
};

}  // namespace zirido_fake
