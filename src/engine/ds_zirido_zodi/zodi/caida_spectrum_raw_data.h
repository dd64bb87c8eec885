#pragma once

#include <boost/shared_ptr.hpp>

#include "aida/read_interfaces.h"
#include "zodi/i_spectrum_raw_data.h"

namespace ZODI {

// The profile data face of a spectrum over the reader's raw-data object.
class CAIDASpectrumRawData : public ISpectrumRawData {
public:
  // An empty reader object is ZODIBaseException 1.
  explicit CAIDASpectrumRawData(boost::shared_ptr<ZDAL::AIDA::READ::IMSSpectrumRawData> data);

  void GetIntensities(std::vector<double>& out) override;
  void GetMasses(std::vector<double>& out) override;
  void GetTotalIntensity(double& out) override;
  void GetRawCount(int& out) override;
  void GetIntensityRange(double& first, double& second) override;

private:
  boost::shared_ptr<ZDAL::AIDA::READ::IMSSpectrumRawData> m_data;
};

}  // namespace ZODI
