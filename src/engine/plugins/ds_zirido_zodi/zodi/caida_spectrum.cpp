/*
 * Hands out the parameter, raw and reduced faces of one reader spectrum. The Get methods go
 * through cachedFace, which asks the reader only when no caller still holds the face; the Has
 * methods ask the reader each time and leave the cache alone.
 */
#include "zodi/caida_spectrum.h"

#include "zodi/caida_spectrum_parameter.h"
#include "zodi/caida_spectrum_raw_data.h"
#include "zodi/caida_spectrum_reduced_data.h"
#include "zodi/zodi_guard.h"

namespace ZODI {

namespace {

// The face that a caller still holds, else a new adaptor over the reader's face (remembered
// in the cache); empty when the reader has none, leaving the cache as it was.
template <typename Face, typename Adaptor, typename ReaderFace>
boost::shared_ptr<Face> cachedFace(boost::weak_ptr<Face>& cache, ReaderFace readerFace)
{
  // lock() takes ownership in the same step as the test, so the face cannot vanish between them.
  if (boost::shared_ptr<Face> held = cache.lock()) return held;
  auto object = readerFace();
  if (!object) return {};
  // Held by a shared pointer before caching, since a weak pointer alone would not keep the new
  // adaptor alive until the return.
  boost::shared_ptr<Face> face(new Adaptor(object));
  cache = face;
  return face;
}

}  // namespace

CAIDASpectrum::CAIDASpectrum(boost::shared_ptr<ZDAL::AIDA::READ::IMSSpectrum> spectrum)
    : m_spectrum(std::move(spectrum))
{
  // Later calls dereference m_spectrum untested, which this check makes possible.
  if (!m_spectrum) throw ZODIBaseException(1);
}

boost::shared_ptr<ISpectrumParameter> CAIDASpectrum::GetParameter()
{
  return Guarded([&] {
    return cachedFace<ISpectrumParameter, CAIDASpectrumParameter>(m_parameter,
                                                                  [&] { return m_spectrum->GetParameter(); });
  });
}

bool CAIDASpectrum::HasRawData()
{
  return Guarded([&] { return static_cast<bool>(m_spectrum->GetRawData()); });
}

boost::shared_ptr<ISpectrumRawData> CAIDASpectrum::GetRawData()
{
  return Guarded([&] {
    return cachedFace<ISpectrumRawData, CAIDASpectrumRawData>(m_rawData, [&] { return m_spectrum->GetRawData(); });
  });
}

bool CAIDASpectrum::HasReducedData()
{
  // Builds no adaptor, so with no face held a following GetReducedData asks the reader again.
  return Guarded([&] { return static_cast<bool>(m_spectrum->GetReducedData()); });
}

boost::shared_ptr<ISpectrumReducedData> CAIDASpectrum::GetReducedData()
{
  return Guarded([&] {
    return cachedFace<ISpectrumReducedData, CAIDASpectrumReducedData>(m_reducedData,
                                                                      [&] { return m_spectrum->GetReducedData(); });
  });
}

}  // namespace ZODI
