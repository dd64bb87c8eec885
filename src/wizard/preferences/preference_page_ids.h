#pragma once

#include <array>

namespace wizard {

// The dialog ids of the nine preference pages, and their tab order in the sheet.
enum PreferencePageId : int {
  kPageAbout = 106,
  kPageDataFile = 107,
  kPagePeakPicking = 108,
  kPageServer = 109,
  kPageProteinChemistry = 110,
  kPageSearch = 111,
  kPageStopMasses = 112,
  kPageLog = 113,
  kPageUserId = 186,
};

constexpr std::array<int, 9> kPreferencePageOrder{kPageDataFile, kPagePeakPicking,      kPageSearch,
                                                  kPageServer,   kPageUserId,           kPageProteinChemistry,
                                                  kPageStopMasses, kPageLog,            kPageAbout};

}  // namespace wizard
