#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ntds-core/datastorageservice/structs/variable_val.h"

namespace ZDAL::ZFL::GENERIC {

// One parameter of a parameter table. Value type 1 is double, 2 int; the first value-name
// list holds permitted values written as numbers, the second their names.
struct CGenericVarTabEntry {
  int32_t key = 0;
  int32_t type = 0;
  std::string name;
  std::string displayName;
  int32_t moduleIndex = 0;
  std::string text1;
  std::string text2;
  std::string text3;
  std::vector<std::string> valueList1;
  std::vector<std::string> valueList2;
  CVariableVal values[4];
};

}  // namespace ZDAL::ZFL::GENERIC
