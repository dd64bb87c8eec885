/*
 * Builds a new sheet for each opening, attaches the preferences before running it, and blocks
 * until it closes.
 */
#include "preferences/preferences_sheet_runner.h"

#include "preferences/wizard_prop_sheet.h"

namespace wizard {

bool PreferencesSheetRunner::open(int page, bool alone) {
  WizardPropSheet sheet(context_, services_ ? services_() : PreferenceServices{});
  sheet.attachPreferences(preferences_, page, alone);
  return context_.ui.runModal(sheet) == plat::ui::kResultOk;
}

}  // namespace wizard
