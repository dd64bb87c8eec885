#pragma once

#include <cstdint>
#include <string>

#include "zfl/date_time.h"
#include "zfl/i_binary_base.h"

namespace ZDAL::ZFL::GENERIC {

// The method entry of an analysis, versions 3.0 and 3.1 (flag 4 only in 3.1). Text 2 names
// the method.
class CMethodDataEntry {
public:
  // Any other version is code 25 "Found illegal magic number while reading
  // MethodDataEntryFound".
  void Read(IBinaryBase& stream);

  int32_t words1to3[3] = {-1, -1, -1};
  std::string text1;
  std::string methodName;
  DateTime dateTime;
  int32_t words4to7[4] = {-1, -1, -1, -1};
  std::string text3;
  int32_t word8 = -1;
  bool flags1to3[3] = {false, false, false};
  bool flag4 = false;
  bool flag5 = false;
  int32_t words9to14[6] = {-1, -1, -1, -1, -1, -1};
};

}  // namespace ZDAL::ZFL::GENERIC
