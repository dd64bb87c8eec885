#pragma once

#include <memory>

#include "aida/read_interfaces.h"
#include "baflib/scan_spectrum_impl.h"

namespace ZDAL::AIDA::BAF {

// A profile spectrum as READ raw data. Failures are logged at level 256 and rethrown.
class CBAFReadSpectrumRawData : public READ::IMSSpectrumRawData {
public:
  // An empty spectrum fails with CAIDAContentException 137.
  explicit CBAFReadSpectrumRawData(std::shared_ptr<CScanSpectrumImpl> spectrum);

  // 6 UInt32, 9 Real32, 10 Real64, 255 any other stored type.
  int GetDataKind() override;
  void GetIntensities(std::vector<double>& out) override;
  void GetIntensities(std::vector<float>& out) override;
  void GetIntensities(std::vector<int>& out) override;
  void GetMasses(std::vector<double>& out) override;
  void GetIndices(std::vector<double>& out) override;
  void GetTotalIntensity(double& out) override;
  void GetIntensityRange(double& first, double& second) override;
  // The auxiliary word; 2 when it is not 0.
  int GetRawCount(unsigned& out) override;

private:
  std::shared_ptr<CScanSpectrumImpl> m_spectrum;
};

}  // namespace ZDAL::AIDA::BAF
