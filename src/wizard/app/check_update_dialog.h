#pragma once

#include "platform/ui/dialog_model.h"
#include "app/update_checker.h"
#include "app/wizard_context.h"

namespace wizard {

// The dialog "Parvex Wizard " (183) of the update check: the interval to check at, whether to
// check in the background, "Check for updates now" and "Remind me later".
class CheckUpdateDialog : public plat::ui::DialogModel {
 public:
  static constexpr int kTemplateId = 183;
  static constexpr int kInterval = 1059;
  static constexpr int kBackground = 1029;
  static constexpr int kCheckNow = 1057;
  static constexpr int kRemindLater = 1058;
  static constexpr int kIntroduction = 1060;
  static constexpr int kPrivacy = 1061;

  CheckUpdateDialog(UpdateChecker& checker, const WizardContext& context);

 protected:
  void onInit() override;
  void onCommand(int id) override;

 private:
  void storeChoices();

  UpdateChecker& checker_;
  WizardContext context_;
};

}  // namespace wizard
