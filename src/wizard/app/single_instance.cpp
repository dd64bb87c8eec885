#include "app/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "pal/code_cvt.h"
#include "app/private_folder.h"

namespace wizard {

namespace {

// A UTF-8 name of 4095 characters takes at most 4 bytes per character.
constexpr std::size_t kBytesMax = SingleInstance::kNameCharactersMax * 4;

sockaddr_un socketAddress(const std::string& path) {
  sockaddr_un address {};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof(address.sun_path))
    throw SingleInstanceError("Hand-over socket path too long: '" + path + "'");
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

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

}  // namespace

SingleInstance::SingleInstance(const std::string& folder) : folder_(PrivateFolder::prepare(folder)) {
  const std::string lockPath = folder_ + "/instance.lock";
  const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) throw SingleInstanceError("Cannot open '" + lockPath + "': " + std::strerror(errno));
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) {
    lockFd_ = fd;
    return;
  }
  const int error = errno;
  ::close(fd);
  if (error != EAGAIN && error != EACCES)
    throw SingleInstanceError("Cannot lock '" + lockPath + "': " + std::strerror(error));
}

SingleInstance::~SingleInstance() {
  if (listener_.joinable()) {
    const char stop = 0;
    (void)!::write(wakeFds_[1], &stop, 1);
    listener_.join();
  }
  closeFd(wakeFds_[0]);
  closeFd(wakeFds_[1]);
  if (listenFd_ >= 0) ::unlink(socketPath().c_str());
  closeFd(listenFd_);
  closeFd(lockFd_);
}

std::string SingleInstance::socketPath() const { return folder_ + "/handover"; }

void SingleInstance::listen(HandOverCallback callback) {
  if (!isFirst()) throw SingleInstanceError("Only the first instance listens for hand-overs");
  const sockaddr_un address = socketAddress(socketPath());
  // Only the lock holder gets here, so a socket already there was left by a crashed instance.
  ::unlink(address.sun_path);
  listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) throw SingleInstanceError(std::string("Cannot make the hand-over socket: ") + std::strerror(errno));
  if (::bind(listenFd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
      ::chmod(address.sun_path, 0600) != 0 || ::listen(listenFd_, 8) != 0 ||
      ::pipe2(wakeFds_, O_CLOEXEC) != 0) {
    const std::string reason = std::strerror(errno);
    closeFd(listenFd_);
    throw SingleInstanceError("Cannot listen on '" + socketPath() + "': " + reason);
  }
  callback_ = std::move(callback);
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
    bool accepted = false;
    const std::wstring name = readHandOver(connection, accepted);
    closeFd(connection);
    if (accepted && callback_) callback_(name);
  }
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
    const ssize_t received = ::recv(connection, buffer, sizeof(buffer), 0);
    if (received < 0 && errno == EINTR) continue;
    if (received < 0) return std::wstring();
    if (received == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(received));
    if (bytes.size() > kBytesMax) return std::wstring();
  }
  std::wstring name;
  try {
    name = PAL::fromUtf8(bytes);
  } catch (const std::exception&) {
    return std::wstring();  // not UTF-8: refused like any other bad hand-over
  }
  if (name.size() > kNameCharactersMax) return std::wstring();
  accepted = true;
  return name;
}

bool SingleInstance::handOver(const std::wstring& fileName) const {
  const sockaddr_un address = socketAddress(socketPath());
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const std::wstring cut = fileName.substr(0, kNameCharactersMax);
  const bool sent = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
                    sendAll(fd, PAL::toUtf8(cut));
  closeFd(fd);
  return sent;
}

}  // namespace wizard
