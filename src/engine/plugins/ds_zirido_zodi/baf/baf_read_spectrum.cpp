/*
 * Serves the parameters, profile and peaks of one spectrum, reading them from the analysis on
 * demand. The three getters take the same path: reuse the object that a weak pointer still finds,
 * else request that one part by spectrum id, wrap it in its adaptor and remember it weakly.
 */
#include "baf/baf_read_spectrum.h"

#include "aida/aida_content_exception.h"
#include "baf/baf_read_guard.h"
#include "baf/baf_read_spectrum_line_data.h"
#include "baf/baf_read_spectrum_raw_data.h"

namespace ZDAL::AIDA::BAF {

CBafReadSpectrum::CBafReadSpectrum(std::shared_ptr<CAnalysisReadImpl> analysis, int spectrumId, SpectrumTime time,
                                   int attribute)
    : m_analysis(std::move(analysis)), m_spectrumId(spectrumId), m_time(time), m_attribute(attribute)
{
  if (!m_analysis) throw CAIDAContentException(133, "BAFReadSpectrum", 54, "CBafReadSpectrum::CBafReadSpectrum");
}

int CBafReadSpectrum::GetOrdinal(int& out)
{
  if (m_attribute == -1) return READ::kReadAbsent;
  out = m_attribute;
  return READ::kReadDelivered;
}

boost::shared_ptr<READ::IMSSpectrumParameter> CBafReadSpectrum::GetParameter()
{
  return ReadGuarded([&] {
    // The weak pointer does not keep the object alive; once callers have released it, the next
    // call reads the condition again. Locking yields an owning pointer, so the object cannot
    // vanish between the test and the return.
    if (auto held = m_parameter.lock()) return held;
    CAnalysisReadImpl::SpectrumParts parts;
    m_analysis->GetSpectrum(CAnalysisReadImpl::kConditionOnly, parts, m_spectrumId);
    // Tested before wrapping, because the adaptor's constructor throws on a null condition. The
    // empty result is not remembered, so a later call asks the analysis again.
    if (!parts.condition) return boost::shared_ptr<READ::IMSSpectrumParameter>();
    // Held as an interface pointer so that the lambda's returns share one type. The time is passed
    // along because the parameter object answers GetTime from it, not from the condition.
    boost::shared_ptr<READ::IMSSpectrumParameter> made(new CBAFReadSpectrumParameter(parts.condition, m_time));
    m_parameter = made;
    return made;
  });
}

boost::shared_ptr<READ::IMSSpectrumRawData> CBafReadSpectrum::GetRawData()
{
  return ReadGuarded([&] {
    if (auto held = m_rawData.lock()) return held;
    CAnalysisReadImpl::SpectrumParts parts;
    m_analysis->GetSpectrum(CAnalysisReadImpl::kProfile, parts, m_spectrumId);
    if (!parts.profile) return boost::shared_ptr<READ::IMSSpectrumRawData>();
    boost::shared_ptr<READ::IMSSpectrumRawData> made(new CBAFReadSpectrumRawData(parts.profile));
    m_rawData = made;
    return made;
  });
}

boost::shared_ptr<READ::IMSSpectrumReducedData> CBafReadSpectrum::GetReducedData()
{
  return ReadGuarded([&] {
    if (auto held = m_reducedData.lock()) return held;
    CAnalysisReadImpl::SpectrumParts parts;
    m_analysis->GetSpectrum(CAnalysisReadImpl::kLine, parts, m_spectrumId);
    if (!parts.line) return boost::shared_ptr<READ::IMSSpectrumReducedData>();
    boost::shared_ptr<READ::IMSSpectrumReducedData> made(new CBAFReadSpectrumLineData(parts.line));
    m_reducedData = made;
    return made;
  });
}

}  // namespace ZDAL::AIDA::BAF
