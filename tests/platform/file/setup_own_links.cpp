// A user's own links, and an operator's, whose targets lie in folders of other accounts (a
// lab's shared folder owned by its administrator): the one save follows them and replaces the
// file reached, keeping the link; a link of another account is still refused and nothing is
// written where it leads.
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/file/file_save.h"
#include "platform/file/save_place.h"

namespace {

using plat::file::FileSave;
using plat::file::LinkAtPath;
using plat::file::SavePlace;

const uid_t kMember = 65534;
const gid_t kMemberGroup = 65534;
const uid_t kAdmin = 65533;
const gid_t kLabGroup = 65533;

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs `work` in a child process as the member of the lab; its exit status.
int asMember(const std::function<int()>& work) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    const gid_t groups[] = {kLabGroup};
    if (::setgroups(1, groups) != 0 || ::setgid(kMemberGroup) != 0 || ::setuid(kMember) != 0) ::_exit(100);
    ::_exit(work());
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Saves `text` at `path` by the one save, a link at the path resolved; 0, or the errno.
int save(const std::string& path, const std::string& text) {
  FileSave save(path, 0600, LinkAtPath::resolve);
  if (!save.ok()) return save.error();
  if (!save.write(text.data(), text.size()) || !save.commit()) return save.error();
  return 0;
}

class OwnLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser, to act as other accounts";
    root_ = "/tmp/own_links_XXXXXX";
    ASSERT_NE(::mkdtemp(&root_[0]), nullptr);
    ASSERT_EQ(::chmod(root_.c_str(), 0755), 0);
    lab_ = make("lab", kAdmin, kLabGroup, 02775);
    home_ = make("home", kMember, kMemberGroup, 0755);
    writeText(lab_ + "/study.rxp", "original", kMember, kLabGroup, 0664);
  }
  void TearDown() override {
    if (!root_.empty()) std::filesystem::remove_all(root_);
  }
  std::string make(const std::string& name, uid_t owner, gid_t group, mode_t mode) {
    const std::string path = root_ + "/" + name;
    EXPECT_EQ(::mkdir(path.c_str(), 0700), 0);
    EXPECT_EQ(::chown(path.c_str(), owner, group), 0);
    EXPECT_EQ(::chmod(path.c_str(), mode), 0);
    return path;
  }
  static void writeText(const std::string& path, const std::string& text, uid_t owner, gid_t group, mode_t mode) {
    std::ofstream(path, std::ios::binary) << text;
    EXPECT_EQ(::chown(path.c_str(), owner, group), 0);
    EXPECT_EQ(::chmod(path.c_str(), mode), 0);
  }
  static void link(const std::string& target, const std::string& path, uid_t owner) {
    ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
    ASSERT_EQ(::lchown(path.c_str(), owner, owner), 0);
  }

  std::string root_;
  std::string lab_;
  std::string home_;
};

// The member's own link in the home folder, and the operator's, to the member's project in the
// lab's folder (the administrator's): the save replaces the project, the link stays, and the
// place (and so the lock) is the file reached. A link to the lab's folder itself saves as well.
TEST_F(OwnLinks, AUsersOrOperatorsOwnLinkIntoAnotherAccountsFolderSaves) {
  struct Case {
    const char* what;
    std::string name;    // in the home folder
    std::string target;  // of the link there
    uid_t owner;         // of the link
  };
  const Case cases[] = {
      {"the member's link to the project", "study.rxp", "../lab/study.rxp", kMember},
      {"the member's link by its full path", "full.rxp", lab_ + "/study.rxp", kMember},
      {"the operator's link to the project", "operator.rxp", "../lab/study.rxp", 0},
      {"the member's link to the lab's folder", "lab", "../lab", kMember},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    link(c.target, home_ + "/" + c.name, c.owner);
    const std::string path = home_ + "/" + c.name + (c.name == "lab" ? "/study.rxp" : "");
    const std::string text = "saved " + std::to_string(++round);
    EXPECT_EQ(asMember([&] {
                const SavePlace place(path);
                if (!place.ok()) return 50;
                struct stat reached {};
                struct stat lab {};
                if (!place.folder().status(reached) || ::stat(lab_.c_str(), &lab) != 0 || reached.st_ino != lab.st_ino ||
                    place.name() != "study.rxp") {
                  return 51;
                }
                return save(path, text);
              }),
              0);
    EXPECT_EQ(readText(lab_ + "/study.rxp"), text);
    struct stat status {};
    ASSERT_EQ(::lstat((home_ + "/" + c.name).c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
  }
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(lab_)) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"study.rxp"});
}

// The refusal kept: a link of another account (the administrator's, in the lab's folder or the
// member's own home) is never followed, whatever it leads to; its owner is named, and the file
// it leads to keeps its content.
TEST_F(OwnLinks, AnotherAccountsLinkIsStillRefused) {
  link("study.rxp", lab_ + "/planted.rxp", kAdmin);
  link("../lab/study.rxp", home_ + "/given.rxp", kAdmin);
  for (const std::string& path : {lab_ + "/planted.rxp", home_ + "/given.rxp"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(asMember([&] { return save(path, "steered"); }), ELOOP);
    EXPECT_EQ(asMember([&] {
                const SavePlace place(path);
                return !place.ok() && place.refusal().find(std::to_string(kAdmin)) != std::string::npos ? 0 : 1;
              }),
              0);
  }
  EXPECT_EQ(readText(lab_ + "/study.rxp"), "original");
}

}  // namespace
