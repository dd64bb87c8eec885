#pragma once

#include "aida/read_interfaces.h"
#include "zodi/caida_spectrum_data.h"
#include "zodi/i_spectrum_reduced_data.h"

namespace ZODI {

// The line data face of a spectrum over the reader's reduced-data object.
class CAIDASpectrumReducedData
    : public CAIDASpectrumData<ISpectrumReducedData, ZDAL::AIDA::READ::IMSSpectrumReducedData> {
public:
  using CAIDASpectrumData::CAIDASpectrumData;
};

}  // namespace ZODI
