#include "job/result_address_dialog.h"

#include "app/wizard_context.h"

namespace wizard {

ResultAddressDialog::ResultAddressDialog(std::wstring reason, std::wstring address)
    : DialogModel(kTemplateId), reason_(std::move(reason)), address_(std::move(address)) {
  // Named before it is opened: where no one can answer, the question names the dialog unopened.
  setCaption(kWizardCaption);
}

void ResultAddressDialog::onInit() {
  setCaption(kWizardCaption);
  setText(kReason, L"The search has finished, but its result page could not be opened in the browser (" + reason_ +
                       L"). Open this address to see it:");
  setText(kAddress, address_);
}

}  // namespace wizard
