#include "pal/real_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>

namespace PAL {

namespace {

// As many links as the kernel follows in one name before it gives up (ELOOP).
const int kLinkLimit = 40;

// A descriptor that closes itself.
class Folder {
 public:
  explicit Folder(int fd = -1) : fd_(fd) {}
  ~Folder() { reset(-1); }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  int fd() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

int openFolder(int at, const char* name) {
  return ::openat(at, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The "/"-separated parts of `text`, in order (empty parts included).
void appendParts(const std::string& text, std::deque<std::string>& out, bool atFront) {
  std::deque<std::string> parts;
  for (std::size_t begin = 0; begin <= text.size();) {
    std::size_t end = text.find('/', begin);
    if (end == std::string::npos) end = text.size();
    parts.push_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
  if (atFront)
    out.insert(out.begin(), parts.begin(), parts.end());
  else
    out.insert(out.end(), parts.begin(), parts.end());
}

bool readLink(int at, const std::string& name, std::string& target) {
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t length = ::readlinkat(at, name.c_str(), &buffer[0], buffer.size());
    if (length < 0) return false;
    if (static_cast<std::size_t>(length) < buffer.size()) {
      target.assign(buffer.data(), static_cast<std::size_t>(length));
      return true;
    }
    if (buffer.size() > (1u << 20)) return false;
    buffer.resize(buffer.size() * 2);
  }
}

std::string joined(const std::vector<std::size_t>& ends, const std::string& text) {
  return ends.empty() ? std::string("/") : text.substr(0, ends.back());
}

}  // namespace

std::string realFolderOf(const std::string& name, std::vector<std::string>* prefixes) {
  if (name.empty() || name[0] != '/') return std::string();
  Folder folder(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid()) return std::string();
  // The real folder so far as text, and where each of its names ends in it (so that ".." drops
  // the last without parsing it again).
  std::string real;
  std::vector<std::size_t> ends;
  int links = 0;
  std::deque<std::string> parts;
  appendParts(name.substr(1), parts, false);
  for (const std::string& part : parts) {
    std::deque<std::string> pending{part};
    while (!pending.empty()) {
      const std::string next = std::move(pending.front());
      pending.pop_front();
      if (next.empty() || next == ".") continue;
      if (next == "..") {
        if (ends.empty()) continue;  // the root's ".." is the root
        // The folder is a real one (no link on its way), so its ".." is the folder above it.
        // A folder that may not be searched has no ".." to look up, but the folder above it was
        // walked through, so it is opened by its real name (the name's text settles a "..", as
        // realpath settles it).
        ends.pop_back();
        real.resize(ends.empty() ? 0 : ends.back());
        int up = openFolder(folder.fd(), "..");
        if (up < 0) up = ::open(ends.empty() ? "/" : real.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (up < 0) return std::string();
        folder.reset(up);
        continue;
      }
      struct stat info {};
      if (::fstatat(folder.fd(), next.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return std::string();
      if (S_ISLNK(info.st_mode)) {
        std::string target;
        if (++links > kLinkLimit || !readLink(folder.fd(), next, target) || target.empty()) return std::string();
        if (target[0] == '/') {
          folder.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
          if (!folder.valid()) return std::string();
          real.clear();
          ends.clear();
        }
        appendParts(target, pending, true);
        continue;
      }
      if (!S_ISDIR(info.st_mode)) return std::string();
      const int down = openFolder(folder.fd(), next.c_str());
      if (down < 0) return std::string();
      folder.reset(down);
      real += '/';
      real += next;
      ends.push_back(real.size());
    }
    if (prefixes != nullptr) prefixes->push_back(joined(ends, real));
  }
  return joined(ends, real);
}

}  // namespace PAL
