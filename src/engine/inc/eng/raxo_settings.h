#pragma once
// The engine's switches, values of the key "SOFTWARE\Halvorn\RAXO" under
// HKEY_LOCAL_MACHINE (RefineMethod, RetainFitData, RefineParams, SeparateMultiPreChgs).

#include <cstdint>

namespace raxoeng {

class RaxoSettings {
public:
  // Opens the key for reading and queries the value into a 4-byte buffer. True only when
  // the key opened, the query succeeded and the value is of type REG_DWORD (4 bytes);
  // `value` then holds it. A missing key or value, another type (a string "0" too) or a
  // longer value gives false and leaves `value` unchanged.
  static bool queryDword(const wchar_t* name, uint32_t& value);
};

}  // namespace raxoeng
