#pragma once

#include "preferences/wizard_tool_tip_prop_page.h"

namespace wizard {

class WizardPreferences;

// The preference page "User Identification" (186): the name and e-mail address sent with every
// search. It never refuses to be left.
class PropPageUserID : public WizardToolTipPropPage {
 public:
  static constexpr int kTemplateId = 186;
  static constexpr int kName = 1015;
  static constexpr int kEmail = 1016;

  explicit PropPageUserID(WizardPreferences& preferences);

 protected:
  void onSetActive() override;
  int onKillActive() override;
  int onPageOk() override;
  void addToolTips() override;

 private:
  void store();

  WizardPreferences& preferences_;
};

}  // namespace wizard
