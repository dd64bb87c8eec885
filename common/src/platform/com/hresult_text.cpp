/*
 * Finds a readable text for an HRESULT in three steps: the fixed table, then the system's message
 * for codes that wrap a Win32 error, then a generated text with the number in it. The first step
 * that has an answer wins, so the result is never empty for want of a known message.
 */
#include "platform/com/hresult_text.h"

#include "platform/win/system_messages.h"

#include <cstdio>

namespace com {

namespace {

// The code is unsigned because failure HRESULTs are negative as signed numbers, and the table is
// written in hexadecimal.
struct KnownText {
  uint32_t hr;
  const wchar_t* text;
};

// System texts of the HRESULTs that are not Win32 errors.
constexpr KnownText kTexts[] = {
    {0x00000000u, L"The operation completed successfully."},
    {0x00000001u, L"Incorrect function."},
    {0x80004001u, L"Not implemented"},
    {0x80004002u, L"No such interface supported"},
    {0x80004003u, L"Invalid pointer"},
    {0x80004004u, L"Operation aborted"},
    {0x80004005u, L"Unspecified error"},
    {0x8000FFFFu, L"Catastrophic failure"},
    {0x8000000Au, L"The data necessary to complete this operation is not yet available."},
    {0x8000000Bu, L"The operation attempted to access data outside the valid range"},
    {0x80010106u, L"Cannot change thread mode after it is set."},
    {0x8001010Eu, L"The application called an interface that was marshalled for a different thread."},
    {0x80020003u, L"Member not found."},
    {0x80020004u, L"Parameter not found."},
    {0x80020005u, L"Type mismatch."},
    {0x80020006u, L"Unknown name."},
    {0x80020007u, L"No named arguments."},
    {0x80020008u, L"Bad variable type."},
    {0x80020009u, L"Exception occurred."},
    {0x8002000Au, L"Out of present range."},
    {0x8002000Bu, L"Invalid index."},
    {0x8002000Du, L"Memory is locked."},
    {0x8002000Eu, L"Invalid number of parameters."},
    {0x8002000Fu, L"Parameter not optional."},
    {0x8002801Du, L"Library not registered."},
    {0x8002802Bu, L"Element not found."},
    {0x80040110u, L"Class does not support aggregation (or class object is remote)"},
    {0x80040111u, L"ClassFactory cannot supply requested class"},
    {0x80040154u, L"Class not registered"},
    {0x800401F0u, L"CoInitialize has not been called."},
    {0x800401F3u, L"Invalid class string"},
    {0x800401F9u, L"Error in the DLL"},
};

}  // namespace

std::wstring hresultText(HRESULT hr) {
  const auto bits = static_cast<uint32_t>(hr);
  for (const KnownText& known : kTexts)
    if (known.hr == bits) return known.text;
  // For example 0x80070005 has severity 1, facility 7 (Win32) and code 5, so the system's text for
  // error 5 is used. If there is none, control falls through to the generated texts.
  if (HRESULT_FACILITY(hr) == FACILITY_WIN32 && HRESULT_SEVERITY(hr) == 1) {
    std::wstring text;
    if (win::systemMessageText(HRESULT_CODE(hr), text)) {
      while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r')) text.pop_back();
      return text;
    }
  }
  // The longer form needs at most 16 characters, 8 digits and the terminator, well within 64.
  char buffer[64];
  // 0x80040201 gives #1 and 0x8004FFFF gives #65023; 0x80040200 itself is outside and gets the
  // hexadecimal form.
  if (bits >= 0x80040201u && bits <= 0x8004FFFFu)
    std::snprintf(buffer, sizeof buffer, "IDispatch error #%d", static_cast<int>(bits - 0x80040200u));
  else
    std::snprintf(buffer, sizeof buffer, "Unknown error 0x%0X", bits);
  // Widening char by char is enough because both formats produce plain ASCII.
  return std::wstring(buffer, buffer + std::char_traits<char>::length(buffer));
}

}  // namespace com
