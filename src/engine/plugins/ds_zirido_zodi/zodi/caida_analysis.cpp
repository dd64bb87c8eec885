/*
 * Presents the spectra and meta data of an opened reader through the ZODI interfaces. The
 * constructor fills m_data, and the public spectrum calls first go through loadSpectra, which
 * fills the m_spectra and m_layout they share. Reader objects are wrapped in new adaptors on each
 * call, and the public methods do their work inside Guarded.
 */
#include "zodi/caida_analysis.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "zodi/caida_analysis_meta.h"
#include "zodi/caida_spectrum.h"
#include "zodi/zodi_guard.h"

namespace ZODI {

using ZDAL::AIDA::READ::SpectrumList;
using ZDAL::AIDA::READ::SpectrumTimes;

CAIDAAnalysis::CAIDAAnalysis(const std::string& path)
{
  Guarded([&] {
    m_data = ZDAL::AIDA::READ::IAcquiredData::Open(path);
    if (!m_data) throw ZODIBaseException(1);
  });
}

boost::shared_ptr<IAnalysisMetaInfo> CAIDAAnalysis::GetMetaInfo()
{
  return Guarded([&]() -> boost::shared_ptr<IAnalysisMetaInfo> {
    boost::shared_ptr<ZDAL::AIDA::READ::IAcquiredDataMetaInfo> meta = m_data->GetMetaInfo();
    // A reader without meta data gives an empty pointer here; passed on, it would make
    // CAIDAAnalysisMeta throw.
    if (!meta) return {};
    return boost::shared_ptr<IAnalysisMetaInfo>(new CAIDAAnalysisMeta(meta));
  });
}

void CAIDAAnalysis::loadSpectra()
{
  if (m_layout != ZDAL::AIDA::READ::kNoSpectra) return;
  // If the reader throws, m_layout stays at kNoSpectra and the next call asks again.
  m_layout = m_data->GetSpectra(m_spectra);
}

// Both lists are walked position by position; a spectrum whose number differs from the
// time entry's at its position is left out.
void CAIDAAnalysis::pairWithTimes(const SpectrumTimes& times, SpectraByTime& out)
{
  // Sorts the kept list itself, by unsigned number, so later calls also see this order.
  std::stable_sort(m_spectra.begin(), m_spectra.end(), [](const auto& a, const auto& b) {
    return static_cast<uint32_t>(a.first) < static_cast<uint32_t>(b.first);
  });
  auto time = times.begin();
  for (const auto& [number, spectrum] : m_spectra) {
    boost::shared_ptr<ISpectrum> adaptor(new CAIDASpectrum(spectrum));
    // Spectra 1, 2, 3 against times numbered 1, 2, 4 keep the first two.
    if (number == time->second) out.emplace(time->first, adaptor);
    ++time;
  }
}

void CAIDAAnalysis::GetSpectraByTime(SpectraByTime& out)
{
  Guarded([&] {
    out.clear();
    loadSpectra();
    SpectrumTimes times;
    const int status = m_data->GetSpectrumTimes(times);
    // Equal counts are required because pairWithTimes steps through the times without an end test;
    // otherwise each spectrum goes in under time 0.0.
    if (status == ZDAL::AIDA::READ::kReadDelivered && times.size() == m_spectra.size()) {
      pairWithTimes(times, out);
      return;
    }
    for (const auto& entry : m_spectra) out.emplace(0.0, boost::shared_ptr<ISpectrum>(new CAIDASpectrum(entry.second)));
  });
}

void CAIDAAnalysis::GetSpectra(SpectrumVector& out)
{
  Guarded([&] {
    SpectrumVector().swap(out);
    loadSpectra();
    out.reserve(m_spectra.size());
    for (const auto& entry : m_spectra) out.push_back(boost::shared_ptr<ISpectrum>(new CAIDASpectrum(entry.second)));
  });
}

bool CAIDAAnalysis::IsTimeSeries()
{
  return Guarded([&] {
    loadSpectra();
    return m_layout == ZDAL::AIDA::READ::kTimeSeries;
  });
}

boost::shared_ptr<IAnalysis> CreateZodiAnalysis(const std::string& path)
{
  // nothrow covers only the allocation of the object, whose failure gives an empty pointer;
  // exceptions from the constructor still reach the caller.
  CAIDAAnalysis* analysis = new (std::nothrow) CAIDAAnalysis(path);
  if (analysis == nullptr) return {};
  return boost::shared_ptr<IAnalysis>(analysis);
}

}  // namespace ZODI
