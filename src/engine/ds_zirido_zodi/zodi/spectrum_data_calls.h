#pragma once

#include <vector>

#include "aida/read_interfaces.h"
#include "zodi/zodi_guard.h"

namespace ZODI {

// The reads that the profile and the line data faces share, over the reader's data object.
namespace SpectrumDataCalls {

inline void Intensities(ZDAL::AIDA::READ::IMSSpectrumData& data, std::vector<double>& out)
{
  Guarded([&] {
    std::vector<double>().swap(out);
    data.GetIntensities(out);
  });
}

inline void Masses(ZDAL::AIDA::READ::IMSSpectrumData& data, std::vector<double>& out)
{
  Guarded([&] {
    std::vector<double>().swap(out);
    data.GetMasses(out);
  });
}

inline void TotalIntensity(ZDAL::AIDA::READ::IMSSpectrumData& data, double& out)
{
  Guarded([&] { data.GetTotalIntensity(out); });
}

inline void IntensityRange(ZDAL::AIDA::READ::IMSSpectrumData& data, double& first, double& second)
{
  Guarded([&] { data.GetIntensityRange(first, second); });
}

}  // namespace SpectrumDataCalls

}  // namespace ZODI
