/*
 * Stores the fitted curves of a spectrum's peaks beside its baseline trace and rebuilds traces
 * from them. Filling comes first: peaks are added in ascending rank, then the data is sealed once,
 * and only then can traces be read. The values of all fits lie end to end in one array, and each
 * entry records where its run starts there and at which trace point it begins.
 */
#include "eng/peak_fit_data.h"

#include <algorithm>

#include "pal/app_error.h"
#include "pal/assert_failure.h"

namespace raxoeng {

namespace {

const char* const kSource = "peak_fit_data";

[[noreturn]] void fail(const wchar_t* text, int32_t line)
{
  throw PAL::AssertFailure(text, line, kSource);
}

[[noreturn]] void noFitData(int32_t line)
{
  throw PAL::AppError(int32_t(0x80040850), PAL::Message(0xC8020050), line, kSource);
}

}  // namespace

PeakFitData::PeakFitData(uint32_t expectedPeaks, const std::vector<SpectrumPoint>& trace)
    : m_trace(trace)
{
  m_entries.reserve(expectedPeaks);
}

void PeakFitData::add(const SignalPeak& signalPeak)
{
  if (m_sealed) fail(L"Fit data is sealed", __LINE__);
  const uint32_t rank = signalPeak.peak.rank;
  // Strictly rising ranks rule out duplicates and allow the binary search in peakTrace.
  if (!m_entries.empty() && rank <= m_entries.back().rank) fail(L"Fit data not in rank order", __LINE__);
  const std::size_t count = signalPeak.fit.size();
  m_entries.push_back(Entry{rank, signalPeak.first_idx, static_cast<uint32_t>(m_values.size()),
                            static_cast<uint32_t>(count)});
  // Leaves room for about ten fits of this size: a first fit of 20 points reserves 200 values.
  if (m_values.capacity() < m_values.size() + count) m_values.reserve(m_values.size() + 10 * count);
  m_values.insert(m_values.end(), signalPeak.fit.begin(), signalPeak.fit.end());
}

void PeakFitData::seal()
{
  if (m_sealed) fail(L"Fit data is sealed", __LINE__);
  // Copies to a tighter buffer when over a tenth is unused: 100 values in a capacity of 200 are
  // copied, 190 are not.
  if (static_cast<double>(m_values.size()) < 0.9 * static_cast<double>(m_values.capacity())) {
    std::vector<double> exact(m_values.begin(), m_values.end());
    m_values.swap(exact);
  }
  m_sealed = true;
}

void PeakFitData::requireSealed(int32_t line) const
{
  if (!m_sealed) fail(L"Fit data is not sealed", line);
}

void PeakFitData::baselineTrace(std::vector<SpectrumPoint>& out) const
{
  requireSealed(__LINE__);
  out = m_trace;
}

void PeakFitData::summedTrace(std::vector<SpectrumPoint>& out) const
{
  requireSealed(__LINE__);
  out = m_trace;
  for (const Entry& entry : m_entries) {
    // Summed as size_t, because a 32-bit sum could wrap and pass the check.
    if (out.size() < static_cast<std::size_t>(entry.firstPoint) + entry.count) {
      fail(L"Fit data out of bounds", __LINE__);
    }
    for (uint32_t k = 0; k < entry.count; ++k) {
      // Overlapping fits add up on the same point, on top of the baseline.
      out[entry.firstPoint + k].intensity += m_values[entry.offset + k];
    }
  }
}

void PeakFitData::peakTrace(const Peak& peak, std::vector<SpectrumPoint>& out) const
{
  requireSealed(__LINE__);
  if (peak.selector != 0) noFitData(__LINE__);
  const auto found = std::lower_bound(m_entries.begin(), m_entries.end(), peak.rank,
                                      [](const Entry& e, uint32_t rank) { return e.rank < rank; });
  // lower_bound may stop at the next higher rank, so a peak without an entry needs the equality
  // test.
  if (found == m_entries.end() || found->rank != peak.rank) noFitData(__LINE__);
  if (m_trace.size() < static_cast<std::size_t>(found->firstPoint) + found->count) {
    fail(L"Fit data out of bounds", __LINE__);
  }
  // Only the points the fit covers are returned: a first point of 50 and a count of 20 give trace
  // points 50 to 69.
  out.assign(m_trace.begin() + found->firstPoint, m_trace.begin() + found->firstPoint + found->count);
  for (uint32_t k = 0; k < found->count; ++k) out[k].intensity += m_values[found->offset + k];
}

}  // namespace raxoeng
