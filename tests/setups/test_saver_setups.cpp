// The set-ups that users and operators really have, one row each, in which every saver of the
// system (project, peak-list archive, main file, list file, security store, session, registry
// hive, processing options) must save, and a fresh reader must read back what was saved. A rule
// that refuses something new is checked against these: where a row fails, a valid set-up that
// saved before is refused. Rows that need an account switch run as root, with `nobody` and a
// second account (both members of a lab's group) in forked children.

#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/xattr.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>

#include "platform/file/file_save.h"
#include "saver_table.h"
#include "setup_places.h"

namespace setups {
namespace {

const char kEnzymes[] = "Title:Trypsin\nCleavage:KR\nRestrict:P\nCterm\n*\n";
const char kMainFile[] = "Cluster\nIPCTimeout 10\nend\n";
// The security store's task catalogue as a new installation has it (one task).
const char kTasks[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<mss:security_tasks"
    " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
    " xsi:schemaLocation=\"http://www.halvorn.org/xmlns/schema/parvex_security_1_0 ../config/parvex_security_1_0.xsd\""
    " xmlns:mss=\"http://www.halvorn.org/xmlns/schema/parvex_security_1_0\" majorVersion=\"1\" minorVersion=\"0\">\n"
    "<mss:tasks><mss:task><mss:task_id>1</mss:task_id><mss:short_desc>d</mss:short_desc><mss:long_desc>n</mss:long_desc>"
    "<mss:task_name>TASK_1</mss:task_name><mss:type>0</mss:type><mss:values_array><mss:value>true</mss:value>"
    "</mss:values_array></mss:task></mss:tasks></mss:security_tasks>\n";

void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A server-like folder at `root`: the folders the programs use, the seeds of the text files
// (a main file and an enzymes list as an operator writes them), the security schema, a data
// file for projects; given to `owner`:`group` with `folderMode`/`fileMode`.
void seedRoot(const std::string& root, uid_t owner, gid_t group, mode_t folderMode, mode_t fileMode) {
  makeFolder(root, 0755);
  for (const char* folder : {"cgi", "config", "sessions", "logs", "registry", "data"}) makeFolder(root + "/" + folder, 0755);
  writeText(root + "/config/parvex.dat", kMainFile);
  writeText(root + "/config/enzymes", kEnzymes);
  writeText(root + "/config/security_tasks.xml", kTasks);
  writeText(root + "/data/run.txt", "100.5 10\n200.25 20\n300 5\n");
  std::ifstream schema(std::string(HALVORN_SOURCE_DIR) + "/src/parser/schemas/parvex_security_1_0.xsd", std::ios::binary);
  std::ofstream(root + "/config/parvex_security_1_0.xsd", std::ios::binary) << schema.rdbuf();
  giveTree(root, owner, group, folderMode, fileMode);
}

ChildSetting settingFor(const std::string& root) {
  ChildSetting setting;
  setting.workingFolder = root + "/cgi";
  setting.registryFolder = root + "/registry";
  return setting;
}

std::string saveAs(const Account& account, const Saver& saver, const std::string& root, int n,
                   ChildSetting setting = ChildSetting()) {
  if (setting.workingFolder.empty()) setting = settingFor(root);
  const std::string text = inChild(account, setting, [&] { return saver.save(root, n); });
  return text.empty() ? "" : "save " + std::to_string(n) + " by " + account.name + " in " + root + ": " + text;
}

// "" when a fresh reader of `account` reads `expected`.
std::string readAs(const Account& account, const Saver& saver, const std::string& root, int expected) {
  int value = -1;
  const std::string text = inChild(account, settingFor(root), [&] {
    int read = 0;
    const std::string why = saver.read(root, read);
    return why.empty() ? std::to_string(read) + "#" : why;
  });
  if (text.empty() || text.back() != '#') return "read by " + std::string(account.name) + " in " + root + ": " + text;
  value = std::atoi(text.c_str());
  if (value == expected) return "";
  return "read by " + std::string(account.name) + " in " + root + ": " + std::to_string(value) + " where " +
         std::to_string(expected) + " was saved";
}

// The first failure of a row's steps.
#define STEP(expression)                           \
  do {                                             \
    const std::string failed_ = (expression);      \
    if (!failed_.empty()) return failed_;          \
  } while (0)

std::string skipped(const std::string& why) { return "skipped: " + why; }

bool mounted(const std::string& source, const std::string& target, const char* type, unsigned long flags,
             const std::string& data, std::string& why) {
  if (::mount(source.c_str(), target.c_str(), type, flags, data.empty() ? nullptr : data.c_str()) == 0) return true;
  why = std::string("mount -t ") + (type != nullptr ? type : "bind") + " refused: " + std::strerror(errno);
  return false;
}

// Links each of the saver's files (or their folder) at `at` (a root whose folders exist) to the
// same file at `target`, as `owner`'s own links.
void linkFiles(const Saver& saver, const std::string& at, const std::string& target, uid_t owner) {
  for (std::string file : saver.files) {
    if (saver.linkTheFolder) file = file.substr(0, file.find('/'));
    const std::string link = at + "/" + file;
    removeTree(link);
    if (::symlink((target + "/" + file).c_str(), link.c_str()) != 0) ADD_FAILURE() << "no link " << link;
    (void)!::lchown(link.c_str(), owner, owner);
  }
}

// Holds exclusive locks on byte 0 of each file, made when missing, in a child of `account`
// until the object goes (as an older build's writer holds "<file>.lock").
class HeldLocks {
 public:
  enum Kind { LockFiles, FolderFlocks };
  HeldLocks(const Account& account, const std::vector<std::string>& files, Kind kind = LockFiles) {
    if (::pipe(toChild_) != 0 || ::pipe(fromChild_) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::alarm(120);
      char token = enter(account, ChildSetting()) ? 'y' : 'n';
      for (const std::string& file : files) {
        if (kind == FolderFlocks) {
          // As `flock FOLDER sleep 600`, or an operator's job that serialises on the folder.
          const int folder = ::open(file.c_str(), O_RDONLY | O_DIRECTORY);
          if (folder < 0 || ::flock(folder, LOCK_EX | LOCK_NB) != 0) token = 'n';
          continue;
        }
        const int fd = ::open(file.c_str(), O_RDWR | O_CREAT, 0644);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_len = 1;
        if (fd < 0 || ::fcntl(fd, F_OFD_SETLK, &lock) != 0) token = 'n';
      }
      char answer = 0;
      if (::write(fromChild_[1], &token, 1) != 1 || ::read(toChild_[0], &answer, 1) != 1) ::_exit(2);
      ::_exit(0);
    }
    char token = 0;
    held_ = pid_ > 0 && ::read(fromChild_[0], &token, 1) == 1 && token == 'y';
  }
  ~HeldLocks() {
    if (pid_ > 0) {
      const char token = 'g';
      (void)!::write(toChild_[1], &token, 1);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    for (int fd : {toChild_[0], toChild_[1], fromChild_[0], fromChild_[1]})
      if (fd >= 0) ::close(fd);
  }
  bool held() const { return held_; }

 private:
  int toChild_[2] = {-1, -1};
  int fromChild_[2] = {-1, -1};
  pid_t pid_ = -1;
  bool held_ = false;
};

// An older build's writer of `file`: it takes "<file>.lock" (byte 0, made when missing) and puts
// the bytes it has in place by a plain rename of its own "<name>.<pid>.<16 hex>.tmp".
std::string olderBuildWrites(const Account& account, const std::string& file) {
  return inChild(account, ChildSetting(), [&]() -> std::string {
    const int lock = ::open((file + ".lock").c_str(), O_RDWR | O_CREAT, 0644);
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_len = 1;
    if (lock < 0 || ::fcntl(lock, F_OFD_SETLK, &range) != 0) return "the older build could not take its lock";
    const std::string bytes = textOf(file);
    const std::string temporary = file + "." + std::to_string(::getpid()) + ".00000000deadbeef.tmp";
    writeText(temporary, bytes);
    if (::rename(temporary.c_str(), file.c_str()) != 0) return "the older build could not rename";
    ::close(lock);
    return "";
  });
}

struct Row {
  const char* name;
  std::function<std::string(const Saver&, const std::string& top)> run;
  // When given, the row runs these savers only (a row that differs from another only below every
  // saver's road, where a few savers show it at a fraction of the cost).
  std::vector<std::string> onlySavers = {};
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

// ---- the rows ----

std::string plainFolder(const Saver& saver, const std::string& top) {
  const std::string root = top + "/srv";
  seedRoot(root, kMember.uid, kMember.gid, 0755, 0644);
  STEP(saveAs(kMember, saver, root, 1));
  STEP(saveAs(kMember, saver, root, 2));
  return readAs(kMember, saver, root, 2);
}

// The lab's folder (the administrator's, 2775); the member made its files there and keeps
// links of its own to them in its home.
std::string ownLinksToFilesInAGroupFolder(const Saver& saver, const std::string& top) {
  makeFolder(top + "/lab", 02775, kAdministrator.uid, kLabGroup);
  const std::string lab = top + "/lab/srv";
  seedRoot(lab, kAdministrator.uid, kLabGroup, 02775, 0664);
  STEP(saveAs(kMember, saver, lab, 1));
  makeFolder(top + "/home", 0755, kMember.uid, kMember.gid);
  const std::string home = top + "/home/srv";
  seedRoot(home, kMember.uid, kMember.gid, 0755, 0644);
  linkFiles(saver, home, lab, kMember.uid);
  STEP(saveAs(kMember, saver, home, 2));
  STEP(readAs(kMember, saver, lab, 2));
  return readAs(kMember, saver, home, 2);
}

std::string ownLinkToAGroupFolder(const Saver& saver, const std::string& top) {
  makeFolder(top + "/lab", 02775, kAdministrator.uid, kLabGroup);
  const std::string lab = top + "/lab/srv";
  seedRoot(lab, kAdministrator.uid, kLabGroup, 02775, 0664);
  STEP(saveAs(kMember, saver, lab, 1));
  makeFolder(top + "/home", 0755, kMember.uid, kMember.gid);
  const std::string home = top + "/home/lab";
  if (::symlink(lab.c_str(), home.c_str()) != 0 || ::lchown(home.c_str(), kMember.uid, kMember.gid) != 0)
    return "no link";
  STEP(saveAs(kMember, saver, home, 2));
  return readAs(kMember, saver, lab, 2);
}

// The server's configuration folder belongs to the web server's account; the operator (root)
// keeps the files in a folder of its own and links them from there.
std::string operatorsLinksInConfig(const Saver& saver, const std::string& top) {
  const std::string root = top + "/srv";
  seedRoot(root, 0, 0, 0755, 0644);
  STEP(saveAs(kRoot, saver, root, 1));
  makeFolder(top + "/operator", 0755);
  makeFolder(top + "/operator/config", 0755);
  for (const std::string& file : saver.files) {
    if (file.compare(0, 7, "config/") != 0) continue;
    const std::string moved = top + "/operator/" + file;
    if (::rename((root + "/" + file).c_str(), moved.c_str()) != 0) return "cannot move " + file;
    if (::symlink(("../../operator/" + file).c_str(), (root + "/" + file).c_str()) != 0) return "no link " + file;
  }
  (void)!::chown((root + "/config").c_str(), kNobody.uid, kNobody.gid);
  (void)!::chmod((root + "/config").c_str(), 0775);
  STEP(saveAs(kRoot, saver, root, 2));
  return readAs(kRoot, saver, root, 2);
}

void giveGroupAccess(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || S_ISLNK(info.st_mode)) return;
  (void)!::chmod(path.c_str(), (info.st_mode & 07777) | S_IRGRP | S_IWGRP | (S_ISDIR(info.st_mode) ? S_IXGRP : 0));
  if (S_ISDIR(info.st_mode))
    for (const std::string& name : namesIn(path)) giveGroupAccess(path + "/" + name);
}

// Two accounts of one group share the group's folder (2775) and its files (0664).
std::string groupFolderOfTwoAccounts(const Saver& saver, const std::string& top) {
  const std::string root = top + "/srv";
  seedRoot(root, kAdministrator.uid, kLabGroup, 02775, 0664);
  STEP(saveAs(kMember, saver, root, 1));
  // What the first save made is private to its account; the group is given access, as the
  // documents tell an operator to (chmod -R g+rw).
  giveGroupAccess(root);
  // Session files are private to the account that keeps them (they hold a login's secrets): the
  // other account that reaches them is the administrator's (root).
  const Account& other = std::string(saver.name) == "session" ? kRoot : kNobody;
  STEP(saveAs(other, saver, root, 2));
  STEP(readAs(kMember, saver, root, 2));
  STEP(saveAs(kMember, saver, root, 3));
  return readAs(other, saver, root, 3);
}

// A sticky folder (1777, like /tmp): the member's own files there save, also while another
// account holds lock files it made at the names older builds used beside them.
std::string stickyFolderWithAnothersLockFiles(const Saver& saver, const std::string& top) {
  const std::string root = top + "/srv";
  seedRoot(root, kMember.uid, kMember.gid, 0755, 0600);
  for (const std::string& folder : {root, root + "/config", root + "/sessions", root + "/registry"}) {
    (void)!::chown(folder.c_str(), 0, 0);
    (void)!::chmod(folder.c_str(), 01777);
  }
  STEP(saveAs(kMember, saver, root, 1));
  std::vector<std::string> planted;  // where the saver made no lock file of its own
  for (const std::string& file : saver.files)
    if (!exists(root + "/" + file + ".lock")) planted.push_back(root + "/" + file + ".lock");
  HeldLocks others(kNobody, planted);
  if (!others.held()) return "the other account could not plant its lock files";
  STEP(saveAs(kMember, saver, root, 2));
  return readAs(kMember, saver, root, 2);
}

// The same sticky folders (1777, root's), where another account made, and holds locked, a file
// at every name the savers lock before the member's first save: "<file>.lock" beside each file,
// the store's and the sessions' lock files and the hive's. None of them could be the lock of an
// account that may save the member's files there (only the member, root and the folder's owner
// may replace them): every saver saves and reads back.
std::string stickyFolderWithAnothersCurrentLockFiles(const Saver& saver, const std::string& top) {
  const std::string root = top + "/srv";
  seedRoot(root, kMember.uid, kMember.gid, 0755, 0600);
  for (const std::string& folder : {root, root + "/config", root + "/sessions", root + "/registry"}) {
    (void)!::chown(folder.c_str(), 0, 0);
    (void)!::chmod(folder.c_str(), 01777);
  }
  std::vector<std::string> planted = {root + "/config/security.lock", root + "/config/sessions.lock",
                                      root + "/registry/HKEY_LOCAL_MACHINE.lock"};
  for (const std::string& file : saver.files) planted.push_back(root + "/" + file + ".lock");
  HeldLocks others(kNobody, planted);
  if (!others.held()) return "the other account could not plant its lock files";
  STEP(saveAs(kMember, saver, root, 1));
  STEP(saveAs(kMember, saver, root, 2));
  return readAs(kMember, saver, root, 2);
}

// Files of an overlay's lower layer (containers, live systems): the first save copies them up.
std::string overlayLowerLayer(const Saver& saver, const std::string& top) {
  for (const char* folder : {"lower", "upper", "work", "merged"}) makeFolder(top + "/" + folder, 0755);
  seedRoot(top + "/lower/srv", 0, 0, 0755, 0644);
  STEP(saveAs(kRoot, saver, top + "/lower/srv", 1));
  std::string why;
  if (!mounted("overlay", top + "/merged", "overlay", 0,
               "lowerdir=" + top + "/lower,upperdir=" + top + "/upper,workdir=" + top + "/work", why))
    return skipped(why);
  const std::string root = top + "/merged/srv";
  std::string failed = readAs(kRoot, saver, root, 1);
  if (failed.empty()) failed = saveAs(kRoot, saver, root, 2);
  if (failed.empty()) failed = readAs(kRoot, saver, root, 2);
  if (failed.empty()) failed = saveAs(kRoot, saver, root, 3);
  if (failed.empty()) failed = readAs(kRoot, saver, root, 3);
  ::umount2((top + "/merged").c_str(), MNT_DETACH);
  return failed;
}

// A file system without extended attributes (ramfs): no save's mark can be set.
std::string withoutExtendedAttributes(const Saver& saver, const std::string& top) {
  makeFolder(top + "/ram", 0755);
  std::string why;
  if (!mounted("ramfs", top + "/ram", "ramfs", 0, "mode=0755", why)) return skipped(why);
  const std::string root = top + "/ram/srv";
  seedRoot(root, kMember.uid, kMember.gid, 0755, 0644);
  std::string failed = saveAs(kMember, saver, root, 1);
  if (failed.empty()) failed = saveAs(kMember, saver, root, 2);
  if (failed.empty()) failed = readAs(kMember, saver, root, 2);
  ::umount2((top + "/ram").c_str(), MNT_DETACH);
  return failed;
}

// A file system that cannot exchange two names (a stand-in: renameat2 with RENAME_EXCHANGE
// fails with EINVAL in the saving process, as such file systems answer).
std::string withoutRenameExchange(const Saver& saver, const std::string& top) {
  const std::string root = top + "/srv";
  seedRoot(root, kMember.uid, kMember.gid, 0755, 0644);
  ChildSetting setting = settingFor(root);
  setting.withoutRenameExchange = true;
  // The stand-in holds: an exchange of two names fails as such file systems fail it.
  const std::string probe = inChild(kMember, setting, [&]() -> std::string {
    writeText(root + "/a", "a");
    writeText(root + "/b", "b");
    const long exchanged = ::syscall(SYS_renameat2, AT_FDCWD, (root + "/a").c_str(), AT_FDCWD, (root + "/b").c_str(), 2);
    const int error = errno;
    ::unlink((root + "/a").c_str());
    ::unlink((root + "/b").c_str());
    return exchanged != 0 && error == EINVAL ? "" : "the exchange was not refused";
  });
  if (probe.compare(0, 30, "the child could not take the a") == 0) return skipped("no system-call filter here: " + probe);
  STEP(probe);
  STEP(saveAs(kMember, saver, root, 1, setting));
  STEP(saveAs(kMember, saver, root, 2, setting));
  return readAs(kMember, saver, root, 2);
}

bool namesReadOnly(const std::string& text) {
  std::string lower = text;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find("read-only") != std::string::npos || lower.find("write protect") != std::string::npos ||
         text.find("registry error 19") != std::string::npos;  // ERROR_WRITE_PROTECT
}

// A read-only medium (a mounted archive disc, a read-only bind mount): reads work; a save is
// refused with a message that says the medium is read-only.
std::string readOnlyMedium(const Saver& saver, const std::string& top) {
  const std::string root = top + "/srv";
  seedRoot(root, kMember.uid, kMember.gid, 0755, 0644);
  STEP(saveAs(kMember, saver, root, 1));
  makeFolder(top + "/ro", 0755);
  std::string why;
  if (!mounted(root, top + "/ro", nullptr, MS_BIND, "", why) ||
      !mounted("", top + "/ro", nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, "", why))
    return skipped(why);
  const std::string medium = top + "/ro";
  std::string failed = readAs(kMember, saver, medium, 1);
  // The default open (a project opened with flags 0) reads there too.
  if (failed.empty() && saver.readByDefaultOpen) {
    Saver byDefault = saver;
    byDefault.read = saver.readByDefaultOpen;
    failed = readAs(kMember, byDefault, medium, 1);
  }
  if (failed.empty()) {
    const std::string refusal = saveAs(kMember, saver, medium, 2);
    if (refusal.empty()) {
      failed = "a save on a read-only medium reported success";
    } else if (!namesReadOnly(refusal)) {
      failed = "the refusal does not say the medium is read-only: " + refusal;
    } else if (refusal.find("Read-only file system: Read-only file system") != std::string::npos) {
      failed = "the refusal says its reason twice: " + refusal;
    }
  }
  if (failed.empty()) failed = readAs(kMember, saver, medium, 1);
  ::umount2(medium.c_str(), MNT_DETACH);
  return failed;
}

// An older build saves the same files between this build's saves (it takes "<file>.lock" and
// renames its own temporary over the file): each build's save stands, and reads back.
std::string olderBuildOnTheSameFiles(const Saver& saver, const std::string& top) {
  const std::string root = top + "/srv";
  seedRoot(root, kMember.uid, kMember.gid, 0755, 0644);
  STEP(saveAs(kMember, saver, root, 1));
  for (const std::string& file : saver.files) STEP(olderBuildWrites(kMember, root + "/" + file));
  STEP(readAs(kMember, saver, root, 1));
  STEP(saveAs(kMember, saver, root, 2));
  for (const std::string& file : saver.files) STEP(olderBuildWrites(kMember, root + "/" + file));
  return readAs(kMember, saver, root, 2);
}

// The names in the folders a saver writes.
std::map<std::string, std::vector<std::string>> namesOfFolders(const std::string& root) {
  std::map<std::string, std::vector<std::string>> names;
  for (const char* folder : {"", "/config", "/sessions", "/registry"}) names[folder] = namesIn(root + folder);
  return names;
}

// What is in `after` and not in `before`, each with its size.
std::string leftBehind(const std::string& root, const std::map<std::string, std::vector<std::string>>& before,
                       const std::map<std::string, std::vector<std::string>>& after) {
  std::string text;
  int count = 0;
  for (const auto& folder : after) {
    const std::vector<std::string>& was = before.at(folder.first);
    for (const std::string& name : folder.second) {
      if (std::find(was.begin(), was.end(), name) != was.end()) continue;
      if (++count > 3) continue;
      const std::string path = root + folder.first + "/" + name;
      struct stat info {};
      ::lstat(path.c_str(), &info);
      text += (folder.first.empty() ? "" : folder.first.substr(1) + "/") + name + " (" +
              std::to_string(info.st_size) + " bytes) ";
    }
  }
  return std::to_string(count) + " files left behind: " + text;
}

// A save killed at every step of its commit (each entry to and exit from a call that makes,
// renames, removes, flushes, marks or locks a name, in turn): the file reads back whole with the
// value before or the value of the killed save, and what the kills left is at most each killed
// save's own temporary, which the saver's own next save (or, for sessions, the system's road that
// sweeps them) removes: no sweep is run by the test, and nothing is left for good.
// Reads every regular file in the folders a saver writes, as a backup or an indexer does (it
// opens nothing that could keep it waiting).
void readEveryFile(const std::string& root) {
  for (const auto& folder : namesOfFolders(root)) {
    for (const std::string& name : folder.second) {
      const int fd = ::open((root + folder.first + "/" + name).c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0) continue;
      struct stat info {};
      std::string ignored;
      if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) readAll(fd, ignored);
      ::close(fd);
    }
  }
}

std::string killedAtEveryStep(const Saver& saver, const std::string& root, const ChildSetting& setting,
                              bool readerOfEveryFile = false) {
  STEP(saveAs(kMember, saver, root, 1, setting));
  const auto before = namesOfFolders(root);
  int committed = 1;
  int n = 2;
  bool finished = false;
  std::map<std::string, int> leftAt;  // each name a kill left, with the step it was killed at
  for (int stop = 1; !finished; ++stop, ++n) {
    if (stop > 400) return "the save did not end within 400 steps";
    const std::string text = killedAtStop(kMember, setting, stop, [&] { return saver.save(root, n); }, finished);
    if (text.compare(0, 9, "skipped: ") == 0) return text;
    if (finished && !text.empty()) return "save " + std::to_string(n) + " not killed failed: " + text;
    if (readerOfEveryFile) readEveryFile(root);
    for (const auto& folder : namesOfFolders(root)) {
      const std::vector<std::string>& was = before.at(folder.first);
      for (const std::string& name : folder.second)
        if (std::find(was.begin(), was.end(), name) == was.end())
          leftAt.emplace((folder.first.empty() ? "" : folder.first.substr(1) + "/") + name, stop);
    }
    int value = -1;
    const std::string read = inChild(kMember, setting, [&] {
      int got = 0;
      const std::string why = saver.read(root, got);
      return why.empty() ? std::to_string(got) + "#" : why;
    });
    if (read.empty() || read.back() != '#') return "after a kill at step " + std::to_string(stop) + ": " + read;
    value = std::atoi(read.c_str());
    if (value != committed && value != n)
      return "after a kill at step " + std::to_string(stop) + " it reads " + std::to_string(value) + ", neither " +
             std::to_string(committed) + " nor " + std::to_string(n);
    committed = value;
  }
  STEP(saveAs(kMember, saver, root, n, setting));
  if (saver.sweep) STEP(inChild(kMember, setting, [&] { return saver.sweep(root); }));
  const auto after = namesOfFolders(root);
  if (after == before) return readAs(kMember, saver, root, n);
  std::string left;
  int count = 0;
  off_t largest = 0;
  for (const auto& folder : after) {
    for (const std::string& name : folder.second) {
      const std::string shown = (folder.first.empty() ? "" : folder.first.substr(1) + "/") + name;
      const auto kill = leftAt.find(shown);
      if (kill == leftAt.end()) continue;
      struct stat info {};
      ::lstat((root + "/" + shown).c_str(), &info);
      largest = std::max(largest, info.st_size);
      if (++count <= 3)
        left += shown + " (" + std::to_string(info.st_size) + " bytes, killed at step " +
                std::to_string(kill->second) + ") ";
    }
  }
  if (count > 0)
    return std::to_string(count) + " files left by kills that the saver's own sweep leaves for good (the largest " +
           std::to_string(largest) + " bytes): " + left;
  return leftBehind(root, before, after);
}

std::string killsAtEveryStep(const Saver& saver, const std::string& top) {
  const std::string root = top + "/srv";
  seedRoot(root, kMember.uid, kMember.gid, 0755, 0644);
  return killedAtEveryStep(saver, root, settingFor(root));
}

std::string killsAtEveryStepWithoutExtendedAttributes(const Saver& saver, const std::string& top) {
  makeFolder(top + "/ram", 0755);
  std::string why;
  if (!mounted("ramfs", top + "/ram", "ramfs", 0, "mode=0755", why)) return skipped(why);
  const std::string root = top + "/ram/srv";
  seedRoot(root, kMember.uid, kMember.gid, 0755, 0644);
  const std::string failed = killedAtEveryStep(saver, root, settingFor(root));
  ::umount2((top + "/ram").c_str(), MNT_DETACH);
  return failed;
}

// A file system that cannot make a file without a name (a stand-in: an open with O_TMPFILE fails
// in the saving process as on such file systems): the temporary file is made at its making name.
std::string killsAtEveryStepWithoutUnnamedFiles(const Saver& saver, const std::string& top) {
  const std::string root = top + "/srv";
  seedRoot(root, kMember.uid, kMember.gid, 0755, 0644);
  ChildSetting setting = settingFor(root);
  setting.withoutUnnamedFiles = true;
  const std::string probe = inChild(kMember, setting, [&]() -> std::string {
    const int fd = ::open(root.c_str(), O_TMPFILE | O_RDWR, 0600);
    const int error = errno;
    if (fd >= 0) ::close(fd);
    return fd < 0 && error == EOPNOTSUPP ? "" : "the unnamed file was not refused";
  });
  if (probe.compare(0, 30, "the child could not take the a") == 0) return skipped("no system-call filter here: " + probe);
  STEP(probe);
  return killedAtEveryStep(saver, root, setting);
}

// Another account holds an exclusive flock on every folder the savers write (`flock DIR sleep
// 600`, an operator's job that serialises on the folder): no save waits on it, as no save takes
// a flock at all (the saving child ends at its first flock).
std::string folderHeldByAnotherAccountsFlock(const Saver& saver, const std::string& top) {
  const std::string root = top + "/srv";
  seedRoot(root, kMember.uid, kMember.gid, 0755, 0644);
  HeldLocks others(kNobody, {root, root + "/cgi", root + "/config", root + "/sessions", root + "/registry"},
                   HeldLocks::FolderFlocks);
  if (!others.held()) return "the other account could not take its flocks";
  ChildSetting setting = settingFor(root);
  setting.endAtFlock = true;
  STEP(saveAs(kMember, saver, root, 1, setting));
  STEP(saveAs(kMember, saver, root, 2, setting));
  return readAs(kMember, saver, root, 2);
}

constexpr uint32_t kNoId = 0xffffffffu;

// user::rw- user:<administrator>:rw- group::r-- mask::rw- other::--- (`chmod 0640 f; setfacl -m
// u:administrator:rw f`), in the kernel's form of system.posix_acl_access.
std::string sharedWithTheAdministrator() {
  std::string value;
  const auto put = [&](uint32_t number, int bytes) {
    for (int i = 0; i < bytes; ++i) value.push_back(static_cast<char>((number >> (8 * i)) & 0xff));
  };
  put(2, 4);
  const uint32_t entries[][3] = {
      {0x01, 6, kNoId}, {0x02, 6, kAdministrator.uid}, {0x04, 4, kNoId}, {0x10, 6, kNoId}, {0x20, 0, kNoId}};
  for (const auto& entry : entries) {
    put(entry[0], 2);
    put(entry[1], 2);
    put(entry[2], 4);
  }
  return value;
}

std::string attributeOf(const std::string& file, const char* name) {
  char value[512];
  const ssize_t length = ::getxattr(file.c_str(), name, value, sizeof value);
  return length < 0 ? std::string("<none>") : std::string(value, static_cast<std::size_t>(length));
}

// Each saved file shared with one more account by an access list, and tagged with a user
// attribute: after two more saves both are there as they were, the group still reads only, and
// the account shared with reads the file.
std::string fileWithAnAccessListAndAttributes(const Saver& saver, const std::string& top) {
  const std::string root = top + "/srv";
  seedRoot(root, kMember.uid, kMember.gid, 0755, 0644);
  STEP(saveAs(kMember, saver, root, 1));
  const std::string list = sharedWithTheAdministrator();
  for (const std::string& file : saver.files) {
    const std::string path = root + "/" + file;
    if (::chmod(path.c_str(), 0640) != 0) return "cannot chmod " + file;
    if (::setxattr(path.c_str(), "system.posix_acl_access", list.data(), list.size(), 0) != 0)
      return skipped(std::string("no access lists here: ") + std::strerror(errno));
    if (::setxattr(path.c_str(), "user.origin", "lab", 3, 0) != 0)
      return skipped(std::string("no user attributes here: ") + std::strerror(errno));
  }
  STEP(saveAs(kMember, saver, root, 2));
  STEP(saveAs(kMember, saver, root, 3));
  for (const std::string& file : saver.files) {
    const std::string path = root + "/" + file;
    if (attributeOf(path, "system.posix_acl_access") != list) return file + ": its access list was not kept";
    if (attributeOf(path, "user.origin") != "lab") return file + ": its user attribute was not kept";
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || (info.st_mode & 0777) != 0660)
      return file + ": its mode is not the list's (0660, the mask as the group's bits)";
    const std::string read = inChild(kAdministrator, ChildSetting(), [&]() -> std::string {
      const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
      if (fd < 0) return std::string("the account shared with cannot read it: ") + std::strerror(errno);
      ::close(fd);
      return "";
    });
    if (!read.empty()) return file + ": " + read;
  }
  return readAs(kMember, saver, root, 3);
}

// Any member of a group folder may put a named pipe at a saved file's name: every save and read
// is refused at once (none waits for a writer of the pipe; a child still at work after a few
// seconds has hung), and once the pipe is taken away the saver saves and reads back.
std::string pipeAtASavedFilesName(const Saver& saver, const std::string& top) {
  const std::string root = top + "/srv";
  seedRoot(root, kMember.uid, kMember.gid, 0755, 0644);
  STEP(saveAs(kMember, saver, root, 1));
  for (const std::string& file : saver.files) {
    const std::string path = root + "/" + file;
    if (::rename(path.c_str(), (path + ".aside").c_str()) != 0 || ::mkfifo(path.c_str(), 0666) != 0 ||
        ::chown(path.c_str(), kNobody.uid, kNobody.gid) != 0)
      return "cannot put a pipe at " + file;
  }
  ChildSetting setting = settingFor(root);
  setting.alarmSeconds = 20;
  const std::string saved = saveAs(kMember, saver, root, 2, setting);
  if (saved.empty()) return "a save over a pipe reported success";
  if (saved.find("ended by signal") != std::string::npos) return "a save waited on the pipe: " + saved;
  const std::string read = inChild(kMember, setting, [&] {
    int value = 0;
    return saver.read(root, value) + "#";
  });
  if (read.find("ended by signal") != std::string::npos) return "a read waited on the pipe: " + read;
  for (const std::string& file : saver.files) {
    const std::string path = root + "/" + file;
    ::unlink(path.c_str());
    if (::rename((path + ".aside").c_str(), path.c_str()) != 0) return "cannot put " + file + " back";
  }
  STEP(saveAs(kMember, saver, root, 3));
  return readAs(kMember, saver, root, 3);
}

// A lab's folder (2775, the administrator's): the administrator's files there (0644), saved in
// turn by the administrator and a member, each with umask 022. Neither's lock files lock out the
// other.
std::string labFolderWhereTwoMembersSaveInTurn(const Saver& saver, const std::string& top) {
  makeFolder(top + "/lab", 02775, kAdministrator.uid, kLabGroup);
  const std::string lab = top + "/lab/srv";
  seedRoot(lab, kAdministrator.uid, kLabGroup, 02775, 0644);
  ChildSetting setting = settingFor(lab);
  setting.umask = 022;
  STEP(saveAs(kAdministrator, saver, lab, 1, setting));
  STEP(saveAs(kMember, saver, lab, 2, setting));
  STEP(saveAs(kAdministrator, saver, lab, 3, setting));
  STEP(saveAs(kMember, saver, lab, 4, setting));
  STEP(readAs(kMember, saver, lab, 4));
  return readAs(kAdministrator, saver, lab, 4);
}

// A file system without extended attributes where a reader of every file (a backup, an
// indexer) reads each file between a kill and the next save: what the kills left is still swept.
std::string readsBetweenKillsWithoutExtendedAttributes(const Saver& saver, const std::string& top) {
  makeFolder(top + "/ram", 0755);
  std::string why;
  if (!mounted("ramfs", top + "/ram", "ramfs", 0, "mode=0755", why)) return skipped(why);
  const std::string root = top + "/ram/srv";
  seedRoot(root, kMember.uid, kMember.gid, 0755, 0644);
  const std::string failed = killedAtEveryStep(saver, root, settingFor(root), true);
  ::umount2((top + "/ram").c_str(), MNT_DETACH);
  return failed;
}

const Row kRows[] = {
    {"PlainFolder", plainFolder},
    {"OwnLinksToFilesInAGroupFolder", ownLinksToFilesInAGroupFolder},
    {"OwnLinkToAGroupFolder", ownLinkToAGroupFolder},
    {"OperatorsLinksInConfig", operatorsLinksInConfig},
    {"GroupFolderOfTwoAccounts", groupFolderOfTwoAccounts},
    {"StickyFolderWithAnothersLockFiles", stickyFolderWithAnothersLockFiles},
    {"StickyFolderWithAnothersCurrentLockFiles", stickyFolderWithAnothersCurrentLockFiles},
    {"OverlayLowerLayer", overlayLowerLayer},
    {"WithoutExtendedAttributes", withoutExtendedAttributes},
    {"WithoutRenameExchange", withoutRenameExchange},
    {"ReadOnlyMedium", readOnlyMedium},
    {"OlderBuildOnTheSameFiles", olderBuildOnTheSameFiles},
    {"KillsAtEveryStep", killsAtEveryStep},
    {"KillsAtEveryStepWithoutExtendedAttributes", killsAtEveryStepWithoutExtendedAttributes},
    // The one save's other way of making its temporary; every saver's road above it is the same as
    // in KillsAtEveryStep: savers that sweep before they save (archive, hive) and after (main file).
    {"KillsAtEveryStepWithoutUnnamedFiles", killsAtEveryStepWithoutUnnamedFiles,
     {"peak-list archive", "main file", "registry hive"}},
    {"FolderHeldByAnotherAccountsFlock", folderHeldByAnotherAccountsFlock},
    {"FileWithAnAccessListAndAttributes", fileWithAnAccessListAndAttributes},
    {"PipeAtASavedFilesName", pipeAtASavedFilesName},
    // The savers that replace the owner's 0644 files by the folder's leave (a project or an
    // archive is saved only by an account that may write it; a hive, a store, sessions and
    // processing options are made private to the account that made them).
    {"LabFolderWhereTwoMembersSaveInTurn", labFolderWhereTwoMembersSaveInTurn,
     {"main file", "list file (enzymes)"}},
    {"ReadsBetweenKillsWithoutExtendedAttributes", readsBetweenKillsWithoutExtendedAttributes},
};

// Set-ups in which a saver still fails, with the fault: the row reports it without failing; once
// that saver saves there, the row fails until its entry is taken out, so that a mend is seen.
struct KnownFault {
  const char* row;
  const char* saver;  // "*": every saver
  const char* fault;
  const char* failureHas;  // the failure is this fault only when its text holds this
};
const std::vector<KnownFault> kKnownFaults = {
};

const KnownFault* knownFault(const std::string& row, const std::string& saver) {
  for (const KnownFault& known : kKnownFaults)
    if (row == known.row && (saver == known.saver || std::string(known.saver) == "*")) return &known;
  return nullptr;
}

// The rows a run not as root skipped, told at the end of the run: the net needs root for every
// row (accounts, mounts, owners).
int gRowsSkippedForRoot = 0;

class SkippedRowsReport : public ::testing::Environment {
 public:
  void TearDown() override {
    if (gRowsSkippedForRoot > 0)
      std::printf("the set-up net skipped %d of %zu rows: it needs root for every row (accounts, mounts, owners)\n",
                  gRowsSkippedForRoot, sizeof kRows / sizeof kRows[0]);
  }
};
::testing::Environment* const kSkippedRowsReport = ::testing::AddGlobalTestEnvironment(new SkippedRowsReport);

class SaverSetups : public ::testing::TestWithParam<Row> {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) {
      ++gRowsSkippedForRoot;
      GTEST_SKIP() << "the set-ups need root for every row (accounts, mounts and owners); this row is skipped";
    }
    top_ = "/tmp/halvorn_setups_XXXXXX";
    ASSERT_NE(::mkdtemp(&top_[0]), nullptr);
    ASSERT_EQ(::chmod(top_.c_str(), 0755), 0);
  }
  void TearDown() override {
    if (!top_.empty() && top_.find("XXXXXX") == std::string::npos) removeTree(top_);
  }
  std::string top_;
};

