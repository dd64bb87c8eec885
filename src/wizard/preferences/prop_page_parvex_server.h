#pragma once

#include <memory>
#include <string>
#include <vector>

#include "preferences/preference_services.h"
#include "app/wizard_context.h"
#include "preferences/wizard_tool_tip_prop_page.h"

namespace wizard {

class ServerSession;
class WizardPreferences;

// The preference page "Parvex Server" (109): the list of search-server addresses with the
// current one, the HTTP access (time-out, access mode, proxy, protocol) and the user and
// password for secured servers. The page edits its own copy of the address list. When the
// current server, the user or the password has changed since the page was shown, leaving it
// logs in again and fetches the server's lists, and a failure keeps the user on the page.
// "Test URL" reports what the chosen server says about itself.
class PropPageParvexServer : public WizardToolTipPropPage {
 public:
  static constexpr int kTemplateId = 109;
  static constexpr int kServerList = 1017;
  static constexpr int kAddUrl = 1018;
  static constexpr int kEditUrl = 1019;
  static constexpr int kRemoveUrl = 1020;
  static constexpr int kTestUrl = 1053;
  static constexpr int kTimeout = 1021;
  static constexpr int kAccess = 1040;
  static constexpr int kProxy = 1022;
  static constexpr int kHttp10 = 1023;
  static constexpr int kHttp11 = 1024;
  static constexpr int kUser = 1070;
  static constexpr int kPassword = 1071;

  PropPageParvexServer(const WizardContext& context, WizardPreferences& preferences,
                       const PreferenceServices& services);
  ~PropPageParvexServer() override;

  // Normalises `text` in place (one trailing "/" dropped, "http://" put in front unless it
  // starts with "http://" or "https://" in any letter case) and tells whether it is a usable
  // server address: an http or https address with a host whose path holds "cgi" in any case.
  static bool checkServerUrl(std::wstring& text);

  // Copies the controls into the preferences and makes the chosen server current.
  void storeToPreferences();
  // Logs in to the current server and fetches its lists; false, after telling the user why,
  // when the server cannot be used.
  bool applyServerChange();

  // The page's own copy of the address list.
  const std::vector<std::wstring>& servers() const { return servers_; }

 protected:
  void onInit() override;
  void onSetActive() override;
  int onKillActive() override;
  int onPageOk() override;
  void onCommand(int id) override;
  void onNotify(int id, plat::ui::Notification what, int delta) override;
  void addToolTips() override;

 private:
  void addUrl();
  void editUrl();
  void removeUrl();
  void testUrl();
  // Runs the address entry until the user gives a usable address (true, in `text`) or cancels.
  bool askForUrl(const std::wstring& caption, unsigned promptId, std::wstring& text) const;
  bool listed(const std::wstring& url) const;
  // Refills the address list from the page's copy and selects `index` (-1 none).
  void refillServers(int index);
  void updateUrlButtons();
  bool serverChanged() const;
  ServerSession& session();
  int message(const std::wstring& text, plat::ui::MessageIcon icon, plat::ui::MessageButtons buttons) const;

  WizardContext context_;
  WizardPreferences& preferences_;
  PreferenceServices services_;
  std::unique_ptr<ServerSession> ownSession_;  // when the application lends none
  std::vector<std::wstring> servers_;
  // The server, password and user as they were when the page was last shown.
  std::wstring shownUrl_;
  std::wstring shownPassword_;
  std::wstring shownUser_;
};

}  // namespace wizard
