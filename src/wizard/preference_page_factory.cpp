/*
 * Maps a page id to a newly made preference page, which the caller owns. Each page is given the
 * same context and preferences, so the pages work on one shared set of settings. An id without a
 * case yields null, which callers have to check; a new page needs its own case here.
 */
#include "preference_page_factory.h"

#include "preference_page_ids.h"
#include "prop_page_data_file.h"
#include "prop_page_peak_picking.h"
#include "prop_page_protein_chemistry.h"
#include "prop_page_search.h"
#include "wizard_preferences.h"

namespace wizard {

std::unique_ptr<plat::ui::PropertyPageModel> makePreferencePage(int pageId, const WizardContext& context,
                                                                WizardPreferences& preferences) {
  switch (pageId) {
    case kPageDataFile:
      return std::make_unique<PropPageDataFile>(context, preferences);
    case kPagePeakPicking:
      return std::make_unique<PropPagePeakPicking>(context, preferences);
    case kPageSearch:
      return std::make_unique<PropPageSearch>(context, preferences);
    case kPageProteinChemistry:
      return std::make_unique<PropPageProteinChemistry>(context, preferences);
    default:
      return nullptr;
  }
}

}  // namespace wizard
