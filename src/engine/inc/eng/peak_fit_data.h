#pragma once
// raxoeng::PeakFitData: the retained fit traces of one spectrum: the baseline over the
// whole signal and the fitted model values of every peak, one block per peak in ascending
// rank order.
//
// Filled by the peak fit (constructor, add for each peak in rank order, seal) and only read
// once sealed; readers on other threads see a sealed, unchanging object. Misuse throws
// PAL::AssertFailure ("Fit data is sealed", "Fit data not in rank order", "Fit data is not
// sealed", "Fit data out of bounds"); the trace of a peak without fit data (selector not 0,
// or rank not held) is PAL::AppError 0x80040850 / 0xC8020050.

#include <cstdint>
#include <vector>

#include "eng/peak.h"
#include "eng/signal_peak.h"
#include "eng/spectrum.h"

namespace raxoeng {

class PeakFitData {
public:
  struct Entry {
    uint32_t rank;
    uint32_t firstPoint;  // index in the trace of the block's first point
    uint32_t offset;      // index in the values of the block's first value
    uint32_t count;       // number of values in the block
  };

  // `expectedPeaks` reserves the entries; `trace` (the baseline per signal point) is copied.
  PeakFitData(uint32_t expectedPeaks, const std::vector<SpectrumPoint>& trace);
  PeakFitData(const PeakFitData&) = delete;
  PeakFitData& operator=(const PeakFitData&) = delete;

  void add(const SignalPeak& peak);
  void seal();

  // The baseline.
  void baselineTrace(std::vector<SpectrumPoint>& out) const;
  // The baseline plus every peak's curve.
  void summedTrace(std::vector<SpectrumPoint>& out) const;
  // The peak's curve on top of the baseline over the points the peak covers.
  void peakTrace(const Peak& peak, std::vector<SpectrumPoint>& out) const;

  bool isSealed() const { return m_sealed; }
  const std::vector<Entry>& entries() const { return m_entries; }
  std::size_t valueCapacity() const { return m_values.capacity(); }
  std::size_t valueCount() const { return m_values.size(); }

private:
  void requireSealed(int32_t line) const;

  std::vector<SpectrumPoint> m_trace;
  std::vector<double> m_values;
  bool m_sealed = false;
  std::vector<Entry> m_entries;
};

}  // namespace raxoeng
