/*
 * Runs the preferences sheet modally over the live preferences and undoes the edits of the full
 * sheet unless it ends with OK.
 */
#include "preferences_sheet_runner.h"

#include "preference_page_ids.h"
#include "wizard_preferences.h"
#include "wizard_prop_sheet.h"

namespace wizard {

int PreferencesSheetRunner::showPreferences() { return showAll(kPageDataFile); }

int PreferencesSheetRunner::showAbout() { return showAll(kPageAbout); }

int PreferencesSheetRunner::showAll(int startPage) {
  WizardPreferences copy;
  // The pages edit preferences_ itself, so the snapshot has to be taken before the sheet runs.
  copy.copyFrom(preferences_, kGroupAll);
  const int result = show(startPage, false);
  // Every result other than OK, not just Cancel, goes on to the restore.
  if (result == plat::ui::kResultOk) return result;
  preferences_.copyFrom(copy, kGroupAll);
  // The current server's entry follows the restored address and HTTP settings.
  if (preferences_.currentServer) preferences_.selectServer(preferences_.currentServerIndex);
  return result;
}

bool PreferencesSheetRunner::showOne(int page) { return show(page, true) == plat::ui::kResultOk; }

int PreferencesSheetRunner::show(int startPage, bool singlePage) {
  WizardPropSheet sheet(context_, services_);
  sheet.attachPreferences(preferences_, startPage, singlePage);
  return context_.ui.runModal(sheet);
}

}  // namespace wizard
