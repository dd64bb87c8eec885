#pragma once

#include <string>

#include "platform/win/guid.h"

namespace ZDAL::ZFL::GENERIC {

// GUID helpers. The text form is the 36-character form without braces; it is parsed with
// letters in either case and written in lower case. Failures throw GuidGenerationException.
struct ZflGuid {
  static void CreateNil(GUID& guid);
  static void Create(GUID& guid);
  static void FromString(GUID& guid, const std::string& text);
  static std::string ToString(const GUID& guid);
  static bool Equal(const GUID& a, const GUID& b);
  // Data1, Data2 and Data3 as unsigned numbers, then the Data4 bytes: the order of the text.
  static bool Less(const GUID& a, const GUID& b);
  static bool IsNotNil(const GUID& guid);
  static void Assign(GUID& target, const GUID& source);
};

// Orders maps keyed by GUID as ZflGuid::Less does.
struct ZflGuidLess {
  bool operator()(const GUID& a, const GUID& b) const { return ZflGuid::Less(a, b); }
};

}  // namespace ZDAL::ZFL::GENERIC
