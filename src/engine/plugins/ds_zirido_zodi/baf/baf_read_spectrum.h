#pragma once

#include <memory>

#include <boost/weak_ptr.hpp>

#include "aida/read_interfaces.h"
#include "baf/baf_read_spectrum_parameter.h"
#include "baflib/analysis_read_impl.h"

namespace ZDAL::AIDA::BAF {

// One spectrum of a BAF analysis as a READ spectrum: its parameters, profile and peaks are
// read from the analysis on request; while an object handed out is still held, the same
// object is handed out again.
class CBafReadSpectrum : public READ::IMSSpectrum {
public:
  // An empty analysis fails with CAIDAContentException 133. `attribute` is -1 when unset.
  CBafReadSpectrum(std::shared_ptr<CAnalysisReadImpl> analysis, int spectrumId, SpectrumTime time, int attribute);

  // 0 (argument untouched) when the attribute is -1.
  int GetOrdinal(int& out) override;
  boost::shared_ptr<READ::IMSSpectrumParameter> GetParameter() override;
  // Empty when the spectrum has no profile.
  boost::shared_ptr<READ::IMSSpectrumRawData> GetRawData() override;
  // Empty when the spectrum has no line spectrum.
  boost::shared_ptr<READ::IMSSpectrumReducedData> GetReducedData() override;

private:
  std::shared_ptr<CAnalysisReadImpl> m_analysis;
  int m_spectrumId;
  SpectrumTime m_time;
  int m_attribute;
  boost::weak_ptr<READ::IMSSpectrumParameter> m_parameter;
  boost::weak_ptr<READ::IMSSpectrumRawData> m_rawData;
  boost::weak_ptr<READ::IMSSpectrumReducedData> m_reducedData;
};

}  // namespace ZDAL::AIDA::BAF
