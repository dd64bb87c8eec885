/*
 * Fills the preferences sheet with pages from the page factory, in tab order or just the one asked
 * for.
 */
#include "preferences/wizard_prop_sheet.h"

#include "preferences/preference_page_factory.h"
#include "preferences/preference_page_ids.h"

namespace wizard {

WizardPropSheet::WizardPropSheet(const WizardContext& context, const PreferenceServices& services)
    : plat::ui::PropertySheetModel(L"Parvex Wizard - Preferences"), context_(context), services_(services) {}

void WizardPropSheet::attachPreferences(WizardPreferences& preferences, int startPage, bool singlePage) {
  setStartPage(startPage, singlePage);
  for (int pageId : kPreferencePageOrder) {
    if (singlePage && pageId != startPage) continue;
    std::unique_ptr<plat::ui::PropertyPageModel> page = makePreferencePage(pageId, context_, preferences, services_);
    if (!page) continue;
    // The sheet gets a reference while pages_ takes ownership; moving the unique_ptr leaves the
    // page where it is, so the reference stays valid.
    addPage(*page);
    pages_.push_back(std::move(page));
  }
}

}  // namespace wizard
