// What the store makes from a user's name must work whenever the name is taken: a name that
// could never log in is refused at the add with its reason (283), and every name taken logs
// in. A save of a session cut short leaves its temporary file in the sessions folder: it is
// never opened as a session, and the refresh of the sessions removes it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/file/file_save.h"
#include "platform/file/write_open.h"
#include "security/pv_reverse_lookup.h"
#include "security/pv_session.h"
#include "session_fixture.h"

using halvorn::pv_security;
using halvorn::pv_session;
using halvorn::pv_user;
using security_test::CgiEnvironment;
using security_test::groupOf;
using security_test::holdsError;
using security_test::normalUser;
using security_test::Sandbox;
using security_test::StoreBuilder;
using security_test::writeOptions;

namespace {

class StoreNames : public ::testing::Test {
 protected:
  void SetUp() override {
    halvorn::pv_reverse_lookup::setResolver([](const std::string&, std::string&) { return false; });
    writeOptions(true);
    security_test::writeTaskCatalogue(sandbox_, {9, 17, 30});
    StoreBuilder store;
    store.setLastUserId(1000);
    store.put(normalUser(1, "guest", "", pv_user::USER_NORMAL, false));
    store.put(normalUser(2, "admin", "secret1"));
    store.put(normalUser(1005, "ann", "secret1"));
    store.put(groupOf(2, "Administrators", {2}, {30}));
    ASSERT_TRUE(store.save()) << store.getLastErrorString();
  }
  void TearDown() override { halvorn::pv_reverse_lookup::setResolver(nullptr); }

