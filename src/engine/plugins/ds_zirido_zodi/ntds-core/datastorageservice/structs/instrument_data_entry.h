#pragma once

#include <cstdint>
#include <string>

#include "zfl/date_time.h"
#include "zfl/i_binary_base.h"

namespace ZDAL::ZFL::GENERIC {

// The instrument entry of an analysis, version 2.2 exactly (code 32 otherwise). The
// instrument text names the instrument.
class CInstrumentDataEntry {
public:
  void Read(IBinaryBase& stream);

  int32_t words1to3[3] = {-1, -1, -1};
  std::string text1;
  std::string instrumentText;
  DateTime dateTime;
  int32_t word4 = -1;
  int32_t word5 = -1;
  uint8_t byteValue = 255;
  std::string text3;
  bool flags[4] = {false, false, false, false};
  int32_t words6to11[6] = {-1, -1, -1, -1, -1, -1};
};

}  // namespace ZDAL::ZFL::GENERIC
