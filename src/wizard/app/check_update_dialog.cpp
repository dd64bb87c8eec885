/*
 * Fills the update dialog from the checker's settings and acts on its two buttons. Both buttons
 * first write the interval and the background choice back to the checker; one then postpones the
 * check, the other runs it and reports the result. The checker is held by reference, so it must
 * outlive the dialog.
 */
#include "app/check_update_dialog.h"

namespace wizard {

CheckUpdateDialog::CheckUpdateDialog(UpdateChecker& checker, const WizardContext& context)
    : DialogModel(kTemplateId), checker_(checker), context_(context) {
  // Named before it is opened: where no one can answer, the question names the dialog unopened.
  setCaption(L"Parvex Wizard ");
}

void CheckUpdateDialog::onInit() {
  setCaption(L"Parvex Wizard ");
  setText(kIntroduction, L"Parvex Wizard can automatically check for updates on the Halvorn public web site.");
  setText(kPrivacy,
          L"No personal information will be sent to the Halvorn web server. The only information sent will be the "
          L"Parvex Wizard version number");
  setText(kBackground, L"Check for updates in the background");
  setText(kCheckNow, L"Check for updates now");
  setText(kRemindLater, L"Remind me later");
  plat::ui::ControlState& combo = control(kInterval);
  combo.items.clear();
  combo.selection = -1;
  for (const std::wstring& choice : checker_.intervalChoices()) {
    // The size before the push is the index this choice is about to get. An interval that matches
    // no choice leaves the selection at -1 and survives only as the combo's text.
    if (choice == checker_.interval()) combo.selection = static_cast<int>(combo.items.size());
    combo.items.push_back(plat::ui::ListItem{choice, 0});
  }
  combo.text = checker_.interval();
  setChecked(kBackground, checker_.background());
}

void CheckUpdateDialog::storeChoices() {
  const plat::ui::ControlState& combo = control(kInterval);
  // Without a valid selection the combo's text is stored, so an unlisted interval set by onInit is
  // kept.
  const bool listed = combo.selection >= 0 && combo.selection < static_cast<int>(combo.items.size());
  checker_.setInterval(listed ? combo.items[combo.selection].text : combo.text);
  checker_.setBackground(isChecked(kBackground));
}

void CheckUpdateDialog::onCommand(int id) {
  if (id == kRemindLater) {
    storeChoices();
    // Postponing counts as a check made, though no request is sent.
    checker_.markChecked();
    endDialog(plat::ui::kResultOk);
    return;
  }
  if (id != kCheckNow) return;
  storeChoices();
  if (!checker_.checkNow(&context_.ui)) {
    context_.ui.message(checker_.errorText(), L"Parvex Wizard", plat::ui::MessageIcon::Error,
                        plat::ui::MessageButtons::Ok);
    // A failed check leaves the dialog open for another try; the choices are already stored.
    return;
  }
  if (checker_.updateUrl().empty()) {
    context_.ui.message(L"No Parvex Wizard update is available", L"Parvex Wizard",
                        plat::ui::MessageIcon::Information, plat::ui::MessageButtons::Ok);
  } else {
    context_.ui.openInBrowser(checker_.updateUrl());
  }
  endDialog(plat::ui::kResultOk);
}

}  // namespace wizard
