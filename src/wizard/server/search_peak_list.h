#pragma once

#include <cstdint>
#include <vector>

struct IPeakList2;

namespace wizard {

// One peak of a search.
struct SearchPeak {
  double mhPlus = 0.0;   // MH+ in Da
  double area = 0.0;
  int32_t excluded = 0;  // non-zero keeps the peak out of the query
};

// The peaks of one search, in the order they were added, and the ion polarity of the scan
// they came from (-1 unknown, 0 positive, 1 negative).
class SearchPeakList {
 public:
  void appendPeak(double mhPlus, double area) { peaks_.push_back(SearchPeak{mhPlus, area, 0}); }
  void clearPeaks() { peaks_.clear(); }
  // Takes the ion polarity of the engine peak list's scan type and appends one peak per engine
  // peak, in order (MHPlus and Area). A failing engine call is raised as a _com_error; a
  // missing list or returned object as E_POINTER.
  void fillFromEngine(IPeakList2* list);

  int32_t ionPolarity() const { return ionPolarity_; }
  void setIonPolarity(int32_t polarity) { ionPolarity_ = polarity; }

  const std::vector<SearchPeak>& peaks() const { return peaks_; }
  std::vector<SearchPeak>& peaks() { return peaks_; }

 private:
  int32_t ionPolarity_ = 0;
  std::vector<SearchPeak> peaks_;
};

}  // namespace wizard
