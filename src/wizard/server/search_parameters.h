#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "server/search_peak_list.h"

namespace wizard {

// The parameters of one peptide-mass-fingerprint search, with their defaults.
class SearchParameters {
 public:
  SearchParameters();
  virtual ~SearchParameters();

  // Title to report count back to their defaults, both modification lists emptied; the
  // peaks stay.
  void resetToDefaults();
  // Tolerance 1.0 in "Da".
  void resetTolerance();

  std::wstring title;
  int32_t reportType = 1;  // 1 full protein summary, 2 concise
  std::wstring database;
  std::wstring taxonomy;
  std::wstring enzyme;
  std::wstring missedCleavages;
  std::vector<std::wstring> fixedModifications;
  std::vector<std::wstring> variableModifications;
  std::wstring reportCount;
  // Shared with the job that fills it, so a search running on a worker keeps it alive.
  std::shared_ptr<const SearchPeakList> peaks;
  double peptideTolerance = 1.0;
  std::wstring toleranceUnit;
};

}  // namespace wizard
