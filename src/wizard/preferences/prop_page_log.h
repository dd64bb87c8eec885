#pragma once

#include <cstddef>
#include <memory>

#include "app/application_log.h"
#include "platform/ui/property_page_model.h"

namespace wizard {

// The preference page "Log" (113): the application log in one read-only edit, as it is each
// time the page is shown, with the caret at its end.
class PropPageLog : public plat::ui::PropertyPageModel {
 public:
  static constexpr int kTemplateId = 113;
  static constexpr int kText = 1025;

  explicit PropPageLog(std::shared_ptr<ApplicationLog> log);

  // The selection of the edit (start and end, in characters): the caret where both are equal.
  std::size_t selectionStart() const { return selectionStart_; }
  std::size_t selectionEnd() const { return selectionEnd_; }

 protected:
  void onSetActive() override;

 private:
  std::shared_ptr<ApplicationLog> log_;
  std::size_t selectionStart_ = 0;
  std::size_t selectionEnd_ = 0;
};

}  // namespace wizard
