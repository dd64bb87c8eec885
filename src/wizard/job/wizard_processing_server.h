#pragma once
// The application's ProcessingServer: the job dialog's server side over the application's
// preferences and login session: the search permission (reconnecting the session when it lacks
// it), the current server's version, and the search submission built from the preferences with
// the session's id.

#include "job/processing_server.h"
#include "server/server_session.h"
#include "app/wizard_context.h"
#include "preferences/wizard_preferences.h"

namespace wizard {

class WizardProcessingServer : public ProcessingServer {
 public:
  WizardProcessingServer(const WizardContext& context, WizardPreferences& preferences, ServerSession& session)
      : context_(context), preferences_(preferences), session_(session) {}

  bool ensureSearchPermission(std::wstring& reason) override;
  bool acceptsNegativeIons() override;
  std::wstring serverUrl() const override;
  std::shared_ptr<ServerRequest> makeSubmission(const std::wstring& title, const SearchPeakList& peaks,
                                                std::shared_ptr<ServerMessageTarget> target) override;

 private:
  WizardContext context_;
  WizardPreferences& preferences_;
  ServerSession& session_;
};

}  // namespace wizard
