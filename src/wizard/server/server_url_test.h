#pragma once

#include <string>

#include "server/server_entry.h"
#include "app/wizard_context.h"

namespace wizard {

class ServerSession;

// The "Test URL" check of the server page: asks the server's parameter script whether it is a
// search server, then probes its security with a session of its own (logging in with the
// entry's user where security is on) and shows what it found in one message box. The session
// id appears in the report only shortened: it is a secret.
class ServerUrlTest {
 public:
  explicit ServerUrlTest(const WizardContext& context) : context_(context) {}

  // Checks `entry` and shows the outcome: the report for a search server (information), message
  // 211 with the entry's status text when the server did not answer as one (warning), nothing
  // for other answers. Returns the text shown, empty when none.
  std::wstring run(ServerEntry& entry);

 private:
  // The report's lines on the server's security, each after a line feed.
  std::wstring securityLines(ServerSession& session, ServerEntry& entry) const;
  void show(const std::wstring& text, plat::ui::MessageIcon icon) const;

  WizardContext context_;
};

}  // namespace wizard
