#pragma once

#include <cstdint>

#include "zfl/i_binary_base.h"

namespace ZDAL::ZFL::GENERIC {

// A typed value of a parameter-table entry: type 1 a 32-bit float, types 2 and 3 a 32-bit
// int, type 5 no value. An unread value is {0, 0}.
class CVariableVal {
public:
  // Magic "CVariableVal", version 1.1 exactly (code 32), the type and its value; any other
  // type is code 1 "Trying to read a CVariableVal of type INVALID".
  void Read(IBinaryBase& stream);

  int32_t type = 0;
  uint8_t value[4] = {0, 0, 0, 0};
};

}  // namespace ZDAL::ZFL::GENERIC
