#pragma once

#include <cstdint>
#include <string>

#include "zfl/i_binary_base.h"

namespace ZDAL::ZFL::GENERIC {

// A component entry of an analysis, version 3.0 exactly (code 32 otherwise). Text 4 holds
// the component's version.
class CComponentDataEntry {
public:
  void Read(IBinaryBase& stream);

  int32_t words1to4[4] = {-1, -1, -1, -1};
  std::string text1;
  int32_t words5to8[4] = {-1, -1, -1, -1};
  std::string text2;
  std::string text3;
  std::string versionText;
  std::string text5;
};

}  // namespace ZDAL::ZFL::GENERIC
