#pragma once
// One running wizard per user. The first instance holds an OFD lock on "instance.lock" in the
// user's private instance folder and listens on the Unix socket "handover" there; a later
// start connects, sends its file name (UTF-8, at most 4095 characters, empty for none) and
// ends. The first instance accepts only peers of its own user id (SO_PEERCRED) and reads with
// a bound on size and time on its own listener thread, so a silent or hostile client never
// blocks the user-interface thread.

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

namespace wizard {

class SingleInstanceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class SingleInstance {
 public:
  static constexpr std::size_t kNameCharactersMax = 4095;
  static constexpr int kReadTimeoutMs = 1000;

  // Called on the listener thread with each handed-over name (possibly empty).
  using HandOverCallback = std::function<void(const std::wstring& fileName)>;

  // Prepares `folder` (PrivateFolder::prepare) and tries the lock; throws SingleInstanceError
  // or PrivateFolderError when the folder or the lock file cannot be used.
  explicit SingleInstance(const std::string& folder);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  bool isFirst() const { return lockFd_ >= 0; }

  // First instance: replaces a socket left by a crashed instance, listens, and calls
  // `callback` for every accepted hand-over until destruction.
  void listen(HandOverCallback callback);

  // Later instance: sends `fileName` (cut to 4095 characters) to the first. False when no
  // first instance answers.
  bool handOver(const std::wstring& fileName) const;

  // The name read from one accepted connection: empty when the peer is of another user,
  // sends too much, or is too slow (then `accepted` is false).
  static std::wstring readHandOver(int connection, bool& accepted);

 private:
  void serve();
  std::string socketPath() const;

  std::string folder_;
  int lockFd_ = -1;
  int listenFd_ = -1;
  int wakeFds_[2] = {-1, -1};
  HandOverCallback callback_;
  std::thread listener_;
};

}  // namespace wizard
