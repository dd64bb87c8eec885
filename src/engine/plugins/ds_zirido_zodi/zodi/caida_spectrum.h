#pragma once

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "aida/read_interfaces.h"
#include "zodi/i_spectrum.h"

namespace ZODI {

// A spectrum over the reader's spectrum object. Each face is cached by a weak pointer, so
// callers share one face object while any of them holds it, and the cache keeps none alive.
class CAIDASpectrum : public ISpectrum {
public:
  // An empty reader object is ZODIBaseException 1.
  explicit CAIDASpectrum(boost::shared_ptr<ZDAL::AIDA::READ::IMSSpectrum> spectrum);

  boost::shared_ptr<ISpectrumParameter> GetParameter() override;
  bool HasRawData() override;
  boost::shared_ptr<ISpectrumRawData> GetRawData() override;
  bool HasReducedData() override;
  boost::shared_ptr<ISpectrumReducedData> GetReducedData() override;

private:
  boost::shared_ptr<ZDAL::AIDA::READ::IMSSpectrum> m_spectrum;
  boost::weak_ptr<ISpectrumParameter> m_parameter;
  boost::weak_ptr<ISpectrumRawData> m_rawData;
  boost::weak_ptr<ISpectrumReducedData> m_reducedData;
};

}  // namespace ZODI
