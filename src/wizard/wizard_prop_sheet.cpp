/*
 * Fills the preferences sheet with the factory's page models in the order of kPreferencePageOrder,
 * or with the start page alone.
 */
#include "wizard_prop_sheet.h"

#include "preference_page_factory.h"
#include "preference_page_ids.h"

namespace wizard {

WizardPropSheet::WizardPropSheet(const WizardContext& context)
    : plat::ui::PropertySheetModel(L"Parvex Wizard - Preferences"), context_(context) {}

void WizardPropSheet::attachPreferences(WizardPreferences& preferences, int startPage, bool singlePage) {
  setStartPage(startPage, singlePage);
  for (int pageId : kPreferencePageOrder) {
    if (singlePage && pageId != startPage) continue;
    std::unique_ptr<plat::ui::PropertyPageModel> page = makePreferencePage(pageId, context_, preferences);
    if (!page) continue;
    addPage(*page);
    // The move leaves the page object where it is, so the reference given to addPage stays good.
    pages_.push_back(std::move(page));
  }
}

}  // namespace wizard
