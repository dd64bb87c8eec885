/*
 * Takes a snapshot of the log at each activation and shows an empty edit when no log was given.
 */
#include "preferences/prop_page_log.h"

namespace wizard {

PropPageLog::PropPageLog(std::shared_ptr<ApplicationLog> log)
    : plat::ui::PropertyPageModel(kTemplateId, L"Log"), log_(std::move(log)) {}

void PropPageLog::onSetActive() {
  setText(kText, log_ ? log_->text() : std::wstring());
  selectionStart_ = selectionEnd_ = text(kText).size();
}

}  // namespace wizard
