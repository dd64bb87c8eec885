#include "job/file_processor.h"

#include <chrono>

#include "app/drop_area.h"
#include "app/wizard_text.h"

namespace wizard {

namespace {

constexpr wchar_t kBoxCaption[] = L"Parvex Wizard";

}  // namespace

bool FileProcessor::emailReady() {
  const bool publicServer = !publicServerHost_.empty() &&
                            asciiLower(host_.currentServerUrl()).find(asciiLower(publicServerHost_)) != std::wstring::npos;
  if (!publicServer || !trimmed(host_.email()).empty()) return true;
  context_.ui.message(wizardString(184), kBoxCaption, plat::ui::MessageIcon::Error, plat::ui::MessageButtons::Ok);
  host_.openUserPage();
  return !trimmed(host_.email()).empty();
}

bool FileProcessor::process(const std::wstring& path, int32_t format) {
  if (!emailReady()) return false;
  if (!lock_.tryTake(std::chrono::milliseconds(kJobLockWaitMs))) return false;
  host_.setDropAreaState(DropArea::kProcessing);
  std::wstring resultUrl;
  if (host_.runJob(path, format, resultUrl)) {
    // The browser's command line is readable by every local user: no password goes there.
    std::wstring address = withoutUserInfo(host_.currentServerUrl()) + L"/" + resultUrl;
    if (!host_.hasSearchPermission()) host_.reconnect();
    address += host_.sessionQuery();
    context_.ui.openInBrowser(address);
  }
  lock_.release();
  host_.setDropAreaState(DropArea::kReady);
  return true;
}

}  // namespace wizard
