#pragma once
// The control parameters of the peak refinement minimiser, with their text form, the
// registry value RefineParams (key "SOFTWARE\Halvorn\RAXO" under HKEY_LOCAL_MACHINE):
// items separated by ";", each "name=value", names "f_redn", "step", "eps" (doubles) and
// "max_fn" (base-10 integer), matched case-sensitively; white space around items, names and
// values is ignored, empty items are skipped, a later item overrides an earlier one.

#include <cstdint>
#include <string>

namespace raxoeng {

struct RefineParams {
  double fRedn = 10.0;   // expected reduction of the objective in the first iteration
  double step = 0.001;   // finite-difference step
  double eps = 0.001;    // smallest step that still counts as a change
  int32_t maxFn = 1000;  // limit on objective evaluations

  // The defaults overridden by the items of `text`. A value that does not convert
  // completely throws PAL::StrCvtError; an unknown name PAL::AssertFailure
  // "Unknown refine parameter".
  static RefineParams parse(const std::wstring& text);
  // The text of the registry value when it exists as a string (REG_SZ or REG_EXPAND_SZ,
  // not expanded); empty in every other case.
  static std::wstring settingText();
  // parse(settingText()).
  static RefineParams fromSettings();
};

}  // namespace raxoeng
