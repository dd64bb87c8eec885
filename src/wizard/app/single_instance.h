#pragma once
// One running wizard per user. The first instance holds an OFD lock on "instance.lock" in the
// user's private instance folder and listens on the Unix socket "handover" there. A later
// start connects and sends its file name (the name's own bytes, UTF-8 or not, at most 4095
// characters, a longer one is refused whole; empty for none) ended by a zero byte. The first answers one byte: "0" when it
// refuses the name, "1" when it would take it (a place is held for it). The later start
// confirms with "y" only if it still waits for the answer, and then waits for the first's "+"
// (taken) or the end of the connection (not taken): the name is taken only once the first has
// read that confirmation, so a start that gave up waiting (a first instance stopped, say) never
// has its file searched after it said so, and a start that says its file was taken is right.
// The socket is bound and reached through a descriptor of the folder, so that its path stays
// short whatever the folder's; a later start hands over only to a first of its own user id.
// The first instance accepts only peers of its own user id (SO_PEERCRED) and reads with a bound
// on size and time on its own listener thread, so a silent or hostile client never blocks the
// user-interface thread.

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
  // How long the first waits for the confirmation of a name it would take.
  static constexpr int kConfirmTimeoutMs = 5000;
  // How long a later start waits for the first's answer (once it has confirmed, it waits for
  // the outcome as long as the first holds the connection).
  static constexpr int kAnswerTimeoutMs = 10000;
  // How long a later start waits for a first instance that is still starting (its socket
  // is not there yet), and how often it looks again meanwhile.
  static constexpr int kFirstWaitMs = 60000;
  static constexpr int kFirstLookMs = 50;

  // Called on the listener thread with each handed-over name (possibly empty); true when the
  // name would be taken (a place is held for it), false when it is refused.
  using HandOverCallback = std::function<bool(const std::wstring& fileName)>;
  // Called on the listener thread for each name the first would take, once settled: `taken`
  // when its sender confirmed (its file is to be searched), false when the sender gave up
  // first (the place held for it is free again; the file is not searched).
  using SettledCallback = std::function<void(const std::wstring& fileName, bool taken)>;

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

  // First instance: replaces a socket left by a crashed instance, listens, and calls `offered`
  // for every accepted hand-over, then `settled` for each one it would take, until destruction.
  void listen(HandOverCallback offered, SettledCallback settled);

  // Later instance: sends `fileName` to the first and waits (at most `answerMs`) for its
  // answer; kTaken only when the first has taken it, kNoAnswer when it gave up waiting (the
  // first then does not take it). A name longer than 4095 characters is never sent in part:
  // it throws SingleInstanceError naming it.
  HandOver handOver(const std::wstring& fileName, int answerMs = kAnswerTimeoutMs) const;

  // A start: the first instance of `folder` (returned), or a later one that has handed
  // `fileName` over (null, with the outcome in `outcome`). A first instance that is still
  // starting, or that ends meanwhile, is waited for at most kFirstWaitMs: the lock is tried
  // again each time, so that a start whose first instance has gone becomes the first.
  static std::unique_ptr<SingleInstance> startOrHandOver(const std::string& folder, const std::wstring& fileName,
                                                         HandOver& outcome, int waitMs = kFirstWaitMs);

  // The name read from one accepted connection (up to its zero byte): empty when the peer is of
  // another user, sends too much or no zero byte, or is too slow (then `accepted` is false).
  static std::wstring readHandOver(int connection, bool& accepted);

 private:
  void serve();
  // One accepted connection: its name offered, answered, and settled.
  void serveConnection(int connection);
  // As handOver; `connected` tells whether a first instance took the connection.
  HandOver handOver(const std::wstring& fileName, int answerMs, bool& connected) const;
  std::string socketPath() const;

  std::string folder_;
  int folderFd_ = -1;  // the folder, open (O_PATH): the socket is reached through it
  std::unique_ptr<plat::file::LockFile> lock_;  // held by the first instance only
  int listenFd_ = -1;
  int wakeFds_[2] = {-1, -1};
  HandOverCallback offered_;
  SettledCallback settled_;
  std::thread listener_;
};

}  // namespace wizard
