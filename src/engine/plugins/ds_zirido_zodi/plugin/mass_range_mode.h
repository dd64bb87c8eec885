#pragma once

#include "zodi/i_analysis_meta_info.h"

namespace raxoeng {

// The parameter key and value that mark zoom scans: the integer definition named
// "iExtendedRange" or "Mass Range Mode" (the last one in key order) and the value of its
// permitted value "Std/Maximum". Key 0 means none; value -1 means none.
struct MassRangeMode {
  int key = 0;
  int value = -1;

  // A value before ":Std/Maximum" that is not a number of 0 to 65535 is AppError
  // 0x8004081A "Parsing mass range mode failed".
  static MassRangeMode FromDefinitions(const ZODI::DefinitionMap<long>& definitions);
};

}  // namespace raxoeng
