#pragma once

#include <vector>

#include <boost/shared_ptr.hpp>

#include "zodi/zodi_exceptions.h"
#include "zodi/zodi_guard.h"

namespace ZODI {

// The operations that the profile and the line data faces share, over the reader's data
// object of type `ReaderData`: the data arrays are emptied (storage released) before the
// reader fills them; totals and ranges are the reader's.
template <typename Face, typename ReaderData>
class CAIDASpectrumData : public Face {
public:
  // An empty reader object is ZODIBaseException 1.
  explicit CAIDASpectrumData(boost::shared_ptr<ReaderData> data) : m_data(std::move(data))
  {
    if (!m_data) throw ZODIBaseException(1);
  }

  void GetIntensities(std::vector<double>& out) override
  {
    Guarded([&] {
      std::vector<double>().swap(out);
      m_data->GetIntensities(out);
    });
  }
  void GetMasses(std::vector<double>& out) override
  {
    Guarded([&] {
      std::vector<double>().swap(out);
      m_data->GetMasses(out);
    });
  }
  void GetTotalIntensity(double& out) override
  {
    Guarded([&] { m_data->GetTotalIntensity(out); });
  }
  void GetIntensityRange(double& first, double& second) override
  {
    Guarded([&] { m_data->GetIntensityRange(first, second); });
  }

protected:
  boost::shared_ptr<ReaderData> m_data;
};

}  // namespace ZODI
