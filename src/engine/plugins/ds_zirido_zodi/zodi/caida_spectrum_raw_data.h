#pragma once

#include "aida/read_interfaces.h"
#include "zodi/caida_spectrum_data.h"
#include "zodi/i_spectrum_raw_data.h"

namespace ZODI {

// The profile data face of a spectrum over the reader's raw-data object.
class CAIDASpectrumRawData : public CAIDASpectrumData<ISpectrumRawData, ZDAL::AIDA::READ::IMSSpectrumRawData> {
public:
  using CAIDASpectrumData::CAIDASpectrumData;

  void GetRawCount(int& out) override;
};

}  // namespace ZODI
