#pragma once

#include <memory>
#include <string>
#include <vector>

#include "aida/read_interfaces.h"
#include "baf/baf_read_spectrum_parameter.h"
#include "baflib/analysis_read_impl.h"

namespace ZDAL::AIDA::BAF {

// A BAF analysis as READ acquired data: the entry of format 16 in the READ registry. The meta
// information and the quick-info collection are taken from the analysis reader when first
// needed and kept. Failures are logged at level 256 and rethrown.
//
// Spectra come from the quick-info rows (spectrum id, time, attribute); where the analysis's
// index names more spectra than the rows cover (a table still being written), the rows that
// are there are delivered and GetNewSpectra appends the rest after Refresh.
class CBafReadAcqData : public READ::IAcquiredData {
public:
  explicit CBafReadAcqData(std::shared_ptr<CAnalysisReadImpl> analysis);

  // Opens the analysis at `path` (its folder or its data file).
  static boost::shared_ptr<READ::IAcquiredData> Create(const std::string& path);

  int GetAcquisitionGuid(std::string& out) override;
  bool IsAcquisitionRunning() override;
  int Refresh() override;
  boost::shared_ptr<READ::IAcquiredDataMetaInfo> GetMetaInfo() override;
  boost::shared_ptr<READ::IQuickInfo> GetQuickInfo() override;
  int GetSegments(READ::SegmentList& out) override;
  int GetSegmentList(READ::SegmentList& out) override;
  // 1 one spectrum, 16 several without times, 256 several with times, -1 none delivered.
  int GetSpectra(READ::SpectrumList& out) override;
  // Appends the spectra behind those in `inOut`; always 2.
  int GetNewSpectra(READ::SpectrumList& inOut) override;
  // Time in seconds -> spectrum id for every row; 2.
  int GetSpectrumTimes(READ::SpectrumTimes& out) override;
  // Cleared; 0.
  int GetSpectrumGuids(READ::SpectrumGuids& out) override;

private:
  std::shared_ptr<CAnalysisMetaInfoImpl> MetaInfo();
  std::shared_ptr<CQuickInfoCollectionImpl> Collection();
  int TickLength();
  std::vector<double> Times();
  int FillSpectra(READ::SpectrumList& list);

  std::shared_ptr<CAnalysisReadImpl> m_analysis;
  std::shared_ptr<CAnalysisMetaInfoImpl> m_metaInfo;
  std::shared_ptr<CQuickInfoCollectionImpl> m_collection;
};

}  // namespace ZDAL::AIDA::BAF
