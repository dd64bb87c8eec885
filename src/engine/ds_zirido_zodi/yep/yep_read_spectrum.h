#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <boost/weak_ptr.hpp>

#include "aida/read_interfaces.h"
#include "ntds-core/datastorageservice/yellop/yellop.h"
#include "yep/aida_quick_info.h"
#include "yep/value_items.h"

namespace ZDAL::AIDA::YEP {

class CYepReadSpectrumImpl;

// One spectrum of a YEP analysis, light until asked for data: its three views come from one
// CYepReadSpectrumImpl, shared while any view is held and made anew (reading the blocks
// again) once all are released.
class CYepReadSpectrum : public READ::IMSSpectrum {
public:
  using HeaderList = std::vector<AIDAQuickInfo>;

  CYepReadSpectrum(std::shared_ptr<Yellop::CYellop> container, std::shared_ptr<HeaderList> headers, uint32_t index,
                   std::shared_ptr<ParameterTypeMap> types);

  int GetOrdinal(int&) override { return 1; }
  boost::shared_ptr<READ::IMSSpectrumParameter> GetParameter() override;
  boost::shared_ptr<READ::IMSSpectrumRawData> GetRawData() override;
  boost::shared_ptr<READ::IMSSpectrumReducedData> GetReducedData() override;

private:
  boost::shared_ptr<CYepReadSpectrumImpl> implementation();

  std::shared_ptr<HeaderList> m_headers;
  uint32_t m_index;
  std::shared_ptr<Yellop::CYellop> m_container;
  boost::weak_ptr<CYepReadSpectrumImpl> m_implementation;
  std::shared_ptr<ParameterTypeMap> m_types;
};

}  // namespace ZDAL::AIDA::YEP
