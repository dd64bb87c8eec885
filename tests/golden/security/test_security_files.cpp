// The security store as the code reads and writes it now: hand-edited user, group, task and
// options files (CR LF, comments, entities, UTF-8 names, blanks kept in a value) are read in a
// sandbox of server folders, dumped through the store's getters and saved; and a session file,
// read and saved under another id. Each compares byte for byte with expected/.
//
// Tokens: the sandbox's temporary path in any text is written as "<sandbox>" (it differs on
// every run). The store writes no clock time into these files.

#include <gtest/gtest.h>

#include <string>

#include "../../security/security_sandbox.h"
#include "golden_dump.h"
#include "golden_file.h"
#include "security/pv_group.h"
#include "security/pv_security.h"
#include "security/pv_security_options.h"
#include "security/pv_security_task.h"
#include "security/pv_security_tasks.h"
#include "security/pv_session_params.h"
#include "security/pv_user.h"

namespace {

using golden::Dump;
using halvorn::pv_security;
using security_test::Sandbox;

// The store with its save opened for the test, as the store's own tests do.
class SavingStore : public pv_security {
public:
    using pv_security::saveToFile;
    void putUser(const halvorn::pv_user& user) { users_[user.getID()] = user; }
    void putGroup(const halvorn::pv_group& group) { groups_[group.getID()] = group; }
};

class SavingOptions : public halvorn::pv_security_options {
public:
    using halvorn::pv_security_options::saveToFile;
};

void dumpErrors(Dump& d, const halvorn::pv_errs& errs) {
    d.open("errors");
    for (int i = 1; i <= errs.getNumberOfErrors(); ++i) {
        d.line(std::to_string(errs.getErrorNumber(i)) + " \"" + golden::escaped(errs.getErrorString(i)) + "\"");
    }
    d.close();
}

void dumpTask(Dump& d, const halvorn::pv_security_task& task) {
    std::string longs, doubles, strings;
    for (const int32_t v : task.getLongParams()) longs += (longs.empty() ? "" : ",") + std::to_string(v);
    for (const double v : task.getDoubleParams()) doubles += (doubles.empty() ? "" : ",") + golden::numberText(v);
    for (const std::string& v : task.getStringParams()) strings += (strings.empty() ? "\"" : ",\"") + golden::escaped(v) + "\"";
    d.line("task " + std::to_string(task.getID()) + " \"" + golden::escaped(task.getConstantName()) + "\" type " +
           std::to_string(static_cast<int>(task.getType())) + " permitted " + (task.isPermitted() ? "true" : "false") +
           " description \"" + golden::escaped(task.getDescription()) + "\" notes \"" + golden::escaped(task.getNotes()) +
           "\" longs " + longs + " doubles " + doubles + " strings " + strings + " all \"" +
           golden::escaped(task.getAllParamsAsString()) + "\"");
}

void dumpTasks(Dump& d, const std::string& title, const halvorn::pv_security_tasks& tasks) {
    d.open(title);
    d.put("count", tasks.getNumberOfTasks());
    for (int i = 0; i < tasks.getNumberOfTasks(); ++i) dumpTask(d, tasks.getTask(i));
    d.close();
}

std::string dumpStore(SavingStore& store) {
    Dump d;
    d.put("valid", store.isValid());
    dumpErrors(d, *store.getErrorHandler());
    for (const int id : store.getAllUserIDs()) {
        const halvorn::pv_user user = store.getUserFromID(id);
        d.open("user " + std::to_string(id));
        d.put("name", user.getName());
        d.put("byName", store.getUser(user.getName()).getID());
        d.put("fullName", user.getFullName());
        d.put("encryptedPassword", user.getEncryptedPassword());
        d.put("passwordExpiry", static_cast<long long>(user.getPasswordExpiry()));
        d.put("email", user.getEmailAddress());
        d.put("enabled", user.isAccountEnabled());
        d.put("type", static_cast<int>(user.getUserType()));
        dumpTasks(d, "permitted", store.getPermittedTasksForUserID(id));
        d.close();
    }
    for (const int id : store.getAllGroupIDs()) {
        const halvorn::pv_group group = store.getGroupFromID(id);
        d.open("group " + std::to_string(id));
        d.put("name", group.getName());
        std::string members;
        for (const int user : group.getAllUserIDs()) members += (members.empty() ? "" : ",") + std::to_string(user);
        d.put("members", members);
        dumpTasks(d, "tasks", group.getPermittedTasks());
        d.close();
    }
    dumpTasks(d, "catalogue", store.getTasks());
    const halvorn::pv_security_options options = store.getParvexSecurityOptions();
    d.open("options");
    d.put("securityEnabled", options.isSecurityEnabled());
    d.put("sessionTimeout", options.getSessionTimeout());
    d.put("defaultPasswordExpiryTime", options.getDefaultPasswordExpiryTime());
    d.put("minimumPasswordLength", options.getMinimumPasswordLength());
    d.put("useSessionCookies", options.getUseSessionCookies());
    d.put("verifySessionIPAddress", options.getVerifySessionIPAddress());
    d.put("loggingLevel", static_cast<int>(options.getLoggingLevel()));
    d.put("logFileName", options.getLogFileName());
    d.put("fennaryAppServerURL", options.getFennaryAppServerURL());
    d.put("fennaryDatabaseName", options.getFennaryDatabaseName());
    d.put("fennaryOracleServerName", options.getFennaryOracleServerName());
    d.close();
    return d.text();
}

void writeInputs(const Sandbox& sandbox) {
    for (const char* name : {"user.xml", "group.xml", "security_tasks.xml", "security_options.xml"}) {
        sandbox.write(std::string("config/") + name, golden::input(std::string("security/inputs/") + name));
    }
}

TEST(GoldenSecurity, StoreIsReadAndSaved) {
    Sandbox sandbox;
    writeInputs(sandbox);
    SavingStore store;
    const std::string token = sandbox.path("");
    golden::expectMatches("security/expected/store.dump", golden::replaceAll(dumpStore(store), token, "<sandbox>/"));
    Dump saved;
    saved.put("saveStore", store.saveToFile());
    halvorn::pv_security_tasks catalogue("../config/security_tasks.xml");
    saved.put("saveTasks", catalogue.saveToFile("../config/tasks_saved.xml"));
    SavingOptions options;
    saved.put("saveOptions", options.saveToFile());
    dumpErrors(saved, *store.getErrorHandler());
    golden::expectMatches("security/expected/saves.dump", golden::replaceAll(saved.text(), token, "<sandbox>/"));
    golden::expectMatches("security/expected/user.xml.saved", sandbox.read("config/user.xml"));
    golden::expectMatches("security/expected/group.xml.saved", sandbox.read("config/group.xml"));
    golden::expectMatches("security/expected/security_tasks.xml.saved", sandbox.read("config/tasks_saved.xml"));
    golden::expectMatches("security/expected/security_options.xml.saved", sandbox.read("config/security_options.xml"));
}

// Full names, addresses and group names in many scripts (valid UTF-8: accents, Greek, CJK,
// combining marks, characters beyond the Basic Multilingual Plane), put in a store and saved by
// its own save: the files written, and a fresh store's reading of them.
TEST(GoldenSecurity, NonAsciiNamesAreSavedAndReadBack) {
    Sandbox sandbox;
    writeInputs(sandbox);
    {
        SavingStore store;
        store.putUser(halvorn::pv_user(1020, "renee", "", 0, "Ren\xc3\xa9" "e M\xc3\xbcller-\xc3\x85str\xc3\xb6m",
                                       "ren\xc3\xa9" "e@example.org", halvorn::pv_user::USER_NORMAL, true));
        store.putUser(halvorn::pv_user(1021, "eleni", "", 0, "\xce\x95\xce\xbb\xce\xad\xce\xbd\xce\xb7",
                                       "eleni@example.org", halvorn::pv_user::USER_NORMAL, true));
        store.putUser(halvorn::pv_user(1022, "li", "", 0, "\xe6\x9d\x8e\xe5\xb0\x8f\xe9\xbe\x99 (lab \xf0\x9f\x94\xac)",
                                       "li@\xe4\xbe\x8b\xe5\xad\x90.example", halvorn::pv_user::USER_NORMAL, true));
        store.putUser(halvorn::pv_user(1023, "zoe", "", 0, "Zoe\xcc\x88 & <Co>", "zoe@example.org",
                                       halvorn::pv_user::USER_NORMAL, true));
        halvorn::pv_group group(1020, "Caf\xc3\xa9\xe7\xa0\x94\xe7\xa9\xb6");
        group.addUser(1020);
        group.addUser(1022);
        store.putGroup(group);
        ASSERT_TRUE(store.saveToFile()) << store.getLastErrorString();
    }
    golden::expectMatches("security/expected/non_ascii_user.xml.saved", sandbox.read("config/user.xml"));
    golden::expectMatches("security/expected/non_ascii_group.xml.saved", sandbox.read("config/group.xml"));
    SavingStore reread;
    golden::expectMatches("security/expected/non_ascii_store.dump",
                          golden::replaceAll(dumpStore(reread), sandbox.path(""), "<sandbox>/"));
}

// Full names with a tab, line breaks (LF, CR LF, a lone CR) and DEL, added through the store's
// operations: the files written keep them, and a fresh store reads them back as given. A
// group's database list (task 10) naming a database in bytes that are no UTF-8 is refused with
// the reason (never saved as U+FFFD); the same list in UTF-8 is saved.
TEST(GoldenSecurity, ControlsInFullNamesAndADatabaseList) {
    Sandbox sandbox;
    writeInputs(sandbox);
    Dump d;
    {
        SavingStore store;
        const struct {
            int id;
            const char* name;
            std::string fullName;
        } users[] = {{1030, "tabbed", "Ann\tLee"},     {1031, "trailing", "Ann Lee\n"}, {1032, "crlf", "Ann\r\nLee"},
                     {1033, "lonecr", "Ann\rLee"},     {1034, "del", "Ann\x7fLee"}};
        for (const auto& user : users) {
            d.put(std::string("add ") + user.name,
                  store.addNewUser("", user.id, user.name, "", 0, user.fullName, std::string(user.name) + "@example.org",
                                   halvorn::pv_user::USER_NORMAL, false));
        }
        d.put("add group", store.addNewGroup("", 1030, "Excluders"));
        halvorn::pv_group group = store.getGroupFromID(1030);
        group.addUser(1030);
        halvorn::pv_security_task all;
        all.setID(9);
        group.addPermittedTask(all);
        halvorn::pv_security_task list;
        list.setID(10);
        list.setType(halvorn::pv_security_task::TYPE_STRING_LIST);
        list.addStringParam("NCBInr");
        list.addStringParam(std::string("Caf\xe9") + "DB");
        halvorn::pv_group latin1 = group;
        latin1.addPermittedTask(list);
        d.put("update with a Latin-1 name", store.updateGroup("", latin1));
        d.put("error", std::to_string(store.getLastError()) + " " + store.getLastErrorString());
        list.clearParams();
        list.addStringParam("NCBInr");
        list.addStringParam("Caf\xc3\xa9" "DB");
        group.addPermittedTask(list);
        d.put("update with a UTF-8 name", store.updateGroup("", group));
    }
    golden::expectMatches("security/expected/controls_user.xml.saved", sandbox.read("config/user.xml"));
    golden::expectMatches("security/expected/controls_group.xml.saved", sandbox.read("config/group.xml"));
    SavingStore reread;
    d.put("searches Caf\xc3\xa9" "DB", reread.getPermittedTasksForUser("tabbed").isFastaPermitted("Caf\xc3\xa9" "DB"));
    d.put("searches SwissProt", reread.getPermittedTasksForUser("tabbed").isFastaPermitted("SwissProt"));
    golden::expectMatches("security/expected/controls_operations.dump",
                          golden::replaceAll(d.text(), sandbox.path(""), "<sandbox>/"));
    golden::expectMatches("security/expected/controls_store.dump",
                          golden::replaceAll(dumpStore(reread), sandbox.path(""), "<sandbox>/"));
}

// A session file: read, dumped (every parameter and the permitted tasks) and saved again under
// another id.
TEST(GoldenSecurity, SessionFileIsReadAndSaved) {
    Sandbox sandbox;
    sandbox.write("sessions/ann_1", golden::input("security/inputs/session_ann_1"));
    halvorn::pv_session_params params;
    halvorn::pv_errs errs;
    Dump d;
    d.put("load", params.loadFromFile(errs, "ann_1"));
    for (const auto& [name, value] : params.getAll()) d.put("param \"" + golden::escaped(name) + "\"", value);
    dumpTasks(d, "permitted", params.getPermittedTasks());
    d.put("save", params.saveToFile(errs, "ann_2"));
    dumpErrors(d, errs);
    golden::expectMatches("security/expected/session.dump", golden::replaceAll(d.text(), sandbox.path(""), "<sandbox>/"));
    golden::expectMatches("security/expected/session_ann_2.saved", sandbox.read("sessions/ann_2"));
}

}  // namespace
