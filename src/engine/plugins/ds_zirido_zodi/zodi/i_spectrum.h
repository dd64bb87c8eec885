#pragma once

#include <boost/shared_ptr.hpp>

#include "zodi/i_spectrum_parameter.h"
#include "zodi/i_spectrum_raw_data.h"
#include "zodi/i_spectrum_reduced_data.h"

namespace ZODI {

// One spectrum of an opened analysis and its three faces. A face getter returns the face
// object that a caller still holds, else a new one; an empty pointer when the reader has no
// such face. Every operation throws ZODI exceptions only.
class ISpectrum {
public:
  virtual boost::shared_ptr<ISpectrumParameter> GetParameter() = 0;
  virtual bool HasRawData() = 0;
  virtual boost::shared_ptr<ISpectrumRawData> GetRawData() = 0;
  virtual bool HasReducedData() = 0;
  virtual boost::shared_ptr<ISpectrumReducedData> GetReducedData() = 0;
  virtual ~ISpectrum() = default;
};

}  // namespace ZODI
