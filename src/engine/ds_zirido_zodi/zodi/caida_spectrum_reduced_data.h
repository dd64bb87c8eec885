#pragma once

#include <boost/shared_ptr.hpp>

#include "aida/read_interfaces.h"
#include "zodi/i_spectrum_reduced_data.h"

namespace ZODI {

// The line data face of a spectrum over the reader's reduced-data object.
class CAIDASpectrumReducedData : public ISpectrumReducedData {
public:
  // An empty reader object is ZODIBaseException 1.
  explicit CAIDASpectrumReducedData(boost::shared_ptr<ZDAL::AIDA::READ::IMSSpectrumReducedData> data);

  void GetIntensities(std::vector<double>& out) override;
  void GetMasses(std::vector<double>& out) override;
  void GetTotalIntensity(double& out) override;
  void GetIntensityRange(double& first, double& second) override;

private:
  boost::shared_ptr<ZDAL::AIDA::READ::IMSSpectrumReducedData> m_data;
};

}  // namespace ZODI
