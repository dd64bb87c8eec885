#pragma once

#include "preference_services.h"
#include "wizard_context.h"

namespace wizard {

class WizardPreferences;

// Shows the preferences sheet through the desktop's dialog runner: for the Preferences command
// (every page, the data transformation page first), the About command (every page, About
// first), and at start-up one page alone. The commands take a copy of the preferences (every
// group) first and put it back when the sheet is cancelled; what lies outside the groups (the
// security user and password, the server's lists) keeps what the pages set.
class PreferencesSheetRunner {
 public:
  PreferencesSheetRunner(const WizardContext& context, WizardPreferences& preferences,
                         const PreferenceServices& services = {})
      : context_(context), preferences_(preferences), services_(services) {}

  // The sheet with every page, `startPage` shown first; the sheet's result (OK or Cancel).
  int showAll(int startPage);
  int showPreferences();
  int showAbout();
  // `page` alone; true when the user closed it with OK. Nothing is put back on Cancel.
  bool showOne(int page);

 private:
  int show(int startPage, bool singlePage);

  WizardContext context_;
  WizardPreferences& preferences_;
  PreferenceServices services_;
};

}  // namespace wizard
