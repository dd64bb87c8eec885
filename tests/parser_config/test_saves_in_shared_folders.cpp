// The server's files lie in a folder that the web server's account may write. A save by root
// must never be steered by that account: a symbolic link at a file's name, or at the name it
// leads to, is followed only when it belongs to root (or the running account); any other is
// refused with 272 naming the path, and nothing is made or written outside the file's own
// folder. An operator's own link is followed once, and its
// guard, compare and save use that one resolution. A name is the bytes given: "\" is kept.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../parser/shared_folders.h"
#include "../parser/temp_folder.h"
#include "chemistry/pv_enzymefile.h"
#include "chemistry/pv_fragrulesfile.h"
#include "chemistry/pv_masses.h"
#include "chemistry/pv_modfile.h"
#include "config/pv_datfile.h"
#include "parvex_dat_fixture.h"
#include "taxonomy/pv_taxonomyfile.h"

namespace {

using halvorn_test::TempFolder;

using halvorn_test::holds;

std::string errorsOf(const halvorn::pv_errors& holder) {
  const halvorn::pv_errs* errs = holder.getErrorHandler();
  std::string text;
  for (int i = 1; i <= errs->getNumberOfErrors(); ++i) text += errs->getErrorString(i) + "\n";
  return text;
}

using halvorn_test::asOtherAccount;
using halvorn_test::namesIn;
using halvorn_test::placeLink;
using halvorn_test::SharedFolders;
constexpr uid_t kOther = halvorn_test::kOtherAccount;

// Each kind of server file that is read, changed and saved: reads `path`, and gives its save.
struct Kind {
  const char* name;
  std::string text;
  std::function<std::shared_ptr<halvorn::pv_errors>(const std::string&)> read;
  std::function<bool(halvorn::pv_errors&)> save;
};

template <class File>
Kind kindOf(const char* name, std::string text, std::function<std::shared_ptr<File>(const std::string&)> make) {
  return Kind{name, std::move(text),
              [make](const std::string& p) -> std::shared_ptr<halvorn::pv_errors> { return make(p); },
              [](halvorn::pv_errors& file) { return static_cast<File&>(file).save_file(); }};
}

std::vector<Kind> kinds() {
  return {
      kindOf<halvorn::pv_datfile>("MainFile", halvorn_test::parvexDatText(""),
                                  [](const std::string& p) { return std::make_shared<halvorn::pv_datfile>(p.c_str(), 0, nullptr); }),
      kindOf<halvorn::pv_taxonomyfile>("Taxonomy", "Title:Mammals\nInclude: 40674\nExclude: 9606\n*\n",
                                       [](const std::string& p) { return std::make_shared<halvorn::pv_taxonomyfile>(p.c_str(), nullptr); }),
      kindOf<halvorn::pv_enzymefile>("Enzymes", "Title:Trypsin\nCleavage:KR\nRestrict:P\nCterm\n*\n",
                                     [](const std::string& p) { return std::make_shared<halvorn::pv_enzymefile>(p.c_str(), nullptr); }),
      kindOf<halvorn::pv_fragrulesfile>("FragmentationRules", "title:ESI-QUAD\n1\n2\n8\n13\n*\n",
                                        [](const std::string& p) { return std::make_shared<halvorn::pv_fragrulesfile>(p.c_str(), nullptr); }),
      kindOf<halvorn::pv_masses>("Masses", "C: 103.009185, 103.1388\n",
                                 [](const std::string& p) { return std::make_shared<halvorn::pv_masses>(p.c_str(), nullptr); }),
      kindOf<halvorn::pv_modfile>("ModFile", "Title:Carbamidomethyl (C)\nResidues:C 160.030649 160.1942\n*\n",
                                  [](const std::string& p) { return std::make_shared<halvorn::pv_modfile>(p.c_str(), nullptr, false, nullptr); }),
  };
}

// A link that the other account planted at the name before the read: root's save is refused
// with 272 naming the path, the root-only file keeps its content, and nothing is made in its
// folder (no lock file beside it).
TEST_F(SharedFolders, ALinkOfAnotherAccountAtTheNameIsRefusedAndNothingIsMadeAtItsTarget) {
  for (const Kind& kind : kinds()) {
    SCOPED_TRACE(kind.name);
    const std::string name = std::string("config/") + kind.name;
    write("root_only/target", kind.text, 0600);
    ASSERT_TRUE(asOtherAccount([&] { return placeLink("../root_only/target", path(name)); }));
    const auto file = kind.read(path(name));
    EXPECT_FALSE(kind.save(*file));
    EXPECT_TRUE(holds(*file, 272)) << errorsOf(*file);
    EXPECT_NE(errorsOf(*file).find(path(name)), std::string::npos) << errorsOf(*file);
    EXPECT_EQ(read("root_only/target"), kind.text);
    EXPECT_EQ(namesIn(path("root_only")), std::vector<std::string>{"target"});
    EXPECT_TRUE(std::filesystem::is_symlink(path(name)));
  }
}

// Root's own link whose way passes a link of the other account ("parvex.dat -> hop", hop the
// other's): the other swaps hop between the read and the save. The save is refused, nothing is
// made in the root-only folder, and the other's file keeps its content.
TEST_F(SharedFolders, ALinkOfAnotherAccountOnTheWaySwappedBetweenReadAndSaveIsRefused) {
  for (const Kind& kind : kinds()) {
    SCOPED_TRACE(kind.name);
    const std::string name = std::string("config/") + kind.name;
    const std::string hop = std::string("config/hop_") + kind.name;
    write("root_only/target", "root's own text\n", 0600);
    write(std::string("others/") + kind.name, kind.text, 0664, kOther);
    ASSERT_TRUE(placeLink(std::string("hop_") + kind.name, path(name)));
    ASSERT_TRUE(asOtherAccount([&] { return placeLink(std::string("../others/") + kind.name, path(hop)); }));
    const auto file = kind.read(path(name));
    ASSERT_TRUE(asOtherAccount([&] { return placeLink("../root_only/target", path(hop)); }));
    EXPECT_FALSE(kind.save(*file));
    EXPECT_TRUE(holds(*file, 272)) << errorsOf(*file);
    EXPECT_EQ(read("root_only/target"), "root's own text\n");
    EXPECT_EQ(namesIn(path("root_only")), std::vector<std::string>{"target"});
    EXPECT_EQ(read(std::string("others/") + kind.name), kind.text);
  }
}

// The attack as it runs: the other account toggles hop between its own file and a root-only
// secret while root reads, changes and saves the main file again and again. No round writes
// the other's text over the root-only file or copies the secret into the other's file.
TEST_F(SharedFolders, AnotherAccountTogglingALinkWhileRootSavesNeverSteersTheSave) {
  const std::string secret = halvorn_test::parvexDatText("") + "# root-only secret 7f3a\n";
  const std::string others = halvorn_test::parvexDatText("") + "# the other account's text\n";
  write("root_only/secret", secret, 0600);
  write("others/own", others, 0664, kOther);
  ASSERT_TRUE(placeLink("hop", path("config/parvex.dat")));
  ASSERT_TRUE(asOtherAccount([&] { return placeLink("../others/own", path("config/hop")); }));
  const pid_t toggler = ::fork();
  ASSERT_GE(toggler, 0);
  if (toggler == 0) {
    ::alarm(120);
    if (::setgid(kOther) != 0 || ::setuid(kOther) != 0) ::_exit(2);
    for (long round = 0;; ++round) {
      placeLink(round % 2 == 0 ? "../root_only/secret" : "../others/own", path("config/hop"));
    }
  }
  int saved = 0;
  for (int round = 0; round < 300; ++round) {
    halvorn::pv_datfile file(path("config/parvex.dat").c_str(), 0, nullptr);
    halvorn::pv_parvexoptions options(*file.getParvexOptions());
    options.setMassDecimalPlaces(2 + round % 3);
    file.setParvexOptions(&options);
    if (file.save_file()) ++saved;
  }
  ::kill(toggler, SIGKILL);
  ::waitpid(toggler, nullptr, 0);
  EXPECT_EQ(read("root_only/secret"), secret);
  EXPECT_EQ(read("others/own").find("7f3a"), std::string::npos);
  EXPECT_EQ(saved, 0);
  EXPECT_EQ(namesIn(path("root_only")), std::vector<std::string>{"secret"});
}

// An operator's own link (root's link, into root's folder) is followed: the save replaces its
// target, the link stays, and the lock file is made beside the target (one file has one lock,
// whatever name reaches it), never beside the link, also where the target lies in a folder of
// the other account.
TEST_F(SharedFolders, AnOperatorsOwnLinkIsFollowedOnceAndLeadsTheLockToItsTarget) {
  write("operator/parvex.dat", halvorn_test::parvexDatText(""), 0644);
  ASSERT_TRUE(placeLink("../operator/parvex.dat", path("config/parvex.dat")));
  {
    halvorn::pv_datfile file(path("config/parvex.dat").c_str(), 0, nullptr);
    halvorn::pv_parvexoptions options(*file.getParvexOptions());
    options.setMassDecimalPlaces(5);
    file.setParvexOptions(&options);
    ASSERT_TRUE(file.save_file()) << errorsOf(file);
    EXPECT_TRUE(file.save_file()) << errorsOf(file);
  }
  EXPECT_TRUE(std::filesystem::is_symlink(path("config/parvex.dat")));
  EXPECT_EQ(halvorn::pv_datfile(path("operator/parvex.dat").c_str(), 0, nullptr).getParvexOptions()->getMassDecimalPlaces(), 5);
  EXPECT_EQ(namesIn(path("operator")), (std::vector<std::string>{"parvex.dat", "parvex.dat.lock"}));
  EXPECT_FALSE(std::filesystem::exists(path("config/parvex.dat.lock")));

  // Root's link into a folder of the other account is followed as the direct path to its
  // target would be: the other account could change the file at either way alike. The file
  // keeps its owner.
  write("others/parvex.dat", halvorn_test::parvexDatText(""), 0664, kOther);
  ASSERT_TRUE(placeLink("../others/parvex.dat", path("config/parvex.dat")));
  {
    halvorn::pv_datfile intoOthers(path("config/parvex.dat").c_str(), 0, nullptr);
    halvorn::pv_parvexoptions options(*intoOthers.getParvexOptions());
    options.setMassDecimalPlaces(6);
    intoOthers.setParvexOptions(&options);
    EXPECT_TRUE(intoOthers.save_file()) << errorsOf(intoOthers);
  }
  EXPECT_TRUE(std::filesystem::is_symlink(path("config/parvex.dat")));
  EXPECT_EQ(halvorn::pv_datfile(path("others/parvex.dat").c_str(), 0, nullptr).getParvexOptions()->getMassDecimalPlaces(), 6);
  struct stat status {};
  ASSERT_EQ(::stat(path("others/parvex.dat").c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, kOther);
}

// Beside root's own link in the shared folder, the other account makes the lock file that older
// builds took beside the link (0644, the other's) and holds its lock: no older build of an
// account that may save the file made it, and root's save goes on and is read back.
TEST_F(SharedFolders, AnotherAccountsLockFileBesideALinkBlocksNoSave) {
  write("operator/parvex.dat", halvorn_test::parvexDatText(""), 0644);
  ASSERT_TRUE(placeLink("../operator/parvex.dat", path("config/parvex.dat")));
  const std::string planted = path("config/parvex.dat.lock");
  int toChild[2];
  int fromChild[2];
  ASSERT_EQ(::pipe(toChild), 0);
  ASSERT_EQ(::pipe(fromChild), 0);
  const pid_t planter = ::fork();
  ASSERT_GE(planter, 0);
  if (planter == 0) {
    ::alarm(60);
    if (::setgid(kOther) != 0 || ::setuid(kOther) != 0) ::_exit(2);
    const int fd = ::open(planted.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const char token = fd >= 0 && ::fchmod(fd, 0644) == 0 && ::fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 'y' : 'n';
    char answer = 0;
    if (::write(fromChild[1], &token, 1) != 1 || ::read(toChild[0], &answer, 1) != 1) ::_exit(3);
    ::_exit(token == 'y' ? 0 : 1);
  }
  char token = 0;
  ASSERT_EQ(::read(fromChild[0], &token, 1), 1);
  EXPECT_EQ(token, 'y') << "the other account could not plant its lock file";
  {
    halvorn::pv_datfile file(path("config/parvex.dat").c_str(), 0, nullptr);
    halvorn::pv_parvexoptions options(*file.getParvexOptions());
    options.setMassDecimalPlaces(7);
    file.setParvexOptions(&options);
    EXPECT_TRUE(file.save_file()) << errorsOf(file);
  }
  ASSERT_EQ(::write(toChild[1], &token, 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(planter, &status, 0), planter);
  for (const int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) ::close(fd);
  EXPECT_EQ(halvorn::pv_datfile(path("operator/parvex.dat").c_str(), 0, nullptr).getParvexOptions()->getMassDecimalPlaces(), 7);
  EXPECT_TRUE(std::filesystem::is_symlink(path("config/parvex.dat")));
}

// In a sticky shared folder only the owner of a file may replace it: another account that may
// write the file (0666) can never save it there, and is refused at once, naming the owner,
// without making or taking the file's lock; the owner saves as before.
TEST_F(SharedFolders, AnAccountThatCanNeverReplaceAFileIsRefusedAtOnceAndTakesNoLock) {
  ASSERT_EQ(::chmod(path("config").c_str(), 01777), 0);
  write("config/parvex.dat", halvorn_test::parvexDatText(""), 0666);
  EXPECT_TRUE(asOtherAccount([&] {
    halvorn::pv_datfile file(path("config/parvex.dat").c_str(), 0, nullptr);
    halvorn::pv_parvexoptions options(*file.getParvexOptions());
    options.setMassDecimalPlaces(3);
    file.setParvexOptions(&options);
    return !file.save_file() && holds(file, 272) && errorsOf(file).find("user id 0") != std::string::npos;
  }));
  EXPECT_EQ(namesIn(path("config")), std::vector<std::string>{"parvex.dat"});
  halvorn::pv_datfile own(path("config/parvex.dat").c_str(), 0, nullptr);
  halvorn::pv_parvexoptions options(*own.getParvexOptions());
  options.setMassDecimalPlaces(4);
  own.setParvexOptions(&options);
  EXPECT_TRUE(own.save_file()) << errorsOf(own);
  EXPECT_EQ(halvorn::pv_datfile(path("config/parvex.dat").c_str(), 0, nullptr).getParvexOptions()->getMassDecimalPlaces(), 4);
}

// Runs `work` in a child as the account `uid` (its own group); whether it reported success.
bool asAccount(uid_t uid, const std::function<bool()>& work) {
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    ::alarm(60);
    if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(2);
    ::_exit(work() ? 0 : 1);
  }
  int status = 0;
  return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// In a sticky shared folder (1777, root's, as /tmp) a second account's files are private (0600).
// The other account made a file at each one's lock name first ("<name>.lock", 0644) and holds
// its lock: only that second account, root and the folder's owner may replace the files there,
// so no saver of them made it. It is passed by (the file itself is locked instead), and the
// second account saves every kind and reads back its change; the planted files stay as they were.
TEST_F(SharedFolders, AnotherAccountsLockFileBesideAFileInAStickyFolderBlocksNoSave) {
  constexpr uid_t kOwner = 4242;
  ASSERT_EQ(::chmod(path("config").c_str(), 01777), 0);
  std::vector<std::string> planted;
  for (const Kind& kind : kinds()) {
    write(std::string("config/") + kind.name, kind.text, 0600, kOwner);
    planted.push_back(path(std::string("config/") + kind.name + ".lock"));
  }
  int toChild[2];
  int fromChild[2];
  ASSERT_EQ(::pipe(toChild), 0);
  ASSERT_EQ(::pipe(fromChild), 0);
  const pid_t planter = ::fork();
  ASSERT_GE(planter, 0);
  if (planter == 0) {
    ::alarm(60);
    if (::setgid(kOther) != 0 || ::setuid(kOther) != 0) ::_exit(2);
    char token = 'y';
    for (const std::string& file : planted) {
      const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      if (fd < 0 || ::fchmod(fd, 0644) != 0 || ::fcntl(fd, F_OFD_SETLK, &lock) != 0) token = 'n';
    }
    char answer = 0;
    if (::write(fromChild[1], &token, 1) != 1 || ::read(toChild[0], &answer, 1) != 1) ::_exit(3);
    ::_exit(token == 'y' ? 0 : 1);
  }
  char token = 0;
  ASSERT_EQ(::read(fromChild[0], &token, 1), 1);
  EXPECT_EQ(token, 'y') << "the other account could not plant its lock files";
  for (const Kind& kind : kinds()) {
    SCOPED_TRACE(kind.name);
    const std::string name = path(std::string("config/") + kind.name);
    struct stat before {};
    ASSERT_EQ(::stat(name.c_str(), &before), 0);
    EXPECT_TRUE(asAccount(kOwner, [&] {
      const auto file = kind.read(name);
      if (!file->isValid() || !kind.save(*file)) {
        std::fprintf(stderr, "%s", errorsOf(*file).c_str());
        return false;
      }
      return true;
    }));
    struct stat after {};
    ASSERT_EQ(::stat(name.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "not saved";
    EXPECT_EQ(after.st_uid, kOwner);
    EXPECT_EQ(after.st_mode & 07777, 0600u);
  }
  EXPECT_TRUE(asAccount(kOwner, [&] {
    halvorn::pv_datfile file(path("config/MainFile").c_str(), 0, nullptr);
    halvorn::pv_parvexoptions options(*file.getParvexOptions());
    options.setMassDecimalPlaces(5);
    file.setParvexOptions(&options);
    return file.save_file() &&
           halvorn::pv_datfile(path("config/MainFile").c_str(), 0, nullptr).getParvexOptions()->getMassDecimalPlaces() == 5;
  }));
  ASSERT_EQ(::write(toChild[1], &token, 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(planter, &status, 0), planter);
  for (const int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) ::close(fd);
  for (const std::string& file : planted) {
    struct stat info {};
    EXPECT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kOther);
    EXPECT_EQ(info.st_size, 0);
  }
}

// A name with "\" is its own file: read from "dir\name", the save replaces "dir\name" and
// never "dir/name", of every kind.
TEST(SavesKeepBackslashes, AFileReadFromANameWithABackslashIsSavedUnderThatName) {
  for (const Kind& kind : kinds()) {
    SCOPED_TRACE(kind.name);
    TempFolder folder;
    ASSERT_EQ(::mkdir(folder.file("tax").c_str(), 0755), 0);
    const std::string other = kind.text + "# the other file\n";
    folder.write("tax/one", other);
    const std::string backslashed = folder.write("tax\\one", kind.text);
    const auto file = kind.read(backslashed);
    ASSERT_TRUE(file->isValid()) << errorsOf(*file);
    EXPECT_TRUE(kind.save(*file)) << errorsOf(*file);
    EXPECT_EQ(TempFolder::read(folder.file("tax/one")), other);
    EXPECT_TRUE(std::filesystem::exists(folder.file("tax\\one.lock")));
  }
}

}  // namespace
