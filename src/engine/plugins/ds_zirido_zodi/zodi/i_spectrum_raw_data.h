#pragma once

#include <vector>

namespace ZODI {

// The profile data of one spectrum. Every operation throws ZODI exceptions only.
class ISpectrumRawData {
public:
  // Empty the vector, then let the reader fill it; masses and intensities correspond index by index.
  virtual void GetIntensities(std::vector<double>& out) = 0;
  virtual void GetMasses(std::vector<double>& out) = 0;
  virtual void GetTotalIntensity(double& out) = 0;
  // The reader's count when it delivers one (status 2), else 0.
  virtual void GetRawCount(int& out) = 0;
  // The reader's two values in the reader's order.
  virtual void GetIntensityRange(double& first, double& second) = 0;
  virtual ~ISpectrumRawData() = default;
};

}  // namespace ZODI
