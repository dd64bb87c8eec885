#pragma once
// One running wizard per user. The first instance holds an OFD lock on "instance.lock" in the
// user's private instance folder and listens on the Unix socket "handover" there; a later
// start connects, sends its file name (the name's own bytes, UTF-8 or not, at most 4095
// characters, empty for none), ends its sending and waits for the first's answer: one byte,
// "1" when the name was taken, "0" when it was refused. The first instance accepts only peers
// of its own user id (SO_PEERCRED) and reads with a bound on size and time on its own listener
// thread, so a silent or hostile client never blocks the user-interface thread.

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/file/lock_file.h"

namespace wizard {

class SingleInstanceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class SingleInstance {
 public:
  static constexpr std::size_t kNameCharactersMax = 4095;
  static constexpr int kReadTimeoutMs = 1000;
  // How long a later start waits for the first's answer.
  static constexpr int kAnswerTimeoutMs = 10000;
  // How long a later start waits for a first instance that is still starting (its socket
  // is not there yet), and how often it looks again meanwhile.
  static constexpr int kFirstWaitMs = 60000;
  static constexpr int kFirstLookMs = 50;

  // Called on the listener thread with each handed-over name (possibly empty); true when the
  // name is taken (its file will be searched), false when it is refused.
  using HandOverCallback = std::function<bool(const std::wstring& fileName)>;

  enum class HandOver {
    kTaken,     // the first instance took the name
    kRefused,   // the first instance answered that it does not take it
    kNoAnswer,  // no first instance listens, or it did not answer in time
  };

  // Prepares `folder` (PrivateFolder::prepare) and tries the lock; throws SingleInstanceError
  // or PrivateFolderError when the folder or the lock file cannot be used.
  explicit SingleInstance(const std::string& folder);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  bool isFirst() const { return lock_ != nullptr; }

  // First instance: replaces a socket left by a crashed instance, listens, and calls
  // `callback` for every accepted hand-over until destruction.
  void listen(HandOverCallback callback);

  // Later instance: sends `fileName` (cut to 4095 characters) to the first and waits (at most
  // kAnswerTimeoutMs) for its answer.
  HandOver handOver(const std::wstring& fileName) const;

  // A start: the first instance of `folder` (returned), or a later one that has handed
  // `fileName` over (null, with the outcome in `outcome`). A first instance that is still
  // starting, or that ends meanwhile, is waited for at most kFirstWaitMs: the lock is tried
  // again each time, so that a start whose first instance has gone becomes the first.
  static std::unique_ptr<SingleInstance> startOrHandOver(const std::string& folder, const std::wstring& fileName,
                                                         HandOver& outcome, int waitMs = kFirstWaitMs);

  // The name read from one accepted connection: empty when the peer is of another user,
  // sends too much, or is too slow (then `accepted` is false).
  static std::wstring readHandOver(int connection, bool& accepted);

 private:
  void serve();
  // As handOver; `connected` tells whether a first instance took the connection.
  HandOver handOver(const std::wstring& fileName, bool& connected) const;
  std::string socketPath() const;

  std::string folder_;
  std::unique_ptr<plat::file::LockFile> lock_;  // held by the first instance only
  int listenFd_ = -1;
  int wakeFds_[2] = {-1, -1};
  HandOverCallback callback_;
  std::thread listener_;
};

}  // namespace wizard
