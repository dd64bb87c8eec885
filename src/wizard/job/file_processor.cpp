/*
 * Runs one dropped file from the e-mail check to the result page in the browser. The job lock is
 * held from before the drop area shows processing until the page has been handed over, so a second
 * job cannot overlap. process gives false only when the job was not started; a job that ran and
 * failed still gives true.
 */
#include "job/file_processor.h"

#include <chrono>

#include "app/application_log.h"
#include "app/drop_area.h"
#include "app/wizard_text.h"
#include "job/result_address_dialog.h"

namespace wizard {

namespace {

constexpr wchar_t kBoxCaption[] = L"Parvex Wizard";

}  // namespace

bool FileProcessor::emailReady() {
  // The host is searched for as a substring without regard to ASCII case. An empty host would be
  // found in every address, hence the separate test.
  const bool publicServer = !publicServerHost_.empty() &&
                            asciiLower(host_.currentServerUrl()).find(asciiLower(publicServerHost_)) != std::wstring::npos;
  if (!publicServer || !trimmed(host_.email()).empty()) return true;
  context_.ui.message(wizardString(184), kBoxCaption, plat::ui::MessageIcon::Error, plat::ui::MessageButtons::Ok);
  host_.openUserPage();
  // The address is read again because the user may have closed the page without entering one.
  return !trimmed(host_.email()).empty();
}

void FileProcessor::reportUnopenedPage(const std::wstring& page, const std::wstring& address) {
  const std::wstring given = context_.ui.browser != nullptr ? context_.ui.browser->failureReason() : L"";
  const std::wstring reason = given.empty() ? std::wstring(L"no browser could be started") : given;
  // The log gets the page without the session's identifier; the user gets the whole address.
  if (context_.log)
    context_.log->add(kLogError, L"The result page could not be opened in the browser (" + reason + L"): " + page);
  ResultAddressDialog dialog(reason, address);
  context_.ui.runModal(dialog);
}

bool FileProcessor::process(const std::wstring& path, int32_t format) {
  if (!emailReady()) return false;
  if (!lock_.tryTake(std::chrono::milliseconds(kJobLockWaitMs))) return false;
  host_.setDropAreaState(DropArea::kProcessing);
  std::wstring resultUrl;
  if (host_.runJob(path, format, resultUrl)) {
    // The browser's command line is readable by every local user: no password goes there.
    const std::wstring page = withoutUserInfo(host_.currentServerUrl()) + L"/" + resultUrl;
    // Comes before sessionQuery is read, so the address carries the session as it stands after
    // reconnecting.
    if (!host_.hasSearchPermission()) host_.reconnect();
    const std::wstring address = page + host_.sessionQuery();
    if (!context_.ui.openInBrowser(address)) reportUnopenedPage(page, address);
  }
  lock_.release();
  host_.setDropAreaState(DropArea::kReady);
  return true;
}

}  // namespace wizard
