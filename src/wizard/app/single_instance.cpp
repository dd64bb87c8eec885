#include "app/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <algorithm>
#include <cstring>

#include "pal/utf8_lenient.h"
#include "app/private_folder.h"
#include "platform/file/lock_file.h"

namespace wizard {

namespace {

// A UTF-8 name of 4095 characters takes at most 4 bytes per character.
constexpr std::size_t kBytesMax = SingleInstance::kNameCharactersMax * 4;

constexpr char kSocketName[] = "handover";

// The address of the socket `name` in the folder open on `folderFd`, through the folder's
// descriptor: a short path whatever the folder's own length (a home of 200 characters), and
// always the folder that was checked, even when its name is swapped for another meanwhile.
sockaddr_un socketAddress(int folderFd, const std::string& folder) {
  sockaddr_un address {};
  address.sun_family = AF_UNIX;
  const std::string path = "/proc/self/fd/" + std::to_string(folderFd) + "/" + kSocketName;
  // Without /proc (a bare chroot), the folder's own path, when it fits.
  const std::string& used = ::access("/proc/self/fd", X_OK) == 0 ? path : folder + "/" + kSocketName;
  if (used.size() >= sizeof(address.sun_path))
    throw SingleInstanceError("Hand-over socket path too long: '" + used + "'");
  std::memcpy(address.sun_path, used.c_str(), used.size() + 1);
  return address;
}

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Whether the process at the other end of `connection` runs as this user.
bool sameUser(int connection) {
  ucred peer {};
  socklen_t length = sizeof(peer);
  if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) return false;
  return peer.uid == ::getuid();
}

bool sendAll(int fd, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t written = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    sent += static_cast<std::size_t>(written);
  }
  return true;
}

// One byte from `fd` within `timeoutMs` (-1: as long as the connection is open); false at its
// end, on an error, or when the time is up.
bool receiveByte(int fd, char& byte, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int wait = -1;
    if (timeoutMs >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      wait = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
    }
    pollfd ready{fd, POLLIN, 0};
    const int polled = ::poll(&ready, 1, wait);
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return false;
    const ssize_t received = ::recv(fd, &byte, 1, 0);
    if (received < 0 && errno == EINTR) continue;
    return received == 1;
  }
}

constexpr char kRefused = '0';
constexpr char kOffered = '1';
constexpr char kConfirmed = 'y';
constexpr char kTakenAnswer = '+';

}  // namespace

