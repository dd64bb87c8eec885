/*
 * Derives host names from a search server's address and asks its scripts whether it answers and
 * which version it has. Both checks go through fetch, which empties the status text, and then
 * record state and text themselves. The version is kept between calls: setUrl empties it, and
 * versionAtLeast asks the server only while it is empty.
 */
#include "server/server_entry.h"

#include <cstdlib>

#include "server/http_get_request.h"
#include "pal/ansi_code_page.h"
#include "core/pv_connection_settings.h"
#include "server/request_progress_dialog.h"
#include "server/server_request.h"
#include "app/wizard_context.h"
#include "app/wizard_text.h"
#include "platform/ui/wait_cursor.h"

namespace wizard {

using halvorn::pv_connection_settings;

namespace {

constexpr int kDefaultHttpPort = 80;

// The leading decimal number of `text` (after blanks), 0 when there is none. Read in 64 bits,
// and held at the largest value beyond them, so a large part never wraps to a small one.
int64_t leadingNumber(const std::wstring& text) { return std::wcstoll(text.c_str(), nullptr, 10); }

// The three parts of "major.minor.patch"; a part that cannot be read is 0.
void splitVersion(const std::wstring& version, int64_t parts[3]) {
  // begin is the start of the next part. After the last part it is set beyond the end, which the
  // test in the loop catches before substr could throw: "2.1" gives 2, 1, 0.
  std::size_t begin = 0;
  for (int i = 0; i < 3; ++i) {
    parts[i] = 0;
    if (begin > version.size()) continue;
    const std::size_t end = version.find(L'.', begin);
    parts[i] = leadingNumber(version.substr(begin, end == std::wstring::npos ? std::wstring::npos : end - begin));
    begin = end == std::wstring::npos ? version.size() + 1 : end + 1;
  }
}

}  // namespace

std::shared_ptr<ServerEntry> ServerEntry::withAccessSettings() const {
  // The copy constructor goes through assign, which leaves out the access settings, so they are
  // copied one by one here. A new access field needs its own line.
  auto copy = std::make_shared<ServerEntry>(*this);
  copy->proxyServer_ = proxyServer_;
  copy->accessMode_ = accessMode_;
  copy->httpMode_ = httpMode_;
  copy->timeoutSeconds_ = timeoutSeconds_;
  return copy;
}

void ServerEntry::assign(const ServerEntry& other) {
  // Comes first because setUrl empties the version, which is copied further down.
  setUrl(other.url_);
  checkState_ = kNotChecked;
  statusText_.clear();
  userName_ = other.userName_;
  password_ = other.password_;
  version_ = other.version_;
}

void ServerEntry::setUrl(const std::wstring& url) {
  url_ = url;
  version_.clear();
  // The empty test guards back(), which is undefined on an empty string. An empty URL becomes "/".
  if (url_.empty() || url_.back() != L'/') url_ += L'/';
  host_.clear();
  CrackedUrl parts;
  if (ServerRequest::crackUrl(PAL::toAnsiCodePage(url_), parts)) {
    host_ = PAL::fromAnsiCodePage(parts.host);
    if (parts.port != kDefaultHttpPort) host_ += L":" + std::to_wstring(parts.port);
  }
  hostKey_ = replaceAll(host_, L":", L"-");
}

void ServerEntry::applyTo(pv_connection_settings* settings) const {
  if (settings == nullptr) return;
  // The server first: a named server would otherwise switch the type to "specify".
  settings->setProxyServer(PAL::toAnsiCodePage(proxyServer_));
  // These casts rely on the mode numbers matching the library's enumerators, so neither side can
  // be renumbered alone.
  settings->setProxyServerType(static_cast<pv_connection_settings::PROXY_TYPE>(accessMode_));
  settings->setHttpProtocol(static_cast<pv_connection_settings::HTTP_PROTOCOL>(httpMode_));
  settings->setConnectionTimeout(timeoutSeconds_);
}

RequestOutcome ServerEntry::fetch(const WizardContext& context, const std::wstring& script) {
  plat::ui::WaitCursor wait(context.ui);
  auto request = std::make_shared<HttpGetRequest>(withAccessSettings(), context.log);
  const RequestOutcome outcome = RequestProgressDialog::fetchText(context, request, maskAddressSecrets(url_), url_ + script, L"");
  // Emptied after the dialog returns, so a caller must set its own status text after the fetch.
  statusText_.clear();
  return outcome;
}

int32_t ServerEntry::checkParameterScript(const WizardContext& context) {
  const RequestOutcome fetched = fetch(context, L"get_params.pl");
  if (fetched.failed || fetched.reply.find(L"HTML") != std::wstring::npos) {
    checkState_ = kNotReachable;
    statusText_ = fetched.errorText;
    return checkState_;
  }
  checkState_ = kAnswers;
  return checkState_;
}

int32_t ServerEntry::checkVersion(const WizardContext& context) {
  version_.clear();
  const RequestOutcome fetched = fetch(context, L"client.pl?version");
  if (fetched.failed) {
    checkState_ = kNotReachable;
    statusText_ = fetched.errorText;
    return checkState_;
  }
  // Tested before "HTML", so a page that mentions a problem counts as state 3 and its text is
  // kept.
  if (fetched.reply.find(L"problem") != std::wstring::npos) {
    checkState_ = kReportsProblem;
    statusText_ = trimmed(fetched.reply);
    return checkState_;
  }
  if (fetched.reply.find(L"HTML") != std::wstring::npos) {
    checkState_ = kNotReachable;
    statusText_ = fetched.errorText;
    return checkState_;
  }
  checkState_ = kAnswers;
  static const std::wstring kMarker = L"Version ";
  const std::size_t at = fetched.reply.find(kMarker);
  // The marker counts only with text in front of it: "Parvex Version 2.3.1" gives "2.3.1". Without
  // a usable marker the state stays kAnswers and the version empty.
  if (at != std::wstring::npos && at >= 1) version_ = trimmed(fetched.reply.substr(at + kMarker.size()));
  if (version_ == L"2.1.0") {
    // 2.0.x servers answer 2.1.0 too; only 2.1.0 itself has the security script.
    const RequestOutcome security = fetch(context, L"login.pl?issecurityenabled");
    // With "2.0.0" stored, a later question for at least 2.1.0 is answered with no.
    if (security.failed || security.reply.empty()) version_ = L"2.0.0";
  }
  return checkState_;
}

bool ServerEntry::versionAtLeast(const WizardContext& context, int major, int minor, int patch) {
  // A server that yields no version is asked again on the next call.
  if (version_.empty()) checkVersion(context);
  if (version_.empty()) return false;
  int64_t server[3];
  splitVersion(version_, server);
  // Parts are compared as numbers, the first difference deciding: 2.10.0 is at least 2.9.0 because
  // 10 > 9. With minor -1 an equal major is enough, and patch is not looked at.
  if (server[0] != major) return server[0] > major;
  if (minor == -1 || server[1] > minor) return true;
  if (server[1] < minor) return false;
  return patch == -1 || server[2] >= patch;
}

}  // namespace wizard
