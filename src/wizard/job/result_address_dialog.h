#pragma once

#include <string>

#include "platform/ui/dialog_model.h"

namespace wizard {

// The result page that the browser did not open (230): why, and the page's whole address in a
// read-only field, from which the user selects and copies it; OK (or Escape) closes it.
class ResultAddressDialog : public plat::ui::DialogModel {
 public:
  static constexpr int kTemplateId = 230;
  static constexpr int kReason = 1001;
  static constexpr int kAddress = 1002;

  // `reason`: why the browser did not open it, in a few words.
  ResultAddressDialog(std::wstring reason, std::wstring address);

 protected:
  void onInit() override;

 private:
  std::wstring reason_;
  std::wstring address_;
};

}  // namespace wizard
