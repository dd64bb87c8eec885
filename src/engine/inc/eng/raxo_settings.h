#pragma once
// The engine's switches, values of the key "SOFTWARE\Halvorn\RAXO" under
// HKEY_LOCAL_MACHINE (RefineMethod, RetainFitData, RefineParams, SeparateMultiPreChgs),
// and the ceilings on what a file read from outside may make the engine hold:
//   MaxProjectMemberSize    bytes a member of a project archive may inflate to
//                           (default 2 GiB);
//   MaxProjectDocumentSize  bytes of a project's own XML document (default 64 MiB);
//   MaxXmlTextLength        characters of one text value of an XML document the engine
//                           reads (default 64 Mi).

#include <cstdint>

namespace raxoeng {

class RaxoSettings {
public:
  // Opens the key for reading and queries the value into a 4-byte buffer. True only when
  // the key opened, the query succeeded and the value is of type REG_DWORD (4 bytes);
  // `value` then holds it. A missing key or value, another type (a string "0" too) or a
  // longer value gives false and leaves `value` unchanged. A hive that cannot be read (a
  // damaged file) is RegistryFailure with the registry's message, never a default.
  static bool queryDword(const wchar_t* name, uint32_t& value);
  // The DWORD value `name`, or `fallback` when queryDword finds none.
  static uint32_t dwordOr(const wchar_t* name, uint32_t fallback);
};

}  // namespace raxoeng
