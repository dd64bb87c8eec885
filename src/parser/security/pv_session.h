#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "core/pv_errors.h"
#include "security/pv_session_params.h"
#include "security/pv_security_tasks.h"
#include "security/pv_user.h"

namespace halvorn {

class pv_security;
class pv_security_options;

// The login session of one request of the search server's web programs. It finds the
// session that the request belongs to (a session id the caller names, the "PARVEX_SESSION="
// cookie, the user the web server authenticated, the client computer, the browser's agent
// string, the guest account or the command line), loads its file "../sessions/<id>", checks
// that this request may use it, and answers which security tasks its user may perform.
// Further constructors log a user in (password or enterprise connection) and write a new
// session file; the security store refreshes stored sessions with the last two.
//
// Nothing is thrown: every failure lands in the error list. While the list holds an error of
// severity 1 every permission query answers false and no parameter is saved.
//
// Session ids become file names only when pv_session_params::isUsableSessionId accepts them;
// any other id counts as one without a file. Ids appear in log lines only shortened.
//
// Opening a session of a stored user (an ordinary one, the guest's, and those of user types 3
// to 6; also an enterprise login that finds its session) checks that its user still exists,
// is enabled and has the session's type (and, for types 3 to 6, still bears the name that the
// session's id is made of), and takes the rights from the store as it stands. A session keeps
// the stamp of the store files that it was last checked against (pv_security::getStoreStamp);
// while the files bear that stamp the check stands and the store is not read, so that an
// opening costs the same whatever the store's size. An opening that finds another stamp reads
// the store once and keeps what it found (the rights and the new stamp) in the session file,
// special sessions included, so that the next opening need not read it again, whatever
// changed the store (a password, a change whose refresh stopped or failed, a file touched by
// hand). A parameter save rewrites the file only while it exists (under a lock on it), so a
// session ended elsewhere (logout, disabled or deleted user) stays ended.
//
// The special sessions ("guest_guestsession", "all_secdisabledsession",
// "cmd_cmdlinesession" and every session of user types 3 to 6) are non-persistent once
// opened: they refuse parameter changes and are never removed by the opening; their file is
// written only to keep what a check against the store found (above).
class pv_session : public pv_errors {
 public:
  // Opens the session that `sessionId` names, or else the session of the current request.
  explicit pv_session(std::string sessionId = "");
  // Password login: checks the user and writes a new session.
  pv_session(std::string userName, std::string password);
  // Enterprise login with the two parts of the connection id prefix "|" user name suffix:
  // `connectionId` is the suffix, `connectionPrefix` what stands before "|".
  pv_session(std::string userName, std::string connectionId, std::string connectionPrefix);
  // A new session without a user, named `prefix` "_" digits.
  pv_session(int32_t timeoutSeconds, std::string prefix);
  // Writes the session file of a special user when it does not exist yet. The store's refresh
  // calls this under the store's shared lock, with the store as it stands.
  pv_session(pv_security& security, const pv_user& user);
  // Brings the stored session `sessionId` up to date with the store, or ends it. From a store
  // read whole under its lock (one with a stamp) the file is written or removed only while the
  // store's files still bear that stamp, tested under the session file's lock: a store changed
  // meanwhile is another change's to write.
  pv_session(pv_security& security, const std::string& sessionId);
  // Copies id, parameters, tasks and flags; the copy's error list starts empty.
  pv_session(const pv_session& other);
  pv_session& operator=(const pv_session& other);
  ~pv_session() override;

  std::string getID() const { return sessionId_; }
  // A session id as log lines and error texts show it: shortened, never whole ("" stays "").
  static std::string shownID(const std::string& sessionId);
  pv_security_tasks getPermittedTasks() const { return params_.getPermittedTasks(); }
  // Replaces the tasks; the result of saving the session.
  bool setPermittedTasks(const pv_security_tasks& tasks);
  std::map<std::string, std::string> getParams() const { return params_.getAll(); }

  int getUserID() const;
  std::string getUserName() const;
  std::string getFullUserName() const;
  std::string getEmailAddress() const;
  bool isSecurityEnabled() const;
  // Seconds since 1970, 64 bits wide.
  int64_t getLastAccessed() const;
  pv_user::usertype getUserType() const;
  std::string getIPAddress() const;

  bool isPermitted(int taskId) const;
  bool isPermitted_long(int taskId, int32_t value) const;
  bool isPermitted_double(int taskId, double value) const;
  bool isPermitted_string(int taskId, std::string value) const;
  bool isFastaPermitted(std::string databaseName) const;
  // Whether the session's user may view a results file whose owner is `ownerUserId`.
  // Logs its answer (4917), so it is not const.
  bool canResultsFileBeViewed(int ownerUserId);

  bool isTimedOut() const;
  // Removes the file and the parameters of a persistent session (4363); false for a
  // non-persistent one, which is left alone.
  bool destroy();
  bool update(const pv_security& security);

