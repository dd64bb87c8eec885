#pragma once

#include <cstdint>
#include <string>

#include "zfl/i_binary_base.h"

namespace ZDAL::ZFL::GENERIC {

// The registration entry of an analysis, version 1.0 exactly (code 32 otherwise).
class CRegistrationEntry {
public:
  void Read(IBinaryBase& stream);

  int32_t word1 = -1;
  int32_t word2 = -1;
  std::string texts[4];
};

}  // namespace ZDAL::ZFL::GENERIC
