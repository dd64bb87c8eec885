/*
 * Moves the server settings between the controls and the preferences, and proves a changed server
 * by logging in to it. Activation copies the preferences into the controls and remembers the
 * address, user and password as a snapshot. Adding, editing and removing work on the page's own
 * address list, which reaches the preferences only through storeToPreferences. Leaving the page
 * stores first, then compares the preferences with the snapshot, and on a difference runs
 * applyServerChange. The item data of the server list ties each entry to its position in the
 * page's list, so every change to that list is followed by a refill.
 */
#include "preferences/prop_page_parvex_server.h"

#include "app/leading_number.h"
#include "pal/ansi_code_page.h"
#include "platform/http/url_masking.h"
#include "platform/ui/wait_cursor.h"
#include "server/server_message_target.h"
#include "server/server_request.h"
#include "server/server_session.h"
#include "server/server_url_test.h"
#include "preferences/text_entry_dialog.h"
#include "preferences/wizard_preferences.h"
#include "app/wizard_text.h"

namespace wizard {

using plat::ui::MessageButtons;
using plat::ui::MessageIcon;

namespace {

constexpr wchar_t kBoxCaption[] = L"Parvex Wizard";

// The entries of the HTTP access list with their item data (the preference's values).
const struct {
  const wchar_t* text;
  int32_t access;
} kAccessEntries[] = {{L"Registry Default", 1}, {L"Direct Connection", 2}, {L"Proxy Server", 3}};

bool startsWithNoCase(const std::wstring& text, const std::wstring& prefix) {
  // Only the text is lowered, so the prefix has to be given in lower case.
  return text.size() >= prefix.size() && asciiLower(text.substr(0, prefix.size())) == prefix;
}

// Whether the port behind the host of `url` (when the address names one) is a number from 1
// to 65535: "http://ftp://h/cgi" names the host "ftp" with an empty port and is no address.
bool portIsValid(const std::string& url) {
  const plat::http::UrlAuthority authority = plat::http::splitAuthority(url);
  const std::string hostPort = url.substr(authority.hostBegin, authority.end - authority.hostBegin);
  const std::size_t colon = hostPort.find(':');
  if (colon == std::string::npos) return true;
  const std::string port = hostPort.substr(colon + 1);
  // At most five digits reach the conversion, so it cannot overflow: "99999" is converted and
  // fails the range check below, while "123456" is refused here. A sign or a blank is refused as
  // well.
  if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return false;
  const int number = std::stoi(port);
  return number >= 1 && number <= 65535;
}

}  // namespace

PropPageParvexServer::PropPageParvexServer(const WizardContext& context, WizardPreferences& preferences,
                                           const PreferenceServices& services)
    : WizardToolTipPropPage(kTemplateId, L"Parvex Server"),
      context_(context),
      preferences_(preferences),
      services_(services) {
  // Without a target from the application, the page makes its own, so the parameter retrieval is
  // handed an object in either case.
  if (!services_.serverTarget) services_.serverTarget = std::make_shared<ServerMessageTarget>(nullptr);
}

// Defined here, where the session's header is included: the class header only declares
// ServerSession, and deleting through the unique_ptr needs the complete type.
PropPageParvexServer::~PropPageParvexServer() = default;

bool PropPageParvexServer::checkServerUrl(std::wstring& text) {
  if (!text.empty() && text.back() == L'/') text.pop_back();
  if (!startsWithNoCase(text, L"http://") && !startsWithNoCase(text, L"https://")) text = L"http://" + text;
  const std::string address = PAL::toAnsiCodePage(text);
  CrackedUrl parts;
  if (!ServerRequest::crackUrl(address, parts) || !portIsValid(address)) return false;
  if (parts.service != ServiceType::Http && parts.service != ServiceType::Https) return false;
  if (parts.host.empty()) return false;
  // Only the path is searched, so "cgi" in the host name alone does not count.
  return asciiLower(PAL::fromAnsiCodePage(parts.objectPath)).find(L"cgi") != std::wstring::npos;
}

void PropPageParvexServer::onInit() {
  setSorted(kAccess, true);
  // The access value travels as item data, so the position an entry takes in the sorted list does
  // not matter.
  for (const auto& entry : kAccessEntries) addItem(kAccess, entry.text, entry.access);
}

void PropPageParvexServer::onSetActive() {
  setText(kUser, preferences_.securityUser);
  setText(kPassword, preferences_.securityPassword);
  setText(kProxy, preferences_.httpProxy);
  setText(kTimeout, std::to_wstring(preferences_.httpTimeout));
  checkRadio(kHttp10, kHttp11, preferences_.httpProtocol == 0 ? kHttp10 : kHttp11);
  selectByData(kAccess, preferences_.httpAccess);
  // The copy has to be taken before the refill, which builds the list control from it.
  servers_ = preferences_.serverUrls;
  refillServers(preferences_.currentServerIndex);
  updateUrlButtons();
  // The snapshot is taken only here. After a change has been applied on leaving, serverChanged
  // therefore still answers true until the page is activated again.
  shownUrl_ = preferences_.currentServerUrl();
  shownPassword_ = preferences_.securityPassword;
  shownUser_ = preferences_.securityUser;
}

int PropPageParvexServer::onKillActive() {
  // Storing comes first because serverChanged and applyServerChange look at the preferences, not
  // at the controls. After a failed login the preferences thus already hold the new values; the
  // returned control id keeps the user here.
  storeToPreferences();
  if (serverChanged() && !applyServerChange()) return kServerList;
  return 0;
}

int PropPageParvexServer::onPageOk() {
  storeToPreferences();
  // A change was checked when the page was left; unchanged, OK checks the server once here.
  if (!serverChanged()) applyServerChange();
  return 0;
}

void PropPageParvexServer::onCommand(int id) {
  switch (id) {
    case kAddUrl: addUrl(); break;
    case kEditUrl: editUrl(); break;
    case kRemoveUrl: removeUrl(); break;
    case kTestUrl: testUrl(); break;
    default: break;
  }
}

void PropPageParvexServer::onNotify(int id, plat::ui::Notification what, int /*delta*/) {
  if (id == kServerList && what == plat::ui::Notification::SelectionChange) updateUrlButtons();
}

void PropPageParvexServer::addToolTips() {
  setTooltip(kServerList, L"Select a Parvex server.\nChoose Add URL to include your local Parvex server on the list.\n"
                          L"Default " + preferences_.defaultServerUrl + L" (Halvorn public web site)");
  setTooltip(kAddUrl, L"Add the URL for a new Parvex server to the list of available servers.\n"
                      L"URL must begin with http:// or https:// and end with cgi.");
  setTooltip(kEditUrl, L"Edit the currently selected Parvex server URL");
  setTooltip(kRemoveUrl, L"Remove the currently selected Parvex server URL");
  setTooltip(kTestUrl, L"Test connectivity to the currently selected Parvex server URL");
  setTooltip(kTimeout, L"Set a timeout for communication with the Parvex server.\nDefault: 7200 (2 hours)");
  setTooltip(kAccess, L"Specify how to connect to the Parvex server.\n"
                      L"Default is to use the existing settings defined in the registry.\n"
                      L"Do not change this setting unless you are having connectivity problems");
  setTooltip(kProxy, L"Do not enter anything here unless you are having connectivity problems\n"
                     L"and have specified proxy server in the HTTP Access control");
  const std::wstring protocol = L"If you are having connectivity problems, it may be worth trying\n"
                                L"the older HTTP/1.0 protocol. Default: HTTP/1.1";
  setTooltip(kHttp10, protocol);
  setTooltip(kHttp11, protocol);
  setTooltip(kUser, L"A valid user name for the Parvex Server.\nOnly required if Parvex security is enabled.");
  setTooltip(kPassword,
             L"The password for this user to access the Parvex Server.\nOnly required if Parvex security is enabled.");
}

void PropPageParvexServer::storeToPreferences() {
  preferences_.securityUser = text(kUser);
  preferences_.securityPassword = text(kPassword);
  preferences_.httpProxy = text(kProxy);
  preferences_.httpTimeout = leadingInt(text(kTimeout));
  preferences_.httpAccess = static_cast<int32_t>(selectedData(kAccess, preferences_.httpAccess));
  preferences_.httpProtocol = isChecked(kHttp10) ? 0 : 1;
  // The addresses go in before the selection, since the item data used as the index counts
  // positions in this new list.
  preferences_.serverUrls = servers_;
  preferences_.selectServer(static_cast<int32_t>(selectedData(kServerList, preferences_.currentServerIndex)));
}

bool PropPageParvexServer::applyServerChange() {
  // Works on whatever server is current in the preferences, so a caller with pending edits must
  // store them first.
  ServerEntry& entry = preferences_.currentServerEntry();
  ServerSession& login = session();
  if (!login.reconnect(entry)) {
    // A secured server gets an error naming the host, another one a warning with the error text
    // alone. Either way the credentials below stay untouched.
    if (login.secured()) {
      message(fillPlaceholders(wizardString(205), {entry.host(), login.errorText()}), MessageIcon::Error,
              MessageButtons::Ok);
    } else {
      message(fillPlaceholders(wizardString(211), {login.errorText()}), MessageIcon::Warning, MessageButtons::Ok);
    }
    return false;
  }
  // The login may have changed the credentials.
  preferences_.securityPassword = entry.password();
  preferences_.securityUser = entry.userName();
  // The session just logged in is passed along for the retrieval. If this step fails, the
  // credentials taken over above remain in the preferences.
  if (isRequestError(preferences_.retrieveServerParameters(services_.serverTarget, &login, &context_.ui))) {
    message(fillPlaceholders(wizardString(143), {maskAddressSecrets(preferences_.currentServerUrl())}), MessageIcon::Error,
            MessageButtons::Ok);
    return false;
  }
  if (context_.log) context_.log->add(kLogInfo, fillPlaceholders(wizardString(145), {maskAddressSecrets(preferences_.currentServerUrl())}));
  return true;
}

void PropPageParvexServer::addUrl() {
  std::wstring url = L"http://";
  if (!askForUrl(L"New Parvex Server", 131, url) || listed(url)) return;
  servers_.push_back(url);
  // Selects the new entry: with four addresses after the insertion, that is index 3.
  refillServers(static_cast<int>(servers_.size()) - 1);
  updateUrlButtons();
}

void PropPageParvexServer::editUrl() {
  if (control(kServerList).selection <= 0) return;  // the first server is the maker's and stays as it is
  const std::wstring before = servers_[static_cast<std::size_t>(selectedData(kServerList, 0))];
  std::wstring url = before;
  // Confirming the address unchanged, or changed in letter case only, finds the entry itself in
  // the list and so ends here.
  if (!askForUrl(L"Change Parvex Server", 132, url) || listed(url)) return;
  for (std::size_t i = 0; i < servers_.size(); ++i) {
    if (servers_[i] != before) continue;
    servers_[i] = url;
    refillServers(static_cast<int>(i));
    break;
  }
  updateUrlButtons();
}

void PropPageParvexServer::removeUrl() {
  // Covers both the first server (0) and no selection (-1).
  if (control(kServerList).selection <= 0) return;
  const auto element = static_cast<std::size_t>(selectedData(kServerList, 0));
  const std::wstring question = fillPlaceholders(wizardString(181), {servers_[element]});
  if (message(question, MessageIcon::Question, MessageButtons::YesNo) != plat::ui::kAnswerYes) return;
  servers_.erase(servers_.begin() + static_cast<std::ptrdiff_t>(element));
  // The refill renumbers the item data. Without it, entries behind the erased one would point one
  // position too far.
  refillServers(0);
  updateUrlButtons();
}

void PropPageParvexServer::testUrl() {
  plat::ui::WaitCursor wait(context_.ui);
  // The test runs on the preferences, so the controls are stored first. The snapshot is left
  // alone, and leaving the page later still notices the change.
  storeToPreferences();
  ServerUrlTest(context_).run(preferences_.currentServerEntry());
}

bool PropPageParvexServer::askForUrl(const std::wstring& caption, unsigned promptId, std::wstring& text) const {
  for (;;) {
    TextEntryDialog entry(caption, wizardString(promptId), text);
    if (context_.ui.runModal(entry) != plat::ui::kResultOk) return false;
    // A refused answer, in its normalised form, becomes the starting text of the next round. After
    // a cancel the text may hold such an answer, so callers use it only on true.
    text = entry.answer();
    if (checkServerUrl(text)) return true;
    message(wizardString(179), MessageIcon::Error, MessageButtons::Ok);
  }
}

bool PropPageParvexServer::listed(const std::wstring& url) const {
  const std::wstring lower = asciiLower(url);
  for (const plat::ui::ListItem& item : findControl(kServerList)->items)
    if (asciiLower(item.text) == lower) return true;
  return false;
}

void PropPageParvexServer::refillServers(int index) {
  clearItems(kServerList);
  // The item data is the index into the page's list, which editing, removing and storing read
  // back.
  for (std::size_t i = 0; i < servers_.size(); ++i) addItem(kServerList, servers_[i], static_cast<std::intptr_t>(i));
  plat::ui::ControlState& list = control(kServerList);
  // An index outside the list, or any index while the list is empty, leaves nothing selected.
  list.selection = index >= 0 && index < static_cast<int>(list.items.size()) ? index : -1;
}

void PropPageParvexServer::updateUrlButtons() {
  // Position 0 is the protected first server and -1 means no selection, so both disable the two
  // buttons. Callers of refillServers run this afterwards because the refill sets the selection
  // directly.
  const bool editable = control(kServerList).selection > 0;
  enable(kEditUrl, editable);
  enable(kRemoveUrl, editable);
}

// Compares preferences with the snapshot, so it sees edits only after storeToPreferences.
// Time-out, proxy, access mode and protocol do not count as a change.
bool PropPageParvexServer::serverChanged() const {
  return preferences_.currentServerUrl() != shownUrl_ || preferences_.securityPassword != shownPassword_ ||
         preferences_.securityUser != shownUser_;
}

ServerSession& PropPageParvexServer::session() {
  // A session lent by the application takes precedence and is not owned here. Otherwise one is
  // created at first use and kept as long as the page, so later logins reuse it.
  if (services_.session != nullptr) return *services_.session;
  if (!ownSession_) ownSession_ = std::make_unique<ServerSession>(context_);
  return *ownSession_;
}

int PropPageParvexServer::message(const std::wstring& text, MessageIcon icon, MessageButtons buttons) const {
  return context_.ui.message(text, kBoxCaption, icon, buttons);
}

}  // namespace wizard
