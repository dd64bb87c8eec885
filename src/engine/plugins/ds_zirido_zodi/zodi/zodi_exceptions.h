#pragma once

// The ZODI exception family, its user texts and the translation of AIDA exceptions into it.

#include <string>

#include "zodi/zodi_base_exception.h"
#include "zodi/zodi_contents_exception.h"
#include "zodi/zodi_file_exception.h"

namespace ZODI {

// The user text of the exception's code ("Unknown error <code>" for codes without one).
std::wstring ZodiErrorText(const ZODIBaseException& error);

// Inside a catch-all handler of a ZODI operation: rethrows an AIDA exception in flight as
// the ZODI exception of its class and code, its message (and file) kept as the cause, and
// anything else unchanged. Never returns.
[[noreturn]] void TranslateAIDAException();

}  // namespace ZODI
