#pragma once

#include <cstdint>
#include <string>

#include "zfl/date_time.h"
#include "zfl/i_binary_base.h"

namespace ZDAL::ZFL::GENERIC {

// The sample entry of an analysis, stored in versions 2.0 and 2.1; 2.0 lacks the date-time,
// text 2 and words 5 to 8, which then keep their defaults.
class CSampleDataEntry {
public:
  // Any version other than 2.0 and 2.1 is code 25 "Found illegal magic number while reading
  // SampleDataEntry".
  void Read(IBinaryBase& stream);

  int32_t idWord1 = -1;
  int32_t idWord2 = -1;
  std::string sampleName;
  DateTime dateTime;
  std::string text2;
  int32_t word3 = -1;
  int32_t word4 = -1;
  int32_t words5to8[4] = {-1, -1, -1, -1};
  int32_t word9 = -1;
  int32_t word10 = -1;
};

}  // namespace ZDAL::ZFL::GENERIC
