#pragma once
// Helpers of the masses, modification and mod-file tests: error codes of a holder and the
// lines of a record as the files write them.

#include <string>
#include <vector>

#include "../xmlconf/xmlconf_support.h"
#include "core/pv_customproperty.h"
#include "core/pv_errors.h"

namespace mod_test {

using xmlconf_test::codesOf;

inline std::vector<int> codesOf(const halvorn::pv_errors& holder) { return codesOf(*holder.getErrorHandler()); }

// Each entry as name, delimiter and value.
inline std::vector<std::string> linesOf(const halvorn::pv_customproperty& lines) {
  std::vector<std::string> all;
  for (int i = 0; i < lines.getNumberOfProperties(); ++i) {
    all.push_back(lines.getPropertyName(i) + lines.getDelimiterByNumber(i) + lines.getPropValStringByNumber(i));
  }
  return all;
}

}  // namespace mod_test
