#pragma once
// The preferences as far as this program offers them on the screen until the full sheet
// replaces this class: the server page asks for the search server's address, the user page
// for the e-mail address (each through the text entry dialog 102), About shows the program's
// version, and every other page opens the server page.

#include "preference_sheet_port.h"
#include "wizard_context.h"
#include "wizard_preferences.h"

namespace wizard {

class BasicPreferenceSheet : public PreferenceSheetPort {
 public:
  static constexpr int kAboutPage = 106;
  static constexpr int kServerPage = 109;
  static constexpr int kUserPage = 186;

  BasicPreferenceSheet(const WizardContext& context, WizardPreferences& preferences)
      : context_(context), preferences_(preferences) {}

  bool open(int page, bool alone) override;

 private:
  bool editServer();
  bool editEmail();
  bool about();

  WizardContext context_;
  WizardPreferences& preferences_;
};

}  // namespace wizard
