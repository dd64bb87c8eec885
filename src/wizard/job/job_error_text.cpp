/*
 * Turns failure codes into text for the user. jobErrorText looks the code up in a fixed table of
 * string ids, while engineErrorText relies on the error object COM keeps for the thread.
 */
#include "job/job_error_text.h"

#include <cstdio>

#include "app/wizard_text.h"
#include "platform/com/com_error.h"
#include "platform/com/error_info.h"

namespace wizard {

namespace {

struct CodeText {
  uint32_t code;
  unsigned stringId;
};

constexpr CodeText kCodeTexts[] = {
    {0x80002001u, 162}, {0x80002002u, 159}, {0x80002003u, 158}, {0x80002004u, 157}, {0x80002005u, 178},
    {0x80002006u, 160}, {0x80002007u, 163}, {0x80002008u, 161}, {0x80002009u, 177}, {0x8000200Bu, 189},
    {0x8000200Cu, 216}, {0x80001001u, 171}, {0x80001002u, 165}, {0x80001003u, 167}, {0x80001005u, 168},
    {0x80001006u, 169}, {0x80001007u, 166}, {0x80001008u, 170}, {0x80001009u, 190}, {0x8000100Bu, 217},
};

std::wstring lowBitsHex(int32_t code) {
  // The mask leaves at most four hex digits, so they fit with the terminator: 0x80002FFF gives
  // "2fff".
  char digits[8];
  std::snprintf(digits, sizeof(digits), "%x", static_cast<unsigned>(code) & 0xFFFFu);
  return std::wstring(digits, digits + std::char_traits<char>::length(digits));
}

}  // namespace

std::wstring jobErrorText(int32_t code, const std::wstring& details) {
  for (const CodeText& entry : kCodeTexts) {
    // The table is unsigned while these codes are negative as int32_t, hence the cast.
    if (entry.code != static_cast<uint32_t>(code)) continue;
    const std::wstring message = wizardString(entry.stringId);
    return details.empty() ? message : message + L"( " + details + L" )";
  }
  return fillPlaceholders(wizardString(164), {lowBitsHex(code)});
}

std::wstring engineErrorText(int32_t failure) {
  IErrorInfo* info = nullptr;
  // Fetching the error object also clears it from the thread, so this must run once, soon after
  // the failed call.
  GetErrorInfo(0, &info);
  const _com_error error(static_cast<HRESULT>(failure), info);
  const std::wstring description = error.Description();
  return description.empty() ? error.ErrorMessage() : description;
}

}  // namespace wizard
