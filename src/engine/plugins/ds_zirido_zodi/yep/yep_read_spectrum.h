#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "aida/read_interfaces.h"
#include "ntds-core/datastorageservice/yellop/yellop.h"
#include "yep/aida_quick_info.h"
#include "yep/value_items.h"

namespace ZDAL::AIDA::YEP {

class CYepReadSpectrumImpl;

// The spectrum of an analysis asked for last, kept with its data read: the questions of one
// fetch (has the spectrum a profile, then its profile, then its peaks) cost one read and
// decoding of each block, while no more than this one spectrum stays in memory beyond what
// callers hold. Shared by the spectra of one analysis.
struct RecentYepSpectrum {
  boost::shared_ptr<CYepReadSpectrumImpl> implementation;
};

// One spectrum of a YEP analysis, light until asked for data: its three views come from one
// CYepReadSpectrumImpl, shared while any view is held, or while it is the analysis's recent
// spectrum, and made anew (reading the blocks again) once neither holds it.
class CYepReadSpectrum : public READ::IMSSpectrum {
public:
  using HeaderList = std::vector<AIDAQuickInfo>;

  CYepReadSpectrum(std::shared_ptr<Yellop::CYellop> container, std::shared_ptr<HeaderList> headers, uint32_t index,
                   std::shared_ptr<ParameterTypeMap> types, std::shared_ptr<RecentYepSpectrum> recent = nullptr);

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
  std::shared_ptr<RecentYepSpectrum> m_recent;
};

}  // namespace ZDAL::AIDA::YEP