TEST_P(SaverSetups, EverySaverSavesAndReadsBack) {
  std::string skips;
  const std::vector<Saver> savers = allSavers();
  for (std::size_t i = 0; i < savers.size(); ++i) {
    const Saver& saver = savers[i];
    const std::vector<std::string>& only = GetParam().onlySavers;
    if (!only.empty() && std::find(only.begin(), only.end(), saver.name) == only.end()) continue;
    const std::string folder = top_ + "/" + std::to_string(i);
    makeFolder(folder, 0755);
    const std::string failed = GetParam().run(saver, folder);
    removeTree(folder);
    std::printf("| %s | %s | %s |\n", GetParam().name, saver.name, failed.empty() ? "saves" : failed.c_str());
    if (failed.compare(0, 9, "skipped: ") == 0) {
      skips = failed;
      continue;
    }
    if (const KnownFault* known = knownFault(GetParam().name, saver.name)) {
      EXPECT_NE(failed, "") << saver.name << " now saves here: take out the known fault (" << known->fault << ")";
      if (failed.find(known->failureHas) != std::string::npos) {
        std::printf("|   known fault: %s |\n", known->fault);
        continue;
      }
      ADD_FAILURE() << saver.name << " fails otherwise than its known fault (" << known->fault << "): " << failed;
      continue;
    }
    EXPECT_EQ(failed, "") << saver.name;
  }
  if (!skips.empty()) GTEST_SKIP() << skips;
}

INSTANTIATE_TEST_SUITE_P(Rows, SaverSetups, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace setups
