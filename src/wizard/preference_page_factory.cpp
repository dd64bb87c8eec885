#include "preference_page_factory.h"

#include "preference_page_ids.h"
#include "wizard_preferences.h"

namespace wizard {

std::unique_ptr<plat::ui::PropertyPageModel> makePreferencePage(int pageId, const WizardContext& context,
                                                                WizardPreferences& preferences) {
  (void)context;
  (void)preferences;
  switch (pageId) {
    default:
      return nullptr;
  }
}

}  // namespace wizard
