#pragma once

#include <functional>

#include "preferences/preference_services.h"
#include "preferences/preference_sheet_port.h"
#include "app/wizard_context.h"

namespace wizard {

class WizardPreferences;

// The program's preferences sheet: "Parvex Wizard - Preferences" with its nine pages over the
// application's preferences, run modally through the desktop's dialog runner. `services` is
// asked each time the sheet opens (the update checker, for one, starts after the program).
class PreferencesSheetRunner : public PreferenceSheetPort {
 public:
  using ServicesSource = std::function<PreferenceServices()>;

  PreferencesSheetRunner(const WizardContext& context, WizardPreferences& preferences, ServicesSource services = {})
      : context_(context), preferences_(preferences), services_(std::move(services)) {}

  // The sheet at `page` with every page, or that page alone; true when it ended with OK.
  bool open(int page, bool alone) override;

 private:
  WizardContext context_;
  WizardPreferences& preferences_;
  ServicesSource services_;
};

}  // namespace wizard
