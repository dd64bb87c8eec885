#pragma once

#include <vector>

namespace ZODI {

// The line (peak) data of one spectrum. Every operation throws ZODI exceptions only.
class ISpectrumReducedData {
public:
  // Empty the vector, then let the reader fill it; masses and intensities correspond index by index.
  virtual void GetIntensities(std::vector<double>& out) = 0;
  virtual void GetMasses(std::vector<double>& out) = 0;
  virtual void GetTotalIntensity(double& out) = 0;
  virtual void GetIntensityRange(double& first, double& second) = 0;
  virtual ~ISpectrumReducedData() = default;
};

}  // namespace ZODI
