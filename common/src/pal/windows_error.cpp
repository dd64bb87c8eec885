#include "pal/windows_error.h"

#include "pal/msg_catalog.h"

namespace PAL {
namespace {

// The process-wide catalogue of system texts; built on first use (a function-local static
// is initialised once even when two threads ask at the same moment) and destroyed at exit.
const MsgCatalog& systemCatalog()
{
  static const MsgCatalog catalog(L"");
  return catalog;
}

}  // namespace

WindowsError::WindowsError(uint32_t code, int32_t line, const char* sourceFile)
    : Exception(line, sourceFile), m_code(code)
{
}

std::wstring WindowsError::text() const
{
  return systemCatalog().text(m_code);
}

}  // namespace PAL
