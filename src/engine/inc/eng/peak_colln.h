#pragma once
// raxoeng::PeakColln: the peaks of one spectrum, in the order in which the peak fit returned
// them (ascending m/z, or rank order when the fit had target m/z values), and the retained
// fit traces of that fit when there are any. Every writer keeps the peak order.
//
// The peak vector is open: the fit, the archive reader and the COM layer fill and change it
// directly. Shared through PAL::SmartPtr by peak lists (a linked list shares the collection
// of its base list). No lock: filled on one thread, read afterwards.
//
// fitData of a collection without fit data fails with PAL::AppError 0x80040850 /
// 0xC8020050 (source "peak_colln").

#include <cstddef>
#include <vector>

#include "eng/peak.h"
#include "eng/peak_fit_data.h"
#include "pal/smart_ptr.h"

namespace raxoeng {

class PeakColln {
public:
  // No peaks, no fit data.
  PeakColln() = default;
  // No peaks yet; holds the given fit data (which may be empty).
  explicit PeakColln(const PAL::SmartPtr<PeakFitData>& fitData) : m_fitData(fitData) {}
  PeakColln(const PeakColln&) = delete;
  PeakColln& operator=(const PeakColln&) = delete;

  std::vector<Peak>& peaks() { return m_peaks; }
  const std::vector<Peak>& peaks() const { return m_peaks; }
  std::size_t size() const { return m_peaks.size(); }
  bool empty() const { return m_peaks.empty(); }

  bool hasFitData() const { return static_cast<bool>(m_fitData); }
  // The fit data; none retained: AppError 0x80040850.
  PAL::SmartPtr<PeakFitData> fitData() const;

private:
  std::vector<Peak> m_peaks;
  PAL::SmartPtr<PeakFitData> m_fitData;
};

}  // namespace raxoeng
