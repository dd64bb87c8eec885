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

}  // namespace

const char* const pv_security_lock::kSessionLockFile = "../config/sessions.lock";

pv_security_lock::pv_security_lock(const std::string& path, const std::vector<std::string>& guardedFiles,
                                   kind wanted, int waitMilliseconds)
    : path_(path),
      lock_(std::make_unique<plat::file::LockFile>(
          path, wanted == EXCLUSIVE ? plat::file::LockFile::Exclusive : plat::file::LockFile::Shared,
          optionsFor(guardedFiles, waitMilliseconds))) {}

pv_security_lock::pv_security_lock(session_file, const std::string& sessionId, int waitMilliseconds)
    : path_(kSessionLockFile) {
  plat::file::LockFile::Options options =
      optionsFor({pv_security_file::kUserFile, pv_security_file::kGroupFile}, waitMilliseconds);
  options.rangeStart = sessionByte(sessionId);
  options.rangeLength = 1;
  lock_ = std::make_unique<plat::file::LockFile>(path_, plat::file::LockFile::Exclusive, options);
}

pv_security_lock::pv_security_lock(const plat::file::Folder& folder, const std::string& name, const std::string& path,
                                   const struct stat* guarded, int waitMilliseconds)
    : path_(path) {
  const pv_security_file::file_access like =
      guarded != nullptr ? pv_security_file::accessOf(*guarded) : pv_security_file::file_access();
  lock_ = std::make_unique<plat::file::LockFile>(folder, name, plat::file::LockFile::Exclusive,
                                                 optionsLike(like, waitMilliseconds));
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
  lock_ = std::make_unique<plat::file::LockFile>(
      path_, plat::file::LockFile::Exclusive,
      optionsFor({pv_security_file::kUserFile, pv_security_file::kGroupFile}, waitMilliseconds));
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
