#pragma once

#include <string>

#include <boost/shared_ptr.hpp>

#include "aida/read_interfaces.h"
#include "zodi/i_analysis.h"

namespace ZODI {

// An analysis opened through the READ registry. The reader's spectrum list is loaded on
// first need and kept; the layout code stays -1 while the reader reports no spectra, so the
// list is asked for again.
class CAIDAAnalysis : public IAnalysis {
public:
  // Opens the analysis at `path` (READ::IAcquiredData::Open); no reader object is
  // ZODIBaseException 1, AIDA failures become ZODI exceptions.
  explicit CAIDAAnalysis(const std::string& path);

  boost::shared_ptr<IAnalysisMetaInfo> GetMetaInfo() override;
  void GetSpectraByTime(SpectraByTime& out) override;
  void GetSpectra(SpectrumVector& out) override;
  bool IsTimeSeries() override;

private:
  void loadSpectra();
  void pairWithTimes(const ZDAL::AIDA::READ::SpectrumTimes& times, SpectraByTime& out);

  boost::shared_ptr<ZDAL::AIDA::READ::IAcquiredData> m_data;
  ZDAL::AIDA::READ::SpectrumList m_spectra;
  int m_layout = ZDAL::AIDA::READ::kNoSpectra;
};

// A new analysis opened at `path`.
boost::shared_ptr<IAnalysis> CreateZodiAnalysis(const std::string& path);

}  // namespace ZODI
