/*
 * Tests a server entry in two stages and reports the findings in one message box. run first asks
 * the parameter script; only a server that answers gets a session, with which securityLines
 * probes, logs in and checks the search permission. Each step that fails ends the report early.
 */
#include "server/server_url_test.h"

#include "server/server_session.h"
#include "app/wizard_text.h"

namespace wizard {

using plat::ui::MessageIcon;

std::wstring ServerUrlTest::run(ServerEntry& entry) {
  ServerSession session(context_);
  const int32_t state = entry.checkParameterScript(context_);
  if (state == ServerEntry::kNotReachable) {
    const std::wstring text = fillPlaceholders(wizardString(211), {entry.statusText()});
    show(text, MessageIcon::Warning);
    return text;
  }
  if (state != ServerEntry::kAnswers) return std::wstring();
  session.attach(entry);
  const std::wstring report = wizardString(212) + securityLines(session, entry);
  show(report, MessageIcon::Information);
  // Needed because the session's destructor does not log out.
  session.logout();
  return report;
}

std::wstring ServerUrlTest::securityLines(ServerSession& session, ServerEntry& entry) const {
  std::wstring probedId;
  // Only a true result calls for a login. Otherwise an id means that security is off, and without
  // one the report gets no security line.
  if (!session.probeSecurity(probedId)) return probedId.empty() ? std::wstring() : L"\n" + wizardString(213);
  std::wstring lines = L"\n" + wizardString(214);
  if (!session.login(entry.userName(), entry.password()))
    return lines + L"\n" + fillPlaceholders(wizardString(210), {session.errorText()});
  if (!entry.userName().empty()) lines += L"\n" + fillPlaceholders(wizardString(207), {entry.userName()});
  lines += L"\n" + fillPlaceholders(wizardString(206), {maskedSecret(session.sessionId())});
  lines += L"\n" + wizardString(session.checkSearchPermission() ? 208 : 209);
  return lines;
}

void ServerUrlTest::show(const std::wstring& text, MessageIcon icon) const {
  context_.ui.message(text, L"Parvex Wizard", icon, plat::ui::MessageButtons::Ok);
}

}  // namespace wizard
