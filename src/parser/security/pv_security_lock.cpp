#include "security/pv_security_lock.h"

#include <chrono>
#include <cstdint>

#include "core/pv_config_file_errors.h"
#include "core/pv_errs.h"
#include "platform/file/lock_file.h"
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

}  // namespace

const char* const pv_security_lock::kSessionLockFile = "../config/sessions.lock";

pv_security_lock::pv_security_lock(const std::string& path, const std::vector<std::string>& guardedFiles,
                                   kind wanted, int waitMilliseconds)
    : path_(path) {
  plat::file::LockFile::Options options = optionsFor(guardedFiles, waitMilliseconds);
  const std::string guarded = guardedBeside(path, guardedFiles);
  if (!guarded.empty()) honourOnlyLocksOf(options, guarded, nullptr);
  lock_ = std::make_unique<plat::file::LockFile>(
      path, wanted == EXCLUSIVE ? plat::file::LockFile::Exclusive : plat::file::LockFile::Shared, options);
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

bool pv_security_lock::held() const { return lock_ && lock_->held(); }

std::string pv_security_lock::reason() const { return lock_ ? lock_->reason() : std::string(); }

int pv_security_lock::error() const { return lock_ ? lock_->error() : 0; }

bool pv_security_lock::planted() const { return lock_ && lock_->planted(); }

void pv_security_lock::recordRefusal(pv_errs& errs, const std::string& file) const {
  errs.setError(PV_ERR_SAVE_NOT_LOCKED, file.c_str(), path_.c_str(), reason().c_str());
}

}  // namespace halvorn
