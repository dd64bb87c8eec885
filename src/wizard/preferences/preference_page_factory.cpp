/*
 * Maps a dialog id to a newly built page model and hands its ownership to the caller. The settings
 * pages work on the caller's preferences object, so that object has to outlive them. The log page
 * needs just the context's log, and the server and About pages also draw on the services.
 */
#include "preferences/preference_page_factory.h"

#include "preferences/maker_addresses.h"
#include "preferences/preference_page_ids.h"
#include "preferences/prop_page_about.h"
#include "preferences/prop_page_data_file.h"
#include "preferences/prop_page_log.h"
#include "preferences/prop_page_parvex_server.h"
#include "preferences/prop_page_peak_picking.h"
#include "preferences/prop_page_protein_chemistry.h"
#include "preferences/prop_page_search.h"
#include "preferences/prop_page_stop_masses.h"
#include "preferences/prop_page_user_id.h"
#include "preferences/wizard_preferences.h"

namespace wizard {

std::unique_ptr<plat::ui::PropertyPageModel> makePreferencePage(int pageId, const WizardContext& context,
                                                                WizardPreferences& preferences,
                                                                const PreferenceServices& services) {
  switch (pageId) {
    // The ids are dialog numbers, not tab positions: 107 makes this page although it comes first
    // in the tab order.
    case kPageDataFile: return std::make_unique<PropPageDataFile>(context, preferences);
    case kPagePeakPicking: return std::make_unique<PropPagePeakPicking>(context, preferences);
    case kPageSearch: return std::make_unique<PropPageSearch>(context, preferences);
    case kPageProteinChemistry: return std::make_unique<PropPageProteinChemistry>(context, preferences);
    case kPageServer: return std::make_unique<PropPageParvexServer>(context, preferences, services);
    case kPageUserId: return std::make_unique<PropPageUserID>(preferences);
    case kPageStopMasses: return std::make_unique<PropPageStopMasses>(context, preferences);
    case kPageLog: return std::make_unique<PropPageLog>(context.log);
    // The profile's addresses are loaded only when the caller gave no web site, so a named site
    // costs no profile access.
    case kPageAbout: {
      // The link goes to the maker's web site as the profile sets it, unless the caller names one.
      const std::wstring webSite =
          services.webSite.empty() ? MakerAddresses::load(ApplicationProfile()).webSite : services.webSite;
      return std::make_unique<PropPageAbout>(context, services.updateChecker, webSite);
    }
    default:
      // An unknown id, such as 105, ends here, so callers have to test the result before using it.
      return nullptr;
  }
}

}  // namespace wizard
