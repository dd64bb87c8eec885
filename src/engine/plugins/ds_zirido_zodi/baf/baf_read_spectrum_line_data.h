#pragma once

#include <memory>

#include "aida/read_interfaces.h"
#include "baflib/line_spectrum_impl.h"

namespace ZDAL::AIDA::BAF {

// A line spectrum as READ reduced data. Failures are logged at level 256 and rethrown.
class CBAFReadSpectrumLineData : public READ::IMSSpectrumReducedData {
public:
  // An empty spectrum fails with CAIDAContentException 137.
  explicit CBAFReadSpectrumLineData(std::shared_ptr<CLineSpectrumImpl> spectrum);

  // 9 single-precision peaks, 10 double-precision peaks, 255 none.
  int GetDataKind() override;
  void GetIntensities(std::vector<double>& out) override;
  void GetIntensities(std::vector<float>& out) override;
  void GetIntensities(std::vector<int>& out) override;
  void GetMasses(std::vector<double>& out) override;
  void GetIndices(std::vector<double>& out) override;
  void GetTotalIntensity(double& out) override;
  void GetIntensityRange(double& first, double& second) override;
  // The code word; 0 when it is 255.
  int GetPeakAttribute(int& out) override;
  int GetPeakValues1(std::vector<double>& out) override;
  int GetPeakValues2(std::vector<double>& out) override;
  int GetPeakValues3(std::vector<double>& out) override;
  int GetPeakValues4(std::vector<double>& out) override;
  int GetPeakRange(double& first, double& second) override;

private:
  std::vector<double> Intensities() const;

  std::shared_ptr<CLineSpectrumImpl> m_spectrum;
};

}  // namespace ZDAL::AIDA::BAF
