#pragma once

#include <cstdint>
#include <vector>

namespace ZDAL::AIDA {

// The header of one YEP spectrum, as loaded from its stored header. Values the stored
// version does not carry are 0 (lists empty) and their valid flags false.
struct AIDAQuickInfo {
  // Flags: 0-3 version 2 values (mass range, values 3 and 4), 4-5 version 3 values (value 5,
  // parent masses from the header), 6 the version-5 word.
  static constexpr int kValidFlagCount = 7;

  int32_t analysisKey0 = 0;
  int32_t analysisKey1 = 0;
  int32_t moduleId = 0;
  double retentionTime = 0.0;  // seconds
  int32_t spectrumNumber = 0;
  double totalIonCurrent = 0.0;
  double lowMass = 0.0;
  double highMass = 0.0;
  double value3 = 0.0;
  double value4 = 0.0;
  double value5 = 0.0;
  std::vector<double> parentMasses;
  int32_t version5Word = 0;
  // Element 2 the polarity code, element 3 the scan-mode code.
  std::vector<double> descriptors;
  bool valid[kValidFlagCount] = {false, false, false, false, false, false, false};
};

}  // namespace ZDAL::AIDA
