#pragma once
// The type tag of a registry value, with the Windows numbers (REG_NONE = 0, REG_SZ = 1, ...).
// A stored value may carry any other number too; it is kept and written back unchanged.

#include <cstdint>

namespace registry {

enum class ValueType : uint32_t {
  None = 0,
  String = 1,
  ExpandString = 2,
  Binary = 3,
  Dword = 4,
  MultiString = 7,
  Qword = 11,
};

}  // namespace registry
