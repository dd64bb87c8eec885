#pragma once

#include <memory>
#include <vector>

#include "platform/ui/property_sheet_model.h"
#include "preferences/preference_services.h"
#include "app/wizard_context.h"

namespace wizard {

class WizardPreferences;

// The modal sheet "Parvex Wizard - Preferences" with the nine preference pages in the tab
// order of kPreferencePageOrder, each editing the preferences in place. The Preferences
// command opens it at the data-transformation page, About at the About page, start-up with the
// server page alone. The sheet owns its pages for one display.
class WizardPropSheet : public plat::ui::PropertySheetModel {
 public:
  explicit WizardPropSheet(const WizardContext& context, const PreferenceServices& services = {});

  // Makes the pages over `preferences` and adds them in tab order; with `singlePage` only the
  // page `startPage`. Must be called before the sheet is shown.
  void attachPreferences(WizardPreferences& preferences, int startPage, bool singlePage);

 private:
  WizardContext context_;
  PreferenceServices services_;
  std::vector<std::unique_ptr<plat::ui::PropertyPageModel>> pages_;
};

}  // namespace wizard
