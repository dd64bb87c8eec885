#include "security/pv_security_lock.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <tuple>

#include "core/pv_config_file_errors.h"
#include "core/pv_errs.h"
#include "platform/file/lock_file.h"
#include "platform/file/save_place.h"
#include "security/pv_security_file.h"

namespace halvorn {

namespace {

// The byte of the session lock file that stands for `sessionId` (FNV-1a, the same in every
// process): two sessions that share a byte only wait for each other.
off_t sessionByte(const std::string& sessionId) {
  std::uint64_t hash = 1469598103934665603ULL;
  for (const unsigned char c : sessionId) {
    hash ^= c;
    hash *= 1099511628211ULL;
  }
  return static_cast<off_t>(hash % (1ULL << 30));
}

plat::file::LockFile::Options optionsLike(const pv_security_file::file_access& like, int waitMilliseconds) {
  plat::file::LockFile::Options options;
  options.mode = like.mode;
  options.onCreate = [like](int fd) { pv_security_file::follow(fd, like); };
  options.wait = std::chrono::milliseconds(waitMilliseconds);
  options.sharedInGroupFolders = true;
  return options;
}

plat::file::LockFile::Options optionsFor(const std::vector<std::string>& guardedFiles, int waitMilliseconds) {
  return optionsLike(pv_security_file::accessOf(guardedFiles), waitMilliseconds);
}

// A lock file is honoured only where it could be a lock of this system for the file it guards
// (plat::file::LockFile::Options::guardedName): in a sticky shared folder another account's file
// at its name is a plant, and the guarded file itself is locked instead.
void honourOnlyLocksOf(plat::file::LockFile::Options& options, const std::string& guardedName,
                       const plat::file::Folder* guardedFolder) {
  options.onlyHonouredOwners = true;
  options.guardedName = guardedName;
  options.guardedFolder = guardedFolder;
  options.lockGuardedWhenPlanted = !guardedName.empty();
}

// The name of the first of `guardedFiles` when it lies in the folder of `lockPath` (the store's
// users beside its lock file), else "".
std::string guardedBeside(const std::string& lockPath, const std::vector<std::string>& guardedFiles) {
  if (guardedFiles.empty()) return std::string();
  std::string lockFolder;
  std::string lockName;
  std::string folder;
  std::string name;
  plat::file::splitPath(lockPath, lockFolder, lockName);
  plat::file::splitPath(guardedFiles.front(), folder, name);
  return folder == lockFolder ? name : std::string();
}

constexpr const char* kSessionsFolder = "../sessions";

// A folder, other than the store's own, that a guarded file's link leads to: the file is saved
// there, and its lock lies there.
struct ReachedFolder {
  plat::file::Folder folder;
  std::string lockPath;  // the lock file there, as shown
  std::string name;      // the guarded file reached there (the first, where several are)
  dev_t device = 0;
  ino_t inode = 0;
};

bool inOrder(dev_t device, ino_t inode, dev_t otherDevice, ino_t otherInode) {
  return std::tie(device, inode) < std::tie(otherDevice, otherInode);
}

// The folders other than the store's own (`own`) that the guarded files reach through links,
// each once, in the order of their identity. A link that is refused (another account's) or
// leads nowhere adds none: its save is refused, or made beside the link, on its own.
std::vector<ReachedFolder> reachedFolders(const struct stat& own, const std::vector<std::string>& files,
                                          const std::string& lockName) {
  std::vector<ReachedFolder> found;
  for (const std::string& file : files) {
    const plat::file::SavePlace place(file);
    struct stat status {};
    if (!place.ok() || !place.folder().status(status)) continue;
    if (status.st_dev == own.st_dev && status.st_ino == own.st_ino) continue;
    const bool known = std::any_of(found.begin(), found.end(), [&](const ReachedFolder& each) {
      return each.device == status.st_dev && each.inode == status.st_ino;
    });
    if (!known) found.push_back({place.folder().duplicate(), place.pathOf(lockName), place.name(), status.st_dev, status.st_ino});
  }
  std::sort(found.begin(), found.end(), [](const ReachedFolder& a, const ReachedFolder& b) {
    return inOrder(a.device, a.inode, b.device, b.inode);
  });
  return found;
}

bool sameFolders(const std::vector<ReachedFolder>& a, const std::vector<ReachedFolder>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const ReachedFolder& x, const ReachedFolder& y) {
    return x.device == y.device && x.inode == y.inode;
  });
}

// Rounds of locking after which links that keep changing give the lock up (ESTALE).
constexpr int kMostLockRounds = 4;

}  // namespace

const char* const pv_security_lock::kSessionLockFile = "../config/sessions.lock";

pv_security_lock::pv_security_lock(const std::string& path, const std::vector<std::string>& guardedFiles,
                                   kind wanted, int waitMilliseconds)
    : path_(path) {
  lockStore(path, guardedFiles, wanted, waitMilliseconds);
}

