/*
 * Shows the stored user name and e-mail address whenever the page becomes active, and copies both
 * fields back when it is left or confirmed. The text is taken as typed, without a check, so an
 * emptied field stores an empty text.
 */
#include "preferences/prop_page_user_id.h"

#include "preferences/wizard_preferences.h"

namespace wizard {

PropPageUserID::PropPageUserID(WizardPreferences& preferences)
    : WizardToolTipPropPage(kTemplateId, L"User Identification"), preferences_(preferences) {}

void PropPageUserID::onSetActive() {
  setText(kName, preferences_.searchUserName);
  setText(kEmail, preferences_.email);
}

int PropPageUserID::onKillActive() {
  store();
  return 0;
}

int PropPageUserID::onPageOk() {
  store();
  return 0;
}

void PropPageUserID::addToolTips() {
  setTooltip(kName, L"This name will appear at the top of the Parvex result report\n"
                    L"and in the Parvex search log. You must specify a name\n"
                    L"when submitting searches to the Halvorn public web site");
  setTooltip(kEmail, L"If you submit a search to the Halvorn public web site,\n"
                     L"and the connection is lost, a link to your search results will be emailed this address.\n"
                     L"You must specify a valid address when submitting searches to the Halvorn public web site");
}

// Writes whatever the two fields hold, so it relies on onSetActive having filled them from the
// preferences before.
void PropPageUserID::store() {
  preferences_.searchUserName = text(kName);
  preferences_.email = text(kEmail);
}

}  // namespace wizard
