/*
 * Hands out the parameter, profile and peak views of one spectrum by forwarding each request to a
 * shared implementation object. That object is found through a weak pointer, or created when
 * nothing keeps it alive, and each request notes it as the analysis's recent spectrum. Creation
 * and request both run inside the exception translation.
 */
#include "yep/yep_read_spectrum.h"

#include "yep/yep_exception_translation.h"
#include "yep/yep_read_spectrum_impl.h"

namespace ZDAL::AIDA::YEP {

CYepReadSpectrum::CYepReadSpectrum(std::shared_ptr<Yellop::CYellop> container, std::shared_ptr<HeaderList> headers,
                                   uint32_t index, std::shared_ptr<ParameterTypeMap> types,
                                   std::shared_ptr<RecentYepSpectrum> recent)
    : m_headers(std::move(headers)),
      m_index(index),
      m_container(std::move(container)),
      m_types(std::move(types)),
      m_recent(std::move(recent))
{
}

boost::shared_ptr<CYepReadSpectrumImpl> CYepReadSpectrum::implementation()
{
  boost::shared_ptr<CYepReadSpectrumImpl> live = m_implementation.lock();
  if (!live) {
    live = CYepReadSpectrumImpl::Create(m_container, m_headers, m_index, m_types);
    m_implementation = live;
  }
  // Set on reuse as well as on creation, so going back to a spectrum still held elsewhere makes it
  // the recent one again and drops the hold on the one before.
  if (m_recent) m_recent->implementation = live;
  return live;
}

boost::shared_ptr<READ::IMSSpectrumParameter> CYepReadSpectrum::GetParameter()
{
  return WithYepTranslation([&] { return implementation()->GetParameter(); });
}

boost::shared_ptr<READ::IMSSpectrumRawData> CYepReadSpectrum::GetRawData()
{
  return WithYepTranslation([&] { return implementation()->GetRawData(); });
}

boost::shared_ptr<READ::IMSSpectrumReducedData> CYepReadSpectrum::GetReducedData()
{
  return WithYepTranslation([&] { return implementation()->GetReducedData(); });
}

}  // namespace ZDAL::AIDA::YEP
