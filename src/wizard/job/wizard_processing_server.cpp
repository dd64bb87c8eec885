/*
 * Answers the job dialog's server questions from the preferences and the login session, both held
 * by reference and so required to outlive this object. A submission takes its connection settings
 * and search parameters from the preferences, and its session id from the session as it stands at
 * that moment.
 */
#include "job/wizard_processing_server.h"

#include "server/search_submission.h"

namespace wizard {

bool WizardProcessingServer::ensureSearchPermission(std::wstring& reason) {
  if (session_.checkSearchPermission()) return true;
  // Tried only when the session lacks the permission. `reason` is written only if this fails as
  // well.
  if (session_.reconnect(preferences_.currentServerEntry())) return true;
  reason = session_.errorText();
  return false;
}

bool WizardProcessingServer::acceptsNegativeIons() {
  return preferences_.currentServerEntry().versionAtLeast(context_, 2, 1, -1);
}

std::wstring WizardProcessingServer::serverUrl() const {
  return preferences_.currentServer ? preferences_.currentServer->url() : preferences_.currentServerUrl();
}

std::shared_ptr<ServerRequest> WizardProcessingServer::makeSubmission(const std::wstring& title,
                                                                      const SearchPeakList& peaks,
                                                                      std::shared_ptr<ServerMessageTarget> target) {
  std::shared_ptr<ServerConnectionSettings> settings = preferences_.makeConnectionSettings();
  settings->sessionId = session_.sessionId();
  std::shared_ptr<SearchParameters> parameters = preferences_.makeSearchParameters();
  parameters->title = title;
  // The worker may outlive the job: the search keeps its own copy of the peaks.
  parameters->peaks = std::make_shared<SearchPeakList>(peaks);
  return std::make_shared<SearchSubmission>(std::move(settings), std::move(target), std::move(parameters));
}

}  // namespace wizard
