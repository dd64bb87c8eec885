#pragma once

#include <map>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "zodi/i_analysis_meta_info.h"
#include "zodi/i_spectrum.h"

namespace ZODI {

// Time -> spectrum; spectra that share a time are all kept, in list order.
using SpectraByTime = std::multimap<double, boost::shared_ptr<ISpectrum>>;
using SpectrumVector = std::vector<boost::shared_ptr<ISpectrum>>;

// One opened analysis: its meta data and its spectra. Meta data and spectra are new adaptor
// objects at every call and stay usable after the analysis is released. Every operation
// throws ZODI exceptions only.
class IAnalysis {
public:
  // Empty when the reader has no meta data.
  virtual boost::shared_ptr<IAnalysisMetaInfo> GetMetaInfo() = 0;
  // Replaces the map's content with the spectra under their times: paired by position with
  // the reader's time list when it has one time per spectrum, else all under time 0.0.
  virtual void GetSpectraByTime(SpectraByTime& out) = 0;
  // Replaces the vector's content with all spectra in list order.
  virtual void GetSpectra(SpectrumVector& out) = 0;
  virtual bool IsTimeSeries() = 0;
  virtual ~IAnalysis() = default;
};

}  // namespace ZODI
