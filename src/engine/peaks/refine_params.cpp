/*
 * Turns semicolon-separated name=value text from a machine-wide registry value into the settings
 * of the peak fit's minimiser. The text is read whole, then parsed item by item into one fresh
 * RefineParams, so names left out keep its initial values.
 */
#include "eng/refine_params.h"

#include "pal/assert_failure.h"
#include "pal/number_parse.h"
#include "pal/str_util.h"
#include "ds/registry_failure.h"
#include "platform/registry/key.h"

namespace raxoeng {

namespace {

const wchar_t* const kEngineKey = L"SOFTWARE\\Halvorn\\RAXO";
const wchar_t* const kValueName = L"RefineParams";
const char* const kSource = "signal";

void applyItem(const std::wstring& item, RefineParams& params)
{
  const std::size_t equals = item.find(L'=');
  // The caller has trimmed the item's outer ends, so only the sides facing the equals sign need
  // it. Without one, the whole item is the name and the value is empty.
  const std::wstring name = PAL::trimRight(item.substr(0, equals));
  const std::wstring value = equals == std::wstring::npos ? std::wstring() : PAL::trimLeft(item.substr(equals + 1));
  if (name == L"f_redn") {
    params.fRedn = PAL::toDouble(value);
  } else if (name == L"step") {
    params.step = PAL::toDouble(value);
  } else if (name == L"eps") {
    params.eps = PAL::toDouble(value);
  } else if (name == L"max_fn") {
    params.maxFn = PAL::toInt(value, 10);
  } else {
    throw PAL::AssertFailure(L"Unknown refine parameter", __LINE__, kSource);
  }
}

}  // namespace

RefineParams RefineParams::parse(const std::wstring& text)
{
  RefineParams params;
  std::size_t begin = 0;
  // For "eps=1;step=2" (size 12), begin goes 0, 6, 13 and the loop stops.
  while (begin <= text.size()) {
    std::size_t end = text.find(L';', begin);
    if (end == std::wstring::npos) end = text.size();
    const std::wstring item = PAL::trim(text.substr(begin, end - begin));
    // Blank items are skipped, and a repeated name takes its last value.
    if (!item.empty()) applyItem(item, params);
    begin = end + 1;
  }
  return params;
}

std::wstring RefineParams::settingText()
{
  const registry::Hive hive = registry::Hive::LocalMachine;
  registry::Key key;
  if (!registryReadSucceeded(hive, registry::Key::open(hive, kEngineKey, key), __LINE__, kSource)) return std::wstring();
  std::wstring text;
  if (!registryReadSucceeded(hive, key.queryString(kValueName, text), __LINE__, kSource)) return std::wstring();
  return text;
}

RefineParams RefineParams::fromSettings()
{
  return parse(settingText());
}

}  // namespace raxoeng
