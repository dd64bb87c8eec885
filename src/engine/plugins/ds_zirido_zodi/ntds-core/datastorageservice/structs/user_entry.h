#pragma once

#include <cstdint>
#include <string>

#include "zfl/i_binary_base.h"

namespace ZDAL::ZFL::GENERIC {

// A user entry, version 1.0 exactly (code 32 otherwise): the user key and the user name.
class CUserEntry {
public:
  void Read(IBinaryBase& stream);

  int32_t userKey[2] = {-1, -1};
  int32_t word3 = -1;
  std::string userName;
  std::string texts[2];
  int32_t words4and5[2] = {-1, -1};
};

}  // namespace ZDAL::ZFL::GENERIC