void pv_security_lock::lockStore(const std::string& path, const std::vector<std::string>& guardedFiles, kind wanted,
                                 int waitMilliseconds) {
  const plat::file::LockFile::Kind kind =
      wanted == EXCLUSIVE ? plat::file::LockFile::Exclusive : plat::file::LockFile::Shared;
  // Each lock file is honoured only where it could be a lock of this system for the file it
  // guards: the store's users beside its own, the file a link reaches beside each other.
  plat::file::LockFile::Options options = optionsFor(guardedFiles, waitMilliseconds);
  const std::string guarded = guardedBeside(path, guardedFiles);
  if (!guarded.empty()) honourOnlyLocksOf(options, guarded, nullptr);
  std::string folderPath;
  std::string lockName;
  plat::file::splitPath(path, folderPath, lockName);
  struct stat own {};
  if (!plat::file::Folder(folderPath).status(own)) {
    // No store folder: the lock of the path tells why.
    lock_ = std::make_unique<plat::file::LockFile>(path, kind, options);
    return;
  }
  std::vector<ReachedFolder> reached = reachedFolders(own, guardedFiles, lockName);
  for (int round = 1;; ++round) {
    // The store's own lock and those of the folders reached, in the order of the folders.
    bool failed = false;
    const auto takeOwn = [&]() {
      lock_ = std::make_unique<plat::file::LockFile>(path, kind, options);
      failed = !lock_->held();
    };
    for (const ReachedFolder& each : reached) {
      if (!lock_ && inOrder(own.st_dev, own.st_ino, each.device, each.inode)) takeOwn();
      if (failed) break;
      plat::file::LockFile::Options reachedOptions = optionsFor(guardedFiles, waitMilliseconds);
      honourOnlyLocksOf(reachedOptions, each.name, nullptr);
      auto lock = std::make_unique<plat::file::LockFile>(each.folder, lockName, kind, reachedOptions);
      if (!lock->held()) {
        // A reader that may not make the lock file there reads without it (above).
        if (wanted == SHARED && (lock->error() == EACCES || lock->error() == EROFS)) continue;
        path_ = each.lockPath;
        failed_ = std::move(lock);
        failed = true;
        break;
      }
      reached_.push_back(std::move(lock));
    }
    if (!failed && !lock_) takeOwn();
    if (failed) return;
    // Checked once taken: the links still lead where they led.
    std::vector<ReachedFolder> now = reachedFolders(own, guardedFiles, lockName);
    if (sameFolders(now, reached)) return;
    reached_.clear();
    lock_.reset();
    if (round == kMostLockRounds) {
      stale_ = true;
      return;
    }
    reached = std::move(now);
  }
}

pv_security_lock::pv_security_lock(session_file, const std::string& sessionId, int waitMilliseconds)
    : path_(kSessionLockFile) {
  plat::file::LockFile::Options options =
      optionsFor({pv_security_file::kUserFile, pv_security_file::kGroupFile}, waitMilliseconds);
  options.rangeStart = sessionByte(sessionId);
  options.rangeLength = 1;
  // The session file itself stands in for a planted lock file.
  const plat::file::Folder sessions(kSessionsFolder);
  if (sessions.isOpen() && plat::file::isPlainName(sessionId)) honourOnlyLocksOf(options, sessionId, &sessions);
  lock_ = std::make_unique<plat::file::LockFile>(path_, plat::file::LockFile::Exclusive, options);
}

pv_security_lock::pv_security_lock(const plat::file::Folder& folder, const std::string& name, const std::string& path,
                                   const std::string& guardedName, const struct stat* guarded, int waitMilliseconds)
    : path_(path) {
  const pv_security_file::file_access like =
      guarded != nullptr ? pv_security_file::accessOf(*guarded) : pv_security_file::file_access();
  plat::file::LockFile::Options options = optionsLike(like, waitMilliseconds);
  honourOnlyLocksOf(options, guardedName, nullptr);
  lock_ = std::make_unique<plat::file::LockFile>(folder, name, plat::file::LockFile::Exclusive, options);
}

pv_security_lock::pv_security_lock(existing_file, const plat::file::Folder& folder, const std::string& name,
                                   const std::string& path, uid_t guardedOwner, int waitMilliseconds)
    : path_(path) {
  plat::file::LockFile::Options options;
  options.create = false;
  options.onlyHonouredOwners = true;
  options.honouredOwner = guardedOwner;
  options.wait = std::chrono::milliseconds(waitMilliseconds);
  lock_ = std::make_unique<plat::file::LockFile>(folder, name, plat::file::LockFile::Exclusive, options);
}

pv_security_lock::pv_security_lock(all_session_files, int waitMilliseconds) : path_(kSessionLockFile) {
  plat::file::LockFile::Options options =
      optionsFor({pv_security_file::kUserFile, pv_security_file::kGroupFile}, waitMilliseconds);
  // A planted lock file is passed by no sweep: the sweep waits for the next that can lock.
  const plat::file::Folder sessions(kSessionsFolder);
  if (sessions.isOpen()) honourOnlyLocksOf(options, std::string(), &sessions);
  lock_ = std::make_unique<plat::file::LockFile>(path_, plat::file::LockFile::Exclusive, options);
}

pv_security_lock::~pv_security_lock() = default;

bool pv_security_lock::held() const { return lock_ && lock_->held() && !failed_ && !stale_; }

std::string pv_security_lock::reason() const {
  if (failed_) return failed_->reason();
  if (stale_) return plat::file::failureReason(ESTALE);
  return lock_ ? lock_->reason() : std::string();
}

int pv_security_lock::error() const {
  if (failed_) return failed_->error();
  if (stale_) return ESTALE;
  return lock_ ? lock_->error() : 0;
}

std::vector<const plat::file::LockFile*> pv_security_lock::lockFiles() const {
  std::vector<const plat::file::LockFile*> all = reachedLockFiles();
  if (lock_) all.insert(all.begin(), lock_.get());
  return all;
}

std::vector<const plat::file::LockFile*> pv_security_lock::reachedLockFiles() const {
  std::vector<const plat::file::LockFile*> all;
  for (const auto& lock : reached_) all.push_back(lock.get());
  return all;
}

bool pv_security_lock::planted() const { return lock_ && lock_->planted(); }

void pv_security_lock::recordRefusal(pv_errs& errs, const std::string& file) const {
  errs.setError(PV_ERR_SAVE_NOT_LOCKED, file.c_str(), path_.c_str(), reason().c_str());
}

}  // namespace halvorn