SingleInstance::SingleInstance(const std::string& folder) : folder_(PrivateFolder::prepare(folder)) {
  folderFd_ = PrivateFolder::open(folder_);
  const std::string lockPath = folder_ + "/instance.lock";
  // Only tried: a lock held by another instance makes this one a second instance.
  plat::file::LockFile::Options options;
  options.wait = std::chrono::milliseconds(0);
  // The lock file is reached through the folder checked, whatever its path leads to later (a
  // cache folder that others may write in, say).
  const int readable = ::openat(folderFd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (readable < 0) {
    const std::string reason = std::strerror(errno);
    closeFd(folderFd_);
    throw SingleInstanceError("Cannot open '" + folder_ + "': " + reason);
  }
  auto lock = std::make_unique<plat::file::LockFile>(plat::file::Folder::adopt(readable), "instance.lock",
                                                     plat::file::LockFile::Exclusive, options);
  if (lock->held()) {
    lock_ = std::move(lock);
    return;
  }
  if (lock->error() != EAGAIN) {
    closeFd(folderFd_);
    throw SingleInstanceError("Cannot lock '" + lockPath + "': " + lock->reason());
  }
}

SingleInstance::~SingleInstance() {
  if (listener_.joinable()) {
    const char stop = 0;
    (void)!::write(wakeFds_[1], &stop, 1);
    listener_.join();
  }
  closeFd(wakeFds_[0]);
  closeFd(wakeFds_[1]);
  if (listenFd_ >= 0) ::unlinkat(folderFd_, kSocketName, 0);
  closeFd(listenFd_);
  lock_.reset();
  closeFd(folderFd_);
}

std::string SingleInstance::socketPath() const { return folder_ + "/" + kSocketName; }

void SingleInstance::listen(HandOverCallback offered, SettledCallback settled) {
  if (!isFirst()) throw SingleInstanceError("Only the first instance listens for hand-overs");
  const sockaddr_un address = socketAddress(folderFd_, folder_);
  // Only the lock holder gets here, so a socket already there was left by a crashed instance.
  ::unlinkat(folderFd_, kSocketName, 0);
  listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) throw SingleInstanceError(std::string("Cannot make the hand-over socket: ") + std::strerror(errno));
  if (::bind(listenFd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
      ::fchmodat(folderFd_, kSocketName, 0600, 0) != 0 || ::listen(listenFd_, 64) != 0 ||
      ::pipe2(wakeFds_, O_CLOEXEC) != 0) {
    const std::string reason = std::strerror(errno);
    closeFd(listenFd_);
    throw SingleInstanceError("Cannot listen on '" + socketPath() + "': " + reason);
  }
  offered_ = std::move(offered);
  settled_ = std::move(settled);
  listener_ = std::thread([this] { serve(); });
}

void SingleInstance::serve() {
  for (;;) {
    pollfd waits[2] = {{listenFd_, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
    if (::poll(waits, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (waits[1].revents != 0) return;
    int connection = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    serveConnection(connection);
    closeFd(connection);
  }
}

void SingleInstance::serveConnection(int connection) {
  bool accepted = false;
  const std::wstring name = readHandOver(connection, accepted);
  if (!accepted) return;
  const bool offered = offered_ && offered_(name);
  // A peer that went away meanwhile is no concern of the first instance's: it cannot confirm.
  const char answer = offered ? kOffered : kRefused;
  if (::send(connection, &answer, 1, MSG_NOSIGNAL | MSG_DONTWAIT) != 1) {
    if (offered && settled_) settled_(name, false);
    return;
  }
  if (!offered) return;
  // The name is taken only with the sender's confirmation: a sender that gave up (it waited
  // too long for this instance, which was stopped, say) has closed the connection and reported
  // its file not handed over.
  char confirmation = 0;
  const bool taken = receiveByte(connection, confirmation, kConfirmTimeoutMs) && confirmation == kConfirmed;
  if (settled_) settled_(name, taken);
  if (taken) (void)!::send(connection, &kTakenAnswer, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
}

std::wstring SingleInstance::readHandOver(int connection, bool& accepted) {
  accepted = false;
  if (!sameUser(connection)) return std::wstring();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadTimeoutMs);
  std::string bytes;
  char buffer[1024];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::wstring();
    pollfd wait {connection, POLLIN, 0};
    const int ready = ::poll(&wait, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::wstring();
    // The name up to its zero byte, and not a byte further: the confirmation comes after it.
    const ssize_t peeked = ::recv(connection, buffer, sizeof(buffer), MSG_PEEK);
    if (peeked < 0 && errno == EINTR) continue;
    if (peeked <= 0) return std::wstring();  // ended (or failed) before the zero byte
    const char* end = static_cast<const char*>(std::memchr(buffer, '\0', static_cast<std::size_t>(peeked)));
    const std::size_t wanted = end != nullptr ? static_cast<std::size_t>(end - buffer) + 1 : static_cast<std::size_t>(peeked);
    const ssize_t received = ::recv(connection, buffer, wanted, 0);
    if (received < 0 && errno == EINTR) continue;
    if (received <= 0) return std::wstring();
    bytes.append(buffer, static_cast<std::size_t>(received));
    if (end != nullptr && static_cast<std::size_t>(received) == wanted) break;
    if (bytes.size() > kBytesMax) return std::wstring();
  }
  bytes.pop_back();  // the zero byte
  if (bytes.size() > kBytesMax) return std::wstring();
  // A file name need not be UTF-8: its bytes are kept as they are.
  std::wstring name = PAL::fileNameToWide(bytes);
  if (name.size() > kNameCharactersMax) return std::wstring();
  accepted = true;
  return name;
}

SingleInstance::HandOver SingleInstance::handOver(const std::wstring& fileName, int answerMs) const {
  bool connected = false;
  return handOver(fileName, answerMs, connected);
}

SingleInstance::HandOver SingleInstance::handOver(const std::wstring& fileName, int answerMs, bool& connected) const {
  // A name is handed over whole or not at all: a part of it names another file.
  const std::string bytes = PAL::fileNameToBytes(fileName);
  if (fileName.size() > kNameCharactersMax || bytes.size() > kBytesMax) {
    throw SingleInstanceError("the file name is too long to hand over to the running wizard (" +
                              std::to_string(fileName.size()) + " characters, at most " +
                              std::to_string(kNameCharactersMax) + "): '" + bytes + "'");
  }
  const sockaddr_un address = socketAddress(folderFd_, folder_);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  connected = false;
  if (fd < 0) return HandOver::kNoAnswer;
  connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
  // A file name goes only to this user's own wizard.
  if (connected && !sameUser(fd)) {
    closeFd(fd);
    throw SingleInstanceError("The hand-over socket '" + socketPath() + "' is held by another user");
  }
  // A file name holds no zero byte: it ends the name.
  const bool sent = connected && sendAll(fd, bytes + '\0');
  char answer = 0;
  HandOver outcome = HandOver::kNoAnswer;
  if (sent && receiveByte(fd, answer, answerMs)) {
    if (answer == kRefused) {
      outcome = HandOver::kRefused;
    } else if (answer == kOffered && sendAll(fd, std::string(1, kConfirmed))) {
      // Confirmed: the first takes the name once it reads this, which it may do later (it was
      // stopped, say): the outcome is waited for as long as the first holds the connection.
      char taken = 0;
      if (receiveByte(fd, taken, -1) && taken == kTakenAnswer) outcome = HandOver::kTaken;
    }
  }
  closeFd(fd);
  return outcome;
}

std::unique_ptr<SingleInstance> SingleInstance::startOrHandOver(const std::string& folder, const std::wstring& fileName,
                                                                HandOver& outcome, int waitMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  for (;;) {
    auto instance = std::make_unique<SingleInstance>(folder);
    if (instance->isFirst()) return instance;
    bool connected = false;
    outcome = instance->handOver(fileName, kAnswerTimeoutMs, connected);
    // Only a first instance that is not listening yet (or has just ended) is waited for: one
    // that took the connection and did not answer is not asked twice.
    if (connected || std::chrono::steady_clock::now() >= deadline) return nullptr;
    instance.reset();
    ::poll(nullptr, 0, kFirstLookMs);
  }
}

}  // namespace wizard
