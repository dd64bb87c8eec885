/*
 * Picks the zoom-scan parameter out of the integer definitions: digitsBefore cuts the digits in
 * front of the marker text, and parseValue turns them into a number or an error.
 */
#include "plugin/mass_range_mode.h"

#include <cctype>
#include <locale>
#include <string>

#include "pal/app_error.h"
#include "pal/number_parse.h"
#include "pal/str_cvt_error.h"

namespace raxoeng {

namespace {

// The run of decimal digits that ends where ":Std/Maximum" starts.
std::string digitsBefore(const std::string& text, std::string::size_type end)
{
  // Walks backwards from the colon: in "3;17:Std/Maximum" `end` is 4, the walk stops after the
  // semicolon at 2, and "17" is returned. The cast keeps a negative char out of isdigit, which is
  // undefined for it.
  std::string::size_type begin = end;
  while (begin > 0 && std::isdigit(static_cast<unsigned char>(text[begin - 1]))) --begin;
  return text.substr(begin, end - begin);
}

int parseValue(const std::string& digits)
{
  try {
    return PAL::toUShort(digits, 10, std::locale());
  } catch (const PAL::StrCvtError&) {
    throw PAL::AppError(static_cast<int32_t>(0x8004081A),
                        PAL::Message(0xC802001A).arg(L"Parsing mass range mode failed"), __LINE__, "mass_range_mode");
  }
}

}  // namespace

MassRangeMode MassRangeMode::FromDefinitions(const ZODI::DefinitionMap<long>& definitions)
{
  MassRangeMode mode;
  for (const auto& [key, entry] : definitions) {
    if (entry->name != "iExtendedRange" && entry->name != "Mass Range Mode") continue;
    mode.key = key.id;
    const std::string::size_type found = entry->valueListText.find(":Std/Maximum");
    if (found == std::string::npos) continue;
    mode.value = parseValue(digitsBefore(entry->valueListText, found));
  }
  return mode;
}

}  // namespace raxoeng