  std::vector<std::string> sessionFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(sandbox_.path("sessions"))) {
      names.push_back(entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  Sandbox sandbox_;
  CgiEnvironment cgi_;
};

// Whether the one save's temporary names have a fixed length (".~<16 hex>.tmp"): only then can
// the session of a name near the longest one be saved.
bool temporaryNamesHaveAFixedLength() {
  return plat::file::FileSave::isTemporaryNameOf(".~0123456789abcdef.tmp", "x");
}

TEST_F(StoreNames, ANameThatCouldNeverLogInIsRefusedAtTheAddWithItsReason) {
  const struct {
    const char* label;
    std::string name;
    const char* reason;
  } cases[] = {
      {"tab", "tab\there", "control characters"},
      {"line feed", "line\nbreak", "control characters"},
      {"carriage return", "cr\rname", "control characters"},
      {"DEL", std::string("del\x7f"), "control characters"},
      {"Latin-1", std::string("caf\xe9"), "UTF-8"},
      {"U+FFFE", std::string("non\xef\xbf\xbe"), "U+FFFE"},
      {"216 bytes", std::string(216, 'n'), "at most 215 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    pv_security store;
    EXPECT_FALSE(store.addNewUser("", -1, c.name, "secret1", 0, "", "", pv_user::USER_NORMAL, true));
    EXPECT_EQ(store.getLastError(), 283);
    EXPECT_NE(store.getLastErrorString().find(c.reason), std::string::npos) << store.getLastErrorString();
    EXPECT_EQ(pv_security().getUser(c.name).getID(), -1);
  }
  // A rename to such a name is refused alike; the user keeps the name that works.
  pv_security store;
  pv_user ann = store.getUser("ann");
  ann.setName("ann\tbis");
  EXPECT_FALSE(store.updateUser("", ann));
  EXPECT_EQ(store.getLastError(), 283);
  EXPECT_EQ(pv_security().getUserFromID(1005).getName(), "ann");
}

// Every name taken logs in with its password and gets its session file, as before: plain
// names, UTF-8 beyond ASCII, dots, and long names.
TEST_F(StoreNames, EveryNameTakenLogsIn) {
  std::vector<std::string> names = {"fred", "Zo\xc3\xab", "dots.and-dash", "\xe6\x97\xa5\xe6\x9c\xac",
                                    std::string(120, 'm'), std::string(186, 'n')};
  if (temporaryNamesHaveAFixedLength()) {
    names.push_back(std::string(190, 'o'));
    names.push_back(std::string(215, 'p'));
  }
  for (const std::string& name : names) {
    SCOPED_TRACE(name.size());
    pv_security store;
    ASSERT_TRUE(store.addNewUser("", -1, name, "secret1", 0, "", "", pv_user::USER_NORMAL, true))
        << store.getLastErrorString();
    const pv_session session(name, "secret1");
    EXPECT_TRUE(session.isValid()) << session.getLastErrorString();
    EXPECT_EQ(session.getUserName(), name);
    EXPECT_TRUE(sandbox_.exists("sessions/" + session.getID()));
    EXPECT_TRUE(pv_session(session.getID()).isValid());
  }
}

// A save of a session killed before its rename (as a web server kills a slow request) leaves
// its temporary file: that file is no session, whether the session it copies lives or ended,
// and the refresh of the sessions removes it under the lock of the session files.
TEST_F(StoreNames, ALeftoverOfASaveCutShortIsNeverASessionAndTheRefreshRemovesIt) {
  const pv_session login("ann", "secret1");
  ASSERT_TRUE(login.isValid()) << login.getLastErrorString();
  const std::string id = login.getID();
  const std::string content = sandbox_.read("sessions/" + id);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    plat::file::FileSave save("../sessions/" + id, 0600, plat::file::LinkAtPath::refuse);
    if (!save.ok() || !save.write(content.data(), content.size())) ::_exit(1);
    ::raise(SIGKILL);
    ::_exit(2);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  std::vector<std::string> files = sessionFiles();
  ASSERT_EQ(files.size(), 2u);
  const std::string leftover = files[0] == id ? files[1] : files[0];
  ASSERT_TRUE(plat::file::FileSave::isTemporaryNameOf(leftover, id)) << leftover;
  EXPECT_EQ(sandbox_.read("sessions/" + leftover), content);

  // A request of the web server: a session it names that is no session is not logged in.
  cgi_.set("REMOTE_ADDR", "127.0.0.1");
  const auto opensAsAnn = [](const pv_session& opened) {
    return opened.isValid() && opened.getUserName() == "ann";
  };
  EXPECT_FALSE(opensAsAnn(pv_session(leftover)));
  cgi_.set("HTTP_COOKIE", "PARVEX_SESSION=" + leftover);
  EXPECT_FALSE(opensAsAnn(pv_session()));
  cgi_.unset("HTTP_COOKIE");
  pv_session ended(id);
  ASSERT_TRUE(opensAsAnn(ended)) << ended.getLastErrorString();
  ASSERT_TRUE(ended.destroy());
  EXPECT_FALSE(opensAsAnn(pv_session(leftover)));

  const pv_session again("ann", "secret1");
  ASSERT_TRUE(again.isValid());
  pv_security store;
  EXPECT_TRUE(store.updateAllSessionFiles(true));
  EXPECT_EQ(sessionFiles(), std::vector<std::string>{again.getID()});
}

// Files that merely have the names of a save's temporary files (a user's ".~<16 hex>.tmp", an
// older version's "<id>.<pid>.<hex>.tmp") are never taken for leftovers: the refresh of the
// sessions leaves them, and never takes them for sessions either.
TEST_F(StoreNames, TheRefreshRemovesNoFileThatOnlyLooksLikeALeftover) {
  const pv_session login("ann", "secret1");
  ASSERT_TRUE(login.isValid()) << login.getLastErrorString();
  const std::string id = login.getID();
  const std::vector<std::string> lookalikes = {".~0123456789abcdef.tmp", id + ".77.0123456789abcdef.tmp"};
  for (const std::string& name : lookalikes) sandbox_.write("sessions/" + name, "kept");
  pv_security store;
  EXPECT_TRUE(store.updateAllSessionFiles(true));
  std::vector<std::string> expected = lookalikes;
  expected.push_back(id);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(sessionFiles(), expected);
  for (const std::string& name : lookalikes) EXPECT_EQ(sandbox_.read("sessions/" + name), "kept");
}

// The bytes this process has read so far (the kernel's count, sparse files included).
long long bytesRead() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long long value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return -1;
}

// The web server's account plants files far larger than any session in the sessions folder
// (sparse: no disk used), named like sessions: the refresh of every session, as each change of
// the store runs it, refuses them unread, so that it reads no more than without them.
TEST_F(StoreNames, FilesFarLargerThanAnySessionAreRefusedUnread) {
  const pv_session login("ann", "secret1");
  ASSERT_TRUE(login.isValid()) << login.getLastErrorString();
  pv_security store;
  long long before = bytesRead();
  if (before < 0) GTEST_SKIP() << "no count of the bytes read";
  ASSERT_TRUE(store.updateAllSessionFiles(true));
  const long long without = bytesRead() - before;
  for (int planted = 0; planted < 4; ++planted) {
    const std::string name = sandbox_.path("sessions/planted_" + std::to_string(planted) + "_0123456789abcdef");
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 250LL * 1024 * 1024), 0);
    ::close(fd);
  }
  before = bytesRead();
  ASSERT_TRUE(store.updateAllSessionFiles(true));
  const long long with = bytesRead() - before;
  EXPECT_LT(with, without + 1024 * 1024) << "read " << with << " bytes with the planted files, " << without
                                         << " without";
  pv_session still(login.getID());
  EXPECT_TRUE(still.isValid()) << still.getLastErrorString();
}

}  // namespace
