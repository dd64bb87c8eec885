#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace halvorn {
class pv_connection_settings;
}

namespace wizard {

struct RequestOutcome;
struct WizardContext;

// One search server of the preferences: its address (always ending in "/"), the host derived
// from it, the login credentials kept for it, how its requests reach it (access mode, HTTP
// mode, time-out, proxy) and what the last checks found out about it.
//
// A copy (copy construction or `assign`) takes the address, credentials and version but keeps
// the default access settings: the preferences set those on the current entry only.
class ServerEntry {
 public:
  // Check states.
  enum CheckState : int32_t { kNotChecked = 0, kAnswers = 1, kNotReachable = 2, kReportsProblem = 3 };

  ServerEntry() = default;
  explicit ServerEntry(const std::wstring& url) { setUrl(url); }
  ServerEntry(const ServerEntry& other) { assign(other); }
  ServerEntry& operator=(const ServerEntry& other) {
    if (this != &other) assign(other);
    return *this;
  }

  // A copy that keeps this entry's access settings too (for the requests bound to it).
  std::shared_ptr<ServerEntry> withAccessSettings() const;

  void assign(const ServerEntry& other);
  // Stores the URL with a "/" appended unless it ends in one, empties the version and derives
  // host and host key.
  void setUrl(const std::wstring& url);

  const std::wstring& url() const { return url_; }
  const std::wstring& host() const { return host_; }
  const std::wstring& hostKey() const { return hostKey_; }
  const std::wstring& statusText() const { return statusText_; }
  int32_t checkState() const { return checkState_; }
  const std::wstring& userName() const { return userName_; }
  void setUserName(const std::wstring& name) { userName_ = name; }
  const std::wstring& password() const { return password_; }
  void setPassword(const std::wstring& password) { password_ = password; }
  const std::wstring& version() const { return version_; }

  // Access settings: mode 0 direct, 1 the system's settings, 2 the named proxy; HTTP mode 0
  // HTTP 1.0, 1 HTTP 1.1, 2 the system default; a time-out of 0 or less means 60 seconds.
  const std::wstring& proxyServer() const { return proxyServer_; }
  void setProxyServer(const std::wstring& server) { proxyServer_ = server; }
  int32_t accessMode() const { return accessMode_; }
  void setAccessMode(int32_t mode) { accessMode_ = mode; }
  int32_t httpMode() const { return httpMode_; }
  void setHttpMode(int32_t mode) { httpMode_ = mode; }
  int32_t timeoutSeconds() const { return timeoutSeconds_; }
  void setTimeoutSeconds(int32_t seconds) { timeoutSeconds_ = seconds; }

  // Gives the parser library's settings this entry's proxy type and server, HTTP protocol and
  // connection time-out; nothing without settings.
  void applyTo(halvorn::pv_connection_settings* settings) const;

  // Fetches "get_params.pl": state 1 for a plain-text answer, 2 for a failed GET or a page.
  int32_t checkParameterScript(const WizardContext& context);
  // Fetches "client.pl?version" and reads the version from it (see the .cpp); returns the state.
  int32_t checkVersion(const WizardContext& context);
  // Whether the server's version is at least major.minor.patch; -1 for minor or patch means
  // any. Checks the version first when it is not known yet.
  bool versionAtLeast(const WizardContext& context, int major, int minor, int patch);

 private:
  // A GET of the URL followed by `script` through the progress dialog, under the wait cursor.
  RequestOutcome fetch(const WizardContext& context, const std::wstring& script);

  std::wstring proxyServer_;
  int32_t accessMode_ = 1;
  int32_t httpMode_ = 2;
  int32_t timeoutSeconds_ = 0;
  std::wstring url_;
  std::wstring host_;
  std::wstring hostKey_;
  std::wstring statusText_;
  int32_t checkState_ = kNotChecked;
  std::wstring userName_;
  std::wstring password_;
  std::wstring version_;
};

}  // namespace wizard
