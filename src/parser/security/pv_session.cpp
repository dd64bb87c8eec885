/*
 * Turns a request, a login or a stored user into a session, whose parameters live in params_ and
 * in a file named after sessionId_, and answers permission questions from the tasks held there. A
 * request goes through openSession(), which picks an id, loads its file, checks address and user
 * type, and ends in finishOpening(); logins and refreshes instead fill the parameters with
 * getAllParams() and then write the file. Once isValid() is false, permission queries answer no
 * and saves are refused. The store stamp among the parameters lets an opening skip reading the
 * user store while its files are unchanged. With saveEnabled_ or persistent_ off, the two
 * file-writing methods return true without writing.
 */
#include "security/pv_session.h"

#include <cstdio>
#include <cstdlib>

#include "platform/http/url_masking.h"
#include "security/pv_fennary_client.h"
#include "config/pv_fileutilities.h"
#include "security/pv_kernel_random.h"
#include "security/pv_reverse_lookup.h"
#include "security/pv_security.h"
#include "security/pv_security_clock.h"
#include "security/pv_security_file.h"
#include "security/pv_security_options.h"
#include "core/pv_text_utils.h"
#include "xml/pv_xml_text.h"

namespace halvorn {

namespace {

constexpr int kUnknownUser = 4353;
constexpr int kWrongPassword = 4354;
constexpr int kNoSessionFile = 4355;
constexpr int kTimedOut = 4357;
constexpr int kOtherAddress = 4358;
constexpr int kPasswordExpired = 4359;
constexpr int kNotLoggedIn = 4360;
constexpr int kSaveOnInvalid = 4361;
constexpr int kSaveOnSpecial = 4362;
constexpr int kTerminated = 4363;
constexpr int kNoGuest = 4364;
constexpr int kCannotUpdate = 4365;
constexpr int kDisabledAccount = 4366;
constexpr int kNoPasswordLogin = 4367;
constexpr int kOtherComputer = 4369;
constexpr int kOtherWebUser = 4370;
constexpr int kOtherAgent = 4371;
constexpr int kCommandLineFromCgi = 4372;
constexpr int kNotEnterpriseUser = 4379;
constexpr int kSecurityOff = 4380;
constexpr int kEnterpriseUser = 4381;
// Progress entries: they go through setError() like the failures above, but the code that records
// them carries on.
constexpr int kTraceOpen = 4912;
constexpr int kTraceCookie = 4913;
constexpr int kTraceLoading = 4914;
constexpr int kTracePasswordLogin = 4915;
constexpr int kTraceEnterpriseLogin = 4916;
constexpr int kTraceResultsFile = 4917;

// Task ids asked by canResultsFileBeViewed(). Task 15 is asked for files with owner 0, task 14 for
// other owners, and tasks 13 and 60 with the owner's id as the value to be permitted.
constexpr int kOwnResultsTask = 15;
constexpr int kOthersResultsTask = 14;
constexpr int kUsersResultsTask = 13;
constexpr int kGroupResultsTask = 60;
// This user is granted every query by answersEveryQuery() and is never looked up in the store when
// a session is opened.
constexpr int kCommandLineUserId = 3;
constexpr int kGuestUserId = 1;
// Results files with this owner id can be viewed from any valid session.
constexpr int kEveryoneOwnerId = 5;
constexpr int kMostNewIdTries = 100;

// These ids are compared as whole strings and also name the session files, so changing one orphans
// the existing file.
const std::string kGuestSession = "guest_guestsession";
const std::string kDisabledSession = "all_secdisabledsession";
const std::string kCommandLineSession = "cmd_cmdlinesession";
// The "=" is part of the name so that the value starts right after the match.
const std::string kCookieName = "PARVEX_SESSION=";
const std::string kAgentSuffix = "_agentstring";
const std::string kSessionsFolder = "../sessions";

// Names of the session's own facts, kept in params_ beside the parameters that callers save.
// Renaming one leaves the value in existing session files unfound.
const char* const kUserId = "_UserID";
const char* const kUserName = "_UserName";
const char* const kFullUserName = "_FullUserName";
const char* const kEmailAddress = "_EmailAddress";
const char* const kSecurityEnabled = "_SecurityEnabled";
const char* const kLastAccessed = "_LastAccessed";
const char* const kTimeout = "_Timeout";
const char* const kUserType = "_UserType";
const char* const kIpAddress = "_IPAddress";
const char* const kVerifyIpAddress = "_VerifyIPAddress";
// The stamp of the store files that the session's user and rights were last checked against.
const char* const kStoreStamp = "_StoreStamp";

// A CGI variable; false when it is not set.
bool environment(const char* name, std::string& value) {
  // An unset variable leaves `value` untouched, so callers that ignore the result keep their empty
  // string; a variable set to nothing still gives true.
  const char* text = std::getenv(name);
  if (text == nullptr) return false;
  value = text;
  return true;
}

int64_t now() { return pv_security_clock::now(); }

std::string shown(const std::string& sessionId) { return pv_session::shownID(sessionId); }

bool isSpecialSessionId(const std::string& sessionId) {
  return sessionId == kGuestSession || sessionId == kDisabledSession || sessionId == kCommandLineSession;
}

// A range test, so it depends on the order of the enumerators: one inserted between these two
// counts as special as well.
bool isSpecialUserType(int type) { return type >= pv_user::USER_COMPUTERNAME && type <= pv_user::USER_WEBSERVER; }

// The test that a session file may be written from the store of stamp `stamp`: the store's
// files still bear it.
pv_session_params::write_check whileStoreBears(const std::string& stamp) {
  // The stamp is captured by copy, so the test outlives the caller's string; the store's current
  // stamp is read afresh at each call.
  return [stamp] { return pv_security::currentStoreStamp() == stamp; };
}

// The session id of the cookie "PARVEX_SESSION=" (URL-decoded), or "" without one.
std::string cookieSessionId() {
  std::string cookie;
  if (!environment("HTTP_COOKIE", cookie)) return "";
  const std::size_t at = cookie.find(kCookieName);
  if (at == std::string::npos) return "";
  std::string id = cookie.substr(at + kCookieName.size());
  // The value is cut at the semicolon before it is decoded, so an escaped semicolon stays part of
  // the id. From "a=1; PARVEX_SESSION=anna_42; b=2" the result is "anna_42".
  const std::size_t end = id.find(';');
  if (end != std::string::npos) id.erase(end);
  return decodeUrlEscapes(id);
}

}  // namespace

// Session ids go into the log masked. An empty id stays empty, so that an entry without a session
// can be told from one with a masked id.
std::string pv_session::shownID(const std::string& sessionId) {
  return sessionId.empty() ? sessionId : plat::http::maskSecret(sessionId);
}

// Takes the user from the loaded parameters, so before a load or after a clear the entry carries
// user -1.
template <class... Args>
void pv_session::recordForSession(int code, Args... args) {
  errs_.setError(shown(sessionId_), getUserID(), code, args...);
}

// Records user -1 whatever the parameters hold; openSession() uses it for entries made before the
// session file has been read.
template <class... Args>
void pv_session::recordForRequest(int code, Args... args) {
  errs_.setError(shown(sessionId_), -1, code, args...);
}

// --- Construction -----------------------------------------------------------------------

pv_session::pv_session(std::string sessionId) {
  const pv_security_options options;
  // The log target is set before the first entry, so that the trace and the errors of reading the
  // options are recorded by the options' own rules.
  pv_security_file::logTo(errs_, options.getLogFileName(), options.getLoggingLevel());
  errs_.setError(kTraceOpen, shown(sessionId).c_str());
  appendErrors(options);
  openSession(options, sessionId);
}

pv_session::pv_session(std::string userName, std::string password) {
  pv_security security;
  const pv_security_options options = security.getParvexSecurityOptions();
  if (!options.isSecurityEnabled()) {
    errs_.setError(kSecurityOff);
    return;
  }
  pv_security_file::logTo(errs_, options.getLogFileName(), options.getLoggingLevel());
  errs_.setError(kTracePasswordLogin, userName.c_str());
  appendErrors(security);
  const pv_user user = security.getUser(userName);
  // The guest has no login of his own: his shared session file is opened as for a request, and the
  // password is not looked at.
  if (user.getID() == kGuestUserId) {
    openSession(options, kGuestSession);
    return;
  }
  passwordLogin(security, user, userName, password);
}

pv_session::pv_session(std::string userName, std::string connectionId, std::string connectionPrefix) {
  const pv_security_options options;
  pv_security_file::logTo(errs_, options.getLogFileName(), options.getLoggingLevel());
  errs_.setError(kTraceEnterpriseLogin, userName.c_str(), connectionPrefix.c_str());
  // Prefix "web", user "anna" and connection "77" give "web@anna_77", so the same connection finds
  // its session file again.
  sessionId_ = connectionPrefix + "@" + userName + "_" + connectionId;
  if (doesSessionFileExist(sessionId_)) {
    // A known connection keeps its session: the file is loaded, the connection verified again, and
    // the rights are taken from the store only if both left the session valid.
    loadSessionFromFile();
    if (verifyFennaryConnection() && isValid()) takeRightsFromStore();
    return;
  }
  pv_security security;
  appendErrors(security);
  const pv_user user = security.getUser(userName);
  if (user.getName().empty()) {
    errs_.setError(kUnknownUser, userName.c_str());
  } else if (!user.isAccountEnabled()) {
    errs_.setError(kDisabledAccount, userName.c_str());
  } else if (user.getUserType() != pv_user::USER_FENNARY) {
    errs_.setError(kNotEnterpriseUser, userName.c_str());
  } else if (verifyFennaryConnection()) {
    getAllParams(user, security);
    createSessionFile();
  }
}

// Makes a session without a user: getUserID() gives -1 for it, and a refresh leaves it alone until
// it has timed out.
pv_session::pv_session(int32_t timeoutSeconds, std::string prefix) {
  createSessionFromID(prefix);
  saveEnabled_ = false;
  params_.setTime(kLastAccessed, now());
  params_.setTime(kTimeout, timeoutSeconds);
  saveEnabled_ = true;
  createSessionFile();
}

// Creates the missing session file of a guest or special user. Ordinary users get an empty id from
// getSessionIDFromUser() and are left out, since their sessions begin with a login; an existing
// file is not touched.
pv_session::pv_session(pv_security& security, const pv_user& user) {
  if (!user.isAccountEnabled()) return;
  sessionId_ = getSessionIDFromUser(user);
  if (sessionId_.empty() || doesSessionFileExist(sessionId_) ||
      !security.getParvexSecurityOptions().isSecurityEnabled()) {
    return;
  }
  getAllParams(user, security);
  createSessionFile();
}

// Brings one session in line with the store. The three fixed sessions are rebuilt from the user
// store or the options; others are loaded and refreshed. Without a file the object holds the id
// and no parameters.
pv_session::pv_session(pv_security& security, const std::string& sessionId) : sessionId_(sessionId) {
  if (sessionId_ == kGuestSession) {
    setGuestSession(security);
  } else if (sessionId_ == kDisabledSession) {
    setDisabledSession(security.getParvexSecurityOptions());
  } else if (sessionId_ == kCommandLineSession) {
    setCommandLineSession(security.getParvexSecurityOptions());
  } else if (doesSessionFileExist(sessionId_)) {
    loadSessionFromFile();
    refresh(security);
  }
}

pv_session::pv_session(const pv_session& other) : pv_errors() { copyFrom(&other); }

pv_session& pv_session::operator=(const pv_session& other) {
  if (this != &other) copyFrom(&other);
  return *this;
}

pv_session::~pv_session() = default;

// The error list and writtenOnlyAt_ are not copied: a newly constructed copy starts without the
// source's errors, and its own writes are not tied to a store stamp.
void pv_session::copyFrom(const pv_session* other) {
  sessionId_ = other->sessionId_;
  params_ = other->params_;
  saveEnabled_ = other->saveEnabled_;
  persistent_ = other->persistent_;
}

// --- Opening a session (the request constructor) ------------------------------------------

void pv_session::openSession(const pv_security_options& options, std::string sessionId) {
  // The id comes from the caller, else from the cookie, else from what the request reveals. With
  // security off and no id from the caller, the cookie is not even read.
  sessionId_ = sessionId;
  if (sessionId_.empty()) {
    if (!options.isSecurityEnabled()) {
      setDisabledSession(options);
      return;
    }
    sessionId_ = cookieSessionId();
    if (!sessionId_.empty()) recordForRequest(kTraceCookie, shown(sessionId_).c_str());
  }
  // An id without a file counts as no id at all, so a cookie left over from an ended session falls
  // through to the lookup below and may end in the guest session.
  if (!doesSessionFileExist(sessionId_)) sessionId_.clear();
  // An id that the caller or the cookie chose must pass the special-session checks below.
  const bool chosen = !sessionId_.empty();
  if (!chosen) {
    if (!options.isSecurityEnabled()) {
      setDisabledSession(options);
      return;
    }
    if (!findRequestSession(options)) {
      errs_.setError(kNotLoggedIn);
      return;
    }
  }
  recordForRequest(kTraceLoading, shown(sessionId_).c_str());
  if (!loadSessionFromFile()) {
    errs_.setError(kNoSessionFile);
    return;
  }
  std::string address;
  const bool fromCgi = environment("REMOTE_ADDR", address);
  bool verify = false;
  // The address is compared only when the session asks for it and the request has one; a run
  // without REMOTE_ADDR has nothing to compare.
  if (getBoolParam(kVerifyIpAddress, verify) && verify && fromCgi && address != getIPAddress()) {
    errs_.setError(kOtherAddress);
    return;
  }
  if (getUserType() == pv_user::USER_FENNARY && !verifyFennaryConnection()) recordForSession(kTimedOut);
  if (chosen && !mayUseChosenSession()) return;
  finishOpening();
}

// The session of a request that names none; false when there is none.
bool pv_session::findRequestSession(const pv_security_options& options) {
  std::string address;
  // Without REMOTE_ADDR the program was not started for a web request, so the command-line session
  // is used and no other lookup is tried.
  if (!environment("REMOTE_ADDR", address)) {
    setCommandLineSession(options);
    return true;
  }
  std::string id = getWebSvrAuthSessionID("");
  // The first match wins, in this order: web server login, address or computer name, browser
  // agent. The last two change `id` only when they succeed. The guest session is the last resort.
  if (doesSessionFileExist(id) || checkIPAddressOrComputerName(address, id) || checkAgentString(id)) {
    sessionId_ = id;
    return true;
  }
  if (!doesSessionFileExist(kGuestSession)) return false;
  sessionId_ = kGuestSession;
  return true;
}

// Whether this request may use the named special session; false ends the opening.
bool pv_session::mayUseChosenSession() {
  std::string address;
  const bool fromCgi = environment("REMOTE_ADDR", address);
  // Each special type is checked by repeating the lookup that would have found it unnamed and
  // demanding the same id. Sessions of other types pass these branches unchecked.
  const pv_user::usertype type = getUserType();
  if (type == pv_user::USER_COMPUTERNAME || type == pv_user::USER_IPADDRESS) {
    std::string found;
    // The lookup prefers an address file to a computer-name file, so a machine that has both is
    // refused when it names its computer-name session.
    if (!fromCgi || !checkIPAddressOrComputerName(address, found) || found != sessionId_) {
      recordForSession(kOtherComputer, shown(sessionId_).c_str(), fromCgi ? address.c_str() : "localhost");
      return false;
    }
  } else if (type == pv_user::USER_AGENTSTRING) {
    std::string agent;
    std::string found;
    // Read only for the log entry; checkAgentString() fetches the variable itself.
    environment("HTTP_USER_AGENT", agent);
    if (!checkAgentString(found) || found != sessionId_) {
      recordForSession(kOtherAgent, shown(sessionId_).c_str(), agent.c_str());
      return false;
    }
  } else if (type == pv_user::USER_WEBSERVER) {
    if (getWebSvrAuthSessionID("") != sessionId_) {
      std::string webUser;
      environment("REMOTE_USER", webUser);
      recordForSession(kOtherWebUser, shown(sessionId_).c_str(), webUser.c_str());
      return false;
    }
  }
  if (sessionId_ == kCommandLineSession && fromCgi) {
    recordForSession(kCommandLineFromCgi, shown(sessionId_).c_str(), address.c_str());
  }
  return true;
}

// Special sessions become non-persistent; an ordinary one is checked for its time-out and
// its last access moved forward.
void pv_session::finishOpening() {
  if (isSpecialSessionId(sessionId_) || isSpecialUserType(getUserType())) {
    // These files are shared by many requests, so the save methods must not write this request's
    // parameters into them. keepCheckedRights() still can, because it calls params_ directly.
    persistent_ = false;
    std::string readStamp;
    // readStamp stays empty when the stored stamp still matched and no store was read;
    // keepCheckedRights() then writes nothing.
    if (takeRightsFromStore(&readStamp)) keepCheckedRights(readStamp);
    return;
  }
  // Must come before the last access is moved forward, or an expired session would renew itself by
  // being opened.
  if (isTimedOut()) {
    errs_.setError(kTimedOut);
    return;
  }
  if (!takeRightsFromStore()) return;
  // Saved after the rights are taken, so that one rewrite carries the new access time together
  // with any new tasks and stamp.
  saveTimeParam(kLastAccessed, now());
}

// --- Logins -----------------------------------------------------------------------------

void pv_session::passwordLogin(pv_security& security, const pv_user& user, const std::string& userName,
                               const std::string& password) {
  if (refusesPasswordLogin(user, userName, password)) return;
  createSessionFromID(userName);
  getAllParams(user, security);
  createSessionFile();
}

// Records why `user` may not log in with `password`; false when he may.
bool pv_session::refusesPasswordLogin(const pv_user& user, const std::string& userName,
                                      const std::string& password) {
  // The order of the tests matters: a disabled account is refused before its password is tried,
  // and an expired password is reported only after it proved correct.
  const pv_user::usertype type = user.getUserType();
  int code = 0;
  if (user.getName().empty()) {
    errs_.setError(kUnknownUser, userName.c_str());
  } else if (!user.isAccountEnabled()) {
    errs_.setError(kDisabledAccount, userName.c_str());
  } else if (type != pv_user::USER_NORMAL && type != pv_user::USER_FENNARY) {
    errs_.setError(kNoPasswordLogin, userName.c_str());
  } else if (type == pv_user::USER_NORMAL && !user.validatePassword(password, code)) {
    // `code` is filled in by validatePassword() and recorded with the failure.
    errs_.setError(kWrongPassword, userName.c_str(), code);
  } else if (type == pv_user::USER_FENNARY) {
    // Such users are refused here whatever the password; they log in through the constructor that
    // takes a connection id.
    errs_.setError(kEnterpriseUser, userName.c_str());
  } else if (user.hasPasswordExpired()) {
    errs_.setError(kPasswordExpired, userName.c_str());
  } else {
    return false;
  }
  return true;
}

// Names the session `prefix` "_" and a number from the kernel's random source that no
// session file has yet; false (and no id) when no such number could be drawn.
bool pv_session::createSessionFromID(const std::string& prefix) {
  // Cleared first, so that a failure leaves no id from before. With prefix "anna" and number 42
  // the candidate is "anna_42"; if that file exists, another number is drawn, up to 100 times.
  sessionId_.clear();
  for (int attempt = 0; attempt < kMostNewIdTries; ++attempt) {
    const std::string number = pv_kernel_random::decimalNumber128();
    // No number means the random source failed. The loop gives up at once instead of falling back
    // to a number that could be guessed.
    if (number.empty()) return false;
    const std::string candidate = prefix + "_" + number;
    if (doesSessionFileExist(candidate)) continue;
    sessionId_ = candidate;
    return true;
  }
  return false;
}

// --- Lookups ----------------------------------------------------------------------------

bool pv_session::doesSessionFileExist(const std::string& sessionId) const {
  // The id is tested before a path is built from it, because it may come straight from a cookie;
  // an unusable id counts as having no file.
  return pv_session_params::isUsableSessionId(sessionId) &&
         pv_fileutilities::doesFileExist(pv_session_params::filePath(sessionId).c_str());
}

std::string pv_session::getWebSvrAuthSessionID(const std::string& userName) const {
  if (!userName.empty()) return userName + "_webserverauth";
  std::string webUser;
  if (!environment("REMOTE_USER", webUser)) return "";
  const std::size_t slash = webUser.rfind('\\');
  // Strips a domain: "LAB\anna" becomes "anna". When the only backslash is the first character,
  // the second search, which starts at index 1, finds nothing and the name stays whole.
  if (slash != std::string::npos && webUser.find('\\', 1) != std::string::npos) webUser.erase(0, slash + 1);
  return webUser + "_webserverauth";
}

bool pv_session::checkIPAddressOrComputerName(const std::string& address, std::string& sessionId) const {
  // The address is tried first because it needs no reverse lookup. `sessionId` is set only on
  // success.
  if (doesSessionFileExist(address + "_computeripaddress")) {
    sessionId = address + "_computeripaddress";
    return true;
  }
  std::string host;
  if (!pv_reverse_lookup::hostName(address, host)) return false;
  if (doesSessionFileExist(host + "_computername")) {
    sessionId = host + "_computername";
    return true;
  }
  // Falls back to the short name: host "lab7.local" also matches the file "lab7_computername". A
  // host without a dot has no shorter form, and one that starts with a dot has an empty one.
  const std::size_t dot = host.find('.');
  if (dot == std::string::npos || dot == 0 || !doesSessionFileExist(host.substr(0, dot) + "_computername")) {
    return false;
  }
  sessionId = host.substr(0, dot) + "_computername";
  return true;
}

bool pv_session::checkAgentString(std::string& sessionId) const {
  std::string agent;
  if (!environment("HTTP_USER_AGENT", agent)) return false;
  pv_fileutilities listing;
  listing.findOpen(kSessionsFolder, "*" + kAgentSuffix);
  std::string name;
  bool found = false;
  while (!found && listing.findNext(name)) {
    const std::size_t suffix = name.find(kAgentSuffix);
    // The part of the file name before the suffix must occur somewhere in the agent string:
    // "Crawler_agentstring" fits an agent containing "Crawler". The first fitting file in listing
    // order is taken.
    if (suffix == std::string::npos || agent.find(name.substr(0, suffix)) == std::string::npos) continue;
    sessionId = name;
    found = true;
  }
  listing.findClose();
  return found;
}

std::string pv_session::getSessionIDFromUser(const pv_user& user) {
  // Tested by id before the type is looked at, so the guest keeps his fixed session whatever his
  // type.
  if (user.getID() == kGuestUserId) return kGuestSession;
  switch (user.getUserType()) {
    case pv_user::USER_SECURITY_DISABLED: return kDisabledSession;
    // These suffixes must stay the same as those that the lookups above search for, or the created
    // files are never found.
    case pv_user::USER_COMPUTERNAME: return user.getName() + "_computername";
    case pv_user::USER_IPADDRESS: return user.getName() + "_computeripaddress";
    case pv_user::USER_AGENTSTRING: return user.getName() + kAgentSuffix;
    case pv_user::USER_WEBSERVER: return user.getName() + "_webserverauth";
    // Ordinary users have no fixed id, since each login draws its own.
    default: return "";
  }
}

// --- Parameters of a user and the special sessions ----------------------------------------

bool pv_session::getAllParams(const pv_user& user, pv_security& security) {
  const pv_security_options options = security.getParvexSecurityOptions();
  const int64_t time = now();
  const pv_user::usertype type = user.getUserType();
  // Personal sessions belong to someone who logs in; only they can time out and be bound to the
  // address of the current request.
  const bool personal = type == pv_user::USER_NORMAL || type == pv_user::USER_FENNARY;
  // Drops whatever was held, including address and last access, which is why bringUpToDate() reads
  // those beforehand.
  params_.clearAll();
  saveEnabled_ = false;
  params_.setInt(kUserId, user.getID());
  params_.setString(kUserName, user.getName());
  params_.setString(kFullUserName, user.getFullName());
  params_.setString(kEmailAddress, user.getEmailAddress());
  params_.setBool(kSecurityEnabled, options.isSecurityEnabled());
  params_.setTime(kLastAccessed, time);
  params_.setInt(kUserType, type);
  // The condition covers both tests: a personal user other than the guest gets the configured
  // time-out. The others get 0, which isTimedOut() reads as never.
  params_.setTime(kTimeout, user.getID() != kGuestUserId && personal ? options.getSessionTimeout() : 0);
  std::string address;
  if (personal) {
    // Bound only when there is a request address and the user is not the guest. Otherwise
    // verification must be off too, since no real address equals "UNKNOWN".
    const bool bound = environment("REMOTE_ADDR", address) && user.getID() != kGuestUserId;
    params_.setString(kIpAddress, bound ? address : "UNKNOWN");
    params_.setBool(kVerifyIpAddress, bound && options.getVerifySessionIPAddress());
  } else if (type == pv_user::USER_IPADDRESS) {
    // For this type the user's name is the address itself.
    params_.setString(kIpAddress, user.getName());
    params_.setBool(kVerifyIpAddress, options.getVerifySessionIPAddress());
  } else if (type >= pv_user::USER_SECURITY_DISABLED && type <= pv_user::USER_WEBSERVER) {
    params_.setString(kIpAddress, "UNKNOWN");
    params_.setBool(kVerifyIpAddress, false);
  }
  // Tasks and stamp come from the same store object. A stamp from a newer state would make later
  // openings accept outdated tasks as checked.
  params_.setPermittedTasks(security.getPermittedTasksForUserID(user.getID()));
  params_.setString(kStoreStamp, security.getStoreStamp());
  saveEnabled_ = true;
  return true;
}

// The reserved parameters of a session without a stored user: never used, never expiring,
// bound to no address.
void pv_session::setPseudoUser(int userId, const std::string& name, const std::string& fullName,
                               const std::string& emailAddress, bool securityEnabled, pv_user::usertype type) {
  // Sets neither tasks nor stamp. Neither caller needs them: answersEveryQuery() grants by the
  // switched-off flag in one case and by user id 3 in the other.
  params_.setInt(kUserId, userId);
  params_.setString(kUserName, name);
  params_.setString(kFullUserName, fullName);
  params_.setString(kEmailAddress, emailAddress);
  params_.setBool(kSecurityEnabled, securityEnabled);
  params_.setTime(kLastAccessed, 0);
  params_.setTime(kTimeout, 0);
  params_.setInt(kUserType, type);
  params_.setString(kIpAddress, "UNKNOWN");
  params_.setBool(kVerifyIpAddress, false);
}

bool pv_session::setDisabledSession(const pv_security_options& options) {
  sessionId_ = kDisabledSession;
  if (options.isSecurityEnabled()) return true;
  // Left off on purpose, unlike in setCommandLineSession(): this session lives in memory only, and
  // saves return true without creating a file.
  saveEnabled_ = false;
  setPseudoUser(0, "security_disabled", "security_disabled", "unknown_user@localhost", false,
                pv_user::USER_SECURITY_DISABLED);
  return true;
}

bool pv_session::setCommandLineSession(const pv_security_options& options) {
  sessionId_ = kCommandLineSession;
  const bool exists = doesSessionFileExist(sessionId_);
  // With security off the command-line file must not remain; the result tells whether it is gone.
  if (!options.isSecurityEnabled()) return !exists || removeSessionFile();
  // An existing file is neither read nor changed here. On the request path openSession() loads it
  // next.
  if (exists) return true;
  saveEnabled_ = false;
  setPseudoUser(kCommandLineUserId, "Commandline", "Commandline application", "no_email_address", true,
                pv_user::USER_NORMAL);
  saveEnabled_ = true;
  return createSessionFile();
}

bool pv_session::setGuestSession(pv_security& security) {
  const pv_user guest = security.getUserFromID(kGuestUserId);
  // A different id in the returned user means that the store has no guest.
  if (guest.getID() != kGuestUserId) {
    errs_.setError(kNoGuest, security.getLastErrorString().c_str());
    return false;
  }
  sessionId_ = kGuestSession;
  const bool exists = doesSessionFileExist(kGuestSession);
  if (!guest.isAccountEnabled() || !security.getParvexSecurityOptions().isSecurityEnabled()) {
    return !exists || removeSessionFile();
  }
  getAllParams(guest, security);
  if (exists) {
    // The file as it stands, read without opening it as a request would (which reads the store).
    pv_session stored(*this);
    // The copy starts out with this session's parameters; cleared, it can only show what the file
    // really holds.
    stored.params_.clearAll();
    // The stamp is compared separately because isSessionIdentical() leaves it out. An equal file
    // is not written again.
    if (stored.loadSessionFromFile() && isSessionIdentical(stored) &&
        stored.getStringParam(kStoreStamp) == getStringParam(kStoreStamp)) {
      return true;
    }
  }
  // Requests from any address share this session, so the address test is switched off whatever
  // getAllParams() chose for the guest's type.
  params_.setBool(kVerifyIpAddress, false);
  // Has to come before persistent_ is turned off, since createSessionFile() writes nothing for a
  // non-persistent session.
  createSessionFile();
  persistent_ = false;
  return true;
}

bool pv_session::removeSessionFile() { return pv_session_params::removeFile(sessionId_, storeCheck()); }

// --- Refreshing, ending and comparing ------------------------------------------------------

bool pv_session::update(const pv_security& security) {
  // Refreshing needs a store it may call non-const methods on, so it works on a copy.
  pv_security store(security);
  return refresh(store);
}

bool pv_session::refresh(pv_security& store) {
  // While this is set, the rewrite and the removal inside bringUpToDate() are tied to the store's
  // stamp, so that a slow refresh from an old store cannot overwrite the result of a newer one.
  // Clearing it afterwards frees ordinary saves from the test.
  writtenOnlyAt_ = store.getStoreStamp();
  const bool done = bringUpToDate(store);
  writtenOnlyAt_.clear();
  return done;
}

pv_session_params::write_check pv_session::storeCheck() const {
  // A null check means that the write is unconditional; outside refresh() this is the normal case.
  return writtenOnlyAt_.empty() ? nullptr : whileStoreBears(writtenOnlyAt_);
}

bool pv_session::bringUpToDate(pv_security& store) {
  // These two are not derived from a stored user, so there is nothing to bring up to date.
  if (sessionId_ == kDisabledSession || sessionId_ == kCommandLineSession) return true;
  const int userId = getUserID();
  // No user to compare with the store: such a session is ended once timed out and otherwise left
  // as it is.
  if (userId == -1) return isTimedOut() ? destroy() : false;
  const pv_user user = store.getUserFromID(userId);
  if (userId == 0) return false;
  // Ends the session when its user is gone, disabled or of another type, when it has timed out, or
  // when security is off. The last test catches a renamed special user: if "lab7" becomes "lab8",
  // his id is now "lab8_computername" and the old file goes.
  if (user.getID() != userId || isTimedOut() || !user.isAccountEnabled() ||
      !store.getParvexSecurityOptions().isSecurityEnabled() || getUserType() != user.getUserType() ||
      (isSpecialUserType(user.getUserType()) && getSessionIDFromUser(user) != sessionId_)) {
    return destroy();
  }
  std::string address;
  std::string lastAccessed;
  const bool hadAddress = getStringParam(kIpAddress, address);
  const bool hadLastAccess = getStringParam(kLastAccessed, lastAccessed);
  // Earlier errors are logged and then cleared, because saveSessionToFile() refuses to write while
  // the session is invalid. A differing address is not logged.
  if (!isValid()) {
    if (getLastError() != kOtherAddress) {
      recordForSession(kCannotUpdate, shown(sessionId_).c_str(), getLastErrorString().c_str());
    }
    clearAllErrors();
  }
  // Taken before getAllParams() overwrites the parameters, as the state to compare with.
  const pv_session before(*this);
  getAllParams(user, store);
  // A refresh is not a use of the session. Without these two lines it would bind the session to
  // the refresher's address and move the last access forward, so that a session refreshed often
  // enough would never time out.
  if (hadAddress) params_.setString(kIpAddress, address);
  if (hadLastAccess) params_.setString(kLastAccessed, lastAccessed);
  // Also written when only the stamp moved on, so that the next opening need not read the store.
  if (isSessionIdentical(before) && before.getStringParam(kStoreStamp) == getStringParam(kStoreStamp)) return true;
  return saveSessionToFile();
}

bool pv_session::isTimedOut() const {
  int64_t timeout = 0;
  int64_t lastAccessed = 0;
  // A parameter that is missing leaves 0 here, so a session without a time-out never expires.
  getTimeParam(kTimeout, timeout);
  getTimeParam(kLastAccessed, lastAccessed);
  if (timeout <= 0) return false;
  // Last access + time-out < now, arranged so that no stored value can overflow the sum.
  return lastAccessed < now() - timeout;
}

bool pv_session::destroy() {
  // Sessions opened as special ones are shared, so a single request may not end them.
  if (!persistent_) return false;
  removeSessionFile();
  params_.clearAll();
  // Recorded after the parameters are cleared, so the entry carries the masked id and user -1.
  recordForSession(kTerminated);
  return true;
}

bool pv_session::isSessionIdentical(const pv_session& other) const {
  // An invalid counterpart never counts as identical, which makes the caller write the file.
  // Address, times and stamp are not compared; callers for whom the stamp matters test it
  // themselves.
  if (!other.isValid()) return false;
  if (!other.getPermittedTasks().getDiffsAsText(getPermittedTasks()).empty()) return false;
  return getUserID() == other.getUserID() && getUserName() == other.getUserName() &&
         getFullUserName() == other.getFullUserName() && getEmailAddress() == other.getEmailAddress() &&
         getUserType() == other.getUserType();
}

// --- Reserved parameters ------------------------------------------------------------------

int pv_session::getUserID() const {
  int32_t id = -1;
  // -1 stands for no user and differs from 0, the id of the session used while security is off.
  return getIntParam(kUserId, id) ? id : -1;
}

std::string pv_session::getUserName() const { return getStringParam(kUserName); }
std::string pv_session::getFullUserName() const { return getStringParam(kFullUserName); }
std::string pv_session::getEmailAddress() const { return getStringParam(kEmailAddress); }
std::string pv_session::getIPAddress() const { return getStringParam(kIpAddress); }
int64_t pv_session::getLastAccessed() const { return getTimeParam(kLastAccessed); }

bool pv_session::isSecurityEnabled() const {
  bool enabled = true;
  // A missing flag counts as security on. The other default would grant every query to a session
  // whose parameters were never loaded.
  return getBoolParam(kSecurityEnabled, enabled) ? enabled : true;
}

pv_user::usertype pv_session::getUserType() const {
  int32_t type = pv_user::USER_NORMAL;
  return getIntParam(kUserType, type) ? static_cast<pv_user::usertype>(type) : pv_user::USER_NORMAL;
}

// --- Permission queries ---------------------------------------------------------------------

// Security off for this session, or the command-line user: every query is granted.
bool pv_session::answersEveryQuery() const { return !isSecurityEnabled() || getUserID() == kCommandLineUserId; }

template <class Query>
bool pv_session::answer(Query query) const {
  // Validity comes first, so that even a session with security off or of the command-line user is
  // denied everything after an error.
  if (!isValid()) return false;
  return answersEveryQuery() || query(params_.getPermittedTasks());
}

bool pv_session::isPermitted(int taskId) const {
  return answer([&](const pv_security_tasks& tasks) { return tasks.isPermitted(taskId); });
}

bool pv_session::isPermitted_long(int taskId, int32_t value) const {
  return answer([&](const pv_security_tasks& tasks) { return tasks.isPermitted_long(taskId, value); });
}

bool pv_session::isPermitted_double(int taskId, double value) const {
  return answer([&](const pv_security_tasks& tasks) { return tasks.isPermitted_double(taskId, value); });
}

bool pv_session::isPermitted_string(int taskId, std::string value) const {
  return answer([&](const pv_security_tasks& tasks) { return tasks.isPermitted_string(taskId, value); });
}

bool pv_session::isFastaPermitted(std::string databaseName) const {
  return answer([&](const pv_security_tasks& tasks) { return tasks.isFastaPermitted(databaseName); });
}

bool pv_session::canResultsFileBeViewed(int ownerUserId) {
  bool viewable = false;
  if (isValid()) {
    // Owner 0 depends on task 15. Other files open to their owner, to everyone for owner 5, to
    // holders of task 14, or when task 13 or 60 permits that owner: if task 13 permits only the
    // value 20, files of owner 20 can be viewed but not those of 21.
    viewable = (ownerUserId == 0 && (answersEveryQuery() || params_.getPermittedTasks().isPermitted(kOwnResultsTask))) ||
               ownerUserId == kEveryoneOwnerId || ownerUserId == getUserID() ||
               (ownerUserId != 0 && isPermitted(kOthersResultsTask)) ||
               isPermitted_long(kUsersResultsTask, ownerUserId) || isPermitted_long(kGroupResultsTask, ownerUserId);
  }
  recordForRequest(kTraceResultsFile, ownerUserId, viewable ? 1 : 0);
  return viewable;
}

bool pv_session::setPermittedTasks(const pv_security_tasks& tasks) {
  params_.setPermittedTasks(tasks);
  // Tasks not taken from the store: the next opening takes them from it again.
  params_.clear(kStoreStamp);
  // The tasks are already in force for this object; false means only that they were not written.
  return saveSessionToFile();
}

// --- Typed parameters -----------------------------------------------------------------------

bool pv_session::saveStringParam(std::string name, std::string value) {
  // All typed saves below turn their value into text and end here, so these refusals hold for them
  // too.
  if (!isValid()) {
    errs_.setError(kSaveOnInvalid);
    return false;
  }
  // Reported as an error here, whereas saveSessionToFile() would return true without writing and
  // the caller would believe the value was kept.
  if (!persistent_) {
    errs_.setError(kSaveOnSpecial);
    return false;
  }
  // A parameter the session file cannot give back as its bytes is refused, and the session
  // keeps what it held (held, it would stop every later save).
  const char* why = pv_session_params::textRefusal(name);
  // The value is examined only if the name passed, so the entry gives the first reason found.
  if (why == nullptr) why = pv_session_params::textRefusal(value);
  if (why != nullptr) {
    errs_.setError(PV_ERR_SESSION_PARAM_NOT_SAVED, escapedControls(name).c_str(), why);
    return false;
  }
  params_.setString(name, std::move(value));
  return saveSessionToFile();
}

bool pv_session::saveIntParam(std::string name, int32_t value) {
  return saveStringParam(std::move(name), pv_xml_text::formatInt(value));
}

// Despite the name a 32-bit value, stored exactly as by saveIntParam().
bool pv_session::saveLongParam(std::string name, int32_t value) { return saveIntParam(std::move(name), value); }

bool pv_session::saveTimeParam(std::string name, int64_t seconds) {
  return saveStringParam(std::move(name), std::to_string(seconds));
}

bool pv_session::saveDoubleParam(std::string name, double value) {
  return saveStringParam(std::move(name), pv_xml_text::formatDouble(value, "%f"));
}

bool pv_session::saveBoolParam(std::string name, bool value) {
  return saveStringParam(std::move(name), value ? "true" : "false");
}

bool pv_session::getStringParam(std::string name, std::string& value) const { return params_.getString(name, value); }

std::string pv_session::getStringParam(std::string name) const {
  std::string value;
  params_.getString(name, value);
  return value;
}

bool pv_session::getIntParam(std::string name, int32_t& value) const { return params_.getInt(name, value); }

// The getters that return the value give 0 or an empty text for a missing parameter. Use the form
// with an output argument to tell that from a stored 0.
int32_t pv_session::getIntParam(std::string name) const {
  int32_t value = 0;
  params_.getInt(name, value);
  return value;
}

bool pv_session::getLongParam(std::string name, int32_t& value) const { return params_.getInt(name, value); }

int32_t pv_session::getLongParam(std::string name) const { return getIntParam(std::move(name)); }

bool pv_session::getTimeParam(std::string name, int64_t& value) const { return params_.getTime(name, value); }

int64_t pv_session::getTimeParam(std::string name) const {
  int64_t value = 0;
  // Returns 0 when the read fails, whatever the failed read may have left in `value`.
  return params_.getTime(name, value) ? value : 0;
}

bool pv_session::getDoubleParam(std::string name, double& value) const { return params_.getDouble(name, value); }

double pv_session::getDoubleParam(std::string name) const {
  double value = 0.0;
  params_.getDouble(name, value);
  return value;
}

bool pv_session::getBoolParam(std::string name, bool& value) const { return params_.getBool(name, value); }

// Changes only the parameters in memory; unlike the save methods it does not go on to
// saveSessionToFile().
bool pv_session::clearParam(std::string name) { return params_.clear(name); }

// --- The session file and the enterprise server ---------------------------------------------

bool pv_session::loadSessionFromFile() { return params_.loadFromFile(errs_, sessionId_); }

bool pv_session::saveSessionToFile() {
  if (!isValid()) return false;
  // True here does not mean that a file was written, only that none was due.
  if (!saveEnabled_ || !persistent_) return true;
  return params_.rewriteFile(errs_, sessionId_, storeCheck());
}

bool pv_session::createSessionFile() {
  if (!isValid()) return false;
  if (!saveEnabled_ || !persistent_) return true;
  // Writes a new file without the store check, while saveSessionToFile() rewrites the existing one
  // under that check.
  return params_.saveToFile(errs_, sessionId_);
}

bool pv_session::takeRightsFromStore(std::string* readStamp) {
  const int userId = getUserID();
  // Sessions without a stored user have no rights to fetch: no user (-1), security off (0) and the
  // command line.
  if (userId <= 0 || userId == kCommandLineUserId || sessionId_ == kCommandLineSession) return true;
  // Checked against a store whose files still bear the same stamp: nothing can have changed.
  // The stamp holds device, inode, size and both times to the nanosecond, so that a rewrite in
  // place, even of the same size within the same second, is told apart.
  std::string checked;
  if (getStringParam(kStoreStamp, checked) && !checked.empty() && checked == pv_security::currentStoreStamp()) {
    return true;
  }
  pv_security store;
  const pv_user user = store.getUserFromID(userId);
  // The same tests of identity, type and fixed id as in bringUpToDate(), but here the request is
  // refused and the file stays for the next refresh to remove.
  if (user.getID() != userId || user.getUserType() != getUserType() ||
      (isSpecialUserType(user.getUserType()) && getSessionIDFromUser(user) != sessionId_)) {
    // The store's own errors go in first, so that the log shows why the user was not found.
    appendErrors(store);
    errs_.setError(kUnknownUser, getUserName().c_str());
    return false;
  }
  if (!user.isAccountEnabled()) {
    errs_.setError(kDisabledAccount, user.getName().c_str());
    return false;
  }
  params_.setPermittedTasks(store.getPermittedTasksForUserID(userId));
  params_.setString(kStoreStamp, store.getStoreStamp());
  // Set only when the store was really read, which tells finishOpening() that there is something
  // new to keep.
  if (readStamp != nullptr) *readStamp = store.getStoreStamp();
  return true;
}

void pv_session::keepCheckedRights(const std::string& stamp) {
  // A special session is never written by an opening otherwise: without this, every request
  // of a computer or a guest would read the whole store until the next refresh. Its file takes
  // only what the check found (merged into the file as it stands), and only while the store
  // still bears the stamp of the store read, so that a refresh of a newer store is never undone.
  // A failure here leaves the request as it is.
  if (stamp.empty()) return;
  pv_errs ignored;
  // Goes to params_ directly because persistent_ is already off and saveSessionToFile() would
  // write nothing. The separate error list keeps a failed write from making the session invalid.
  params_.rewriteFile(ignored, sessionId_, whileStoreBears(stamp));
}

bool pv_session::validateFennaryPassword(const pv_user& user, const pv_security_options& options,
                                         const std::string& password, std::string& connectionId, int& code) {
  return pv_fennary_client::validatePassword(errs_, user, options, password, connectionId, code);
}

bool pv_session::verifyFennaryConnection() {
  const pv_security_options options;
  return pv_fennary_client::verifyConnection(errs_, options, sessionId_, getUserID());
}

}  // namespace halvorn