  // Typed parameters (texts: int and long "%d", time its digits in 64 bits, double "%f", bool
  // "true"/"false"). A save fails with 4361 on an invalid session and 4362 on a
  // non-persistent one, with PV_ERR_SESSION_PARAM_NOT_SAVED (nothing changed) for a name or
  // value the session file cannot give back as its bytes (pv_session_params::textRefusal), and
  // otherwise writes the file when saving is on.
  bool saveStringParam(std::string name, std::string value);
  bool saveIntParam(std::string name, int32_t value);
  bool saveLongParam(std::string name, int32_t value);
  bool saveTimeParam(std::string name, int64_t seconds);
  bool saveDoubleParam(std::string name, double value);
  bool saveBoolParam(std::string name, bool value);
  bool getStringParam(std::string name, std::string& value) const;
  std::string getStringParam(std::string name) const;
  bool getIntParam(std::string name, int32_t& value) const;
  int32_t getIntParam(std::string name) const;
  bool getLongParam(std::string name, int32_t& value) const;
  int32_t getLongParam(std::string name) const;
  bool getTimeParam(std::string name, int64_t& value) const;
  int64_t getTimeParam(std::string name) const;
  bool getDoubleParam(std::string name, double& value) const;
  double getDoubleParam(std::string name) const;
  bool getBoolParam(std::string name, bool& value) const;
  // Removes the parameter without writing the file; false when it was absent.
  bool clearParam(std::string name);

 private:
  void openSession(const pv_security_options& options, std::string sessionId);
  bool findRequestSession(const pv_security_options& options);
  bool mayUseChosenSession();
  void finishOpening();
  void passwordLogin(pv_security& security, const pv_user& user, const std::string& userName,
                     const std::string& password);
  bool refusesPasswordLogin(const pv_user& user, const std::string& userName, const std::string& password);

  bool createSessionFromID(const std::string& prefix);
  bool doesSessionFileExist(const std::string& sessionId) const;
  std::string getWebSvrAuthSessionID(const std::string& userName) const;
  bool checkIPAddressOrComputerName(const std::string& address, std::string& sessionId) const;
  bool checkAgentString(std::string& sessionId) const;
  static std::string getSessionIDFromUser(const pv_user& user);
  bool getAllParams(const pv_user& user, pv_security& security);
  void setPseudoUser(int userId, const std::string& name, const std::string& fullName,
                     const std::string& emailAddress, bool securityEnabled, pv_user::usertype type);
  bool setGuestSession(pv_security& security);
  // update() with the store itself, which the refresh shares among all sessions; writes only
  // while the store's files bear `store`'s stamp (when it has one).
  bool refresh(pv_security& store);
  bool bringUpToDate(pv_security& store);
  // The test that the session file may be written or removed: none, or that the store's files
  // still bear writtenOnlyAt_.
  pv_session_params::write_check storeCheck() const;
  bool setDisabledSession(const pv_security_options& options);
  bool setCommandLineSession(const pv_security_options& options);
  bool removeSessionFile();
  bool isSessionIdentical(const pv_session& other) const;
  void copyFrom(const pv_session* other);
  bool loadSessionFromFile();
  // Rewrites the session file while it exists (pv_session_params::rewriteFile): a session that
  // was ended elsewhere is never brought back by a save.
  bool saveSessionToFile();
  // Writes the file of a session being made (a login, a special session).
  bool createSessionFile();
  // The session's user as the store holds it now: false (4353, 4366) when the user is gone, of
  // another type, renamed (types 3 to 6) or disabled; otherwise the session's tasks become the
  // user's groups' as they stand, with the store's stamp (also in `readStamp`, which stays
  // empty when nothing was read). Nothing is read while the store's files bear the session's
  // stamp. Sessions without a stored user (none, the command line, security disabled) pass as
  // they are.
  bool takeRightsFromStore(std::string* readStamp = nullptr);
  // Keeps in the file of an opened special session what a check against the store of stamp
  // `stamp` found, while the file exists and the store still bears that stamp.
  void keepCheckedRights(const std::string& stamp);
  bool validateFennaryPassword(const pv_user& user, const pv_security_options& options, const std::string& password,
                               std::string& connectionId, int& code);
  bool verifyFennaryConnection();

  // Records `code` with this session's (shortened) id and user id in the log line.
  template <class... Args>
  void recordForSession(int code, Args... args);
  // Records `code` with this session's (shortened) id and user id -1.
  template <class... Args>
  void recordForRequest(int code, Args... args);
  bool answersEveryQuery() const;
  // False while the session is in error; else true when every query is granted, else the
  // answer of `query` on the permitted tasks.
  template <class Query>
  bool answer(Query query) const;

  std::string sessionId_;
  pv_session_params params_;
  bool saveEnabled_ = true;
  bool persistent_ = true;
  // While a refresh brings the session up to date from a store with a stamp: that stamp.
  std::string writtenOnlyAt_;
};

}  // namespace halvorn
