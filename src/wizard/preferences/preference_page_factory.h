#pragma once

#include <memory>

#include "platform/ui/property_page_model.h"
#include "preferences/preference_services.h"
#include "app/wizard_context.h"

namespace wizard {

class WizardPreferences;

// Makes the preference page with the dialog id `pageId` (PreferencePageId) over
// `preferences`, lending it the application's `services`; null for an id that names no page.
std::unique_ptr<plat::ui::PropertyPageModel> makePreferencePage(int pageId, const WizardContext& context,
                                                                WizardPreferences& preferences,
                                                                const PreferenceServices& services = {});

}  // namespace wizard
