#include "app/application_log.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <exception>
#include <new>

#include "pal/code_cvt.h"
#include "pal/utf8_lenient.h"
#include "pal/shown_name.h"
#include "app/wizard_text.h"

namespace wizard {
namespace {

// The user's short date and default time form, as the process locale gives them.
std::wstring localTimeText(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  char buffer[256];
  const std::size_t length = std::strftime(buffer, sizeof buffer, format, &parts);
  return PAL::utf8ToWideLenient(std::string(buffer, length));
}

// `text` cut to at most `bytes` bytes, at the start of a UTF-8 sequence.
std::string cutUtf8(std::string text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  std::size_t cut = bytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);
  return text;
}

}  // namespace

std::wstring ApplicationLog::levelTag(int32_t level) {
  switch (level) {
    case kLogError: return L"ERR";
    case kLogWarning: return L"WNG";
    case kLogInfo: return L"INF";
    case kLogDebug1:
    case kLogDebug2:
    case kLogDebug3: return L"DBG";
    default: return std::wstring();
  }
}

std::wstring ApplicationLog::foldLineBreaks(const std::wstring& message) {
  return replaceAll(replaceAll(message, L"\r\n", L";"), L"\n", L";");
}

ApplicationLog::~ApplicationLog() { closeMirror(); }

void ApplicationLog::add(int32_t level, const std::wstring& message) { add(level, message, LineBreaks::kFolded); }

void ApplicationLog::addNaming(int32_t level, const std::wstring& message) { add(level, message, LineBreaks::kShown); }

void ApplicationLog::addShown(int32_t level, const std::wstring& text) { add(level, text, LineBreaks::kBoxText); }

void ApplicationLog::add(int32_t level, const std::wstring& message, LineBreaks breaks) {
  const std::wstring kept = message.size() <= kMaxMessageCharacters ? message : message.substr(0, kMaxMessageCharacters);
  std::wstring folded = breaks == LineBreaks::kShown ? kept : foldLineBreaks(kept);
  if (message.size() > kMaxMessageCharacters)
    folded += L"... (" + std::to_wstring(message.size() - kMaxMessageCharacters) + L" more characters)";
  // A name may hold a lone CR, an ESC sequence or a line separator: shown escaped, it can
  // neither forge a line of the log nor drive the terminal that shows its copy.
  if (breaks != LineBreaks::kBoxText) {
    folded = PAL::shownName(folded);
  } else {
    // Its names are shown already: each "\" is kept, what lies between escaped.
    std::wstring shown;
    std::size_t start = 0;
    for (std::size_t slash = folded.find(L'\\'); ; slash = folded.find(L'\\', start)) {
      shown += PAL::shownName(folded.substr(start, slash == std::wstring::npos ? std::wstring::npos : slash - start));
      if (slash == std::wstring::npos) break;
      shown += L'\\';
      start = slash + 1;
    }
    folded = shown;
  }
  const std::wstring line = localTimeText("%x") + L" " + localTimeText("%X") + L":" + levelTag(level) + L":" + folded;
  {
    std::lock_guard<std::mutex> guard(lock_);
    lastMessage_ = folded;
    try {
      lines_.push_back(line + L"\r\n");
      characters_ += lines_.back().size();
    } catch (const std::bad_alloc&) {
      overflow_ = true;
    }
    while (characters_ > kMaxCharacters && lines_.size() > 1) {
      characters_ -= lines_.front().size();
      lines_.pop_front();
    }
  }
  std::lock_guard<std::mutex> guard(mirrorLock_);
  if (mirrorFd_ >= 0) writeMirror(line);
}

void ApplicationLog::writeMirror(const std::wstring& line) {
  if (mirrorEnded_) {
    ++mirrorDropped_;
    return;
  }
  std::string bytes;
  if (mirrorDroppedToTell_ > 0)
    bytes = "(" + std::to_string(mirrorDroppedToTell_) + " log lines were not copied here)\n";
  // The whole write fits in one atomic write to a pipe.
  bytes += cutUtf8(PAL::wideToUtf8Lenient(line), kMirrorLineBytesMax - 1 - bytes.size()) + "\n";
  if (mirrorBytes_ + bytes.size() > kMaxCharacters) {
    // The copy ends with a line that says so; the log itself goes on.
    mirrorEnded_ = true;
    ++mirrorDropped_;
    const std::string last = "(the copy of the log ends here: it has reached its bound of " +
                             std::to_string(kMaxCharacters) + " bytes)\n";
    if (writeMirrorBytes(last) > 0) mirrorBytes_ += last.size();
    return;
  }
  const long written = writeMirrorBytes(bytes);
  if (written <= 0) {
    ++mirrorDropped_;
    ++mirrorDroppedToTell_;
    return;
  }
  mirrorBytes_ += static_cast<std::size_t>(written);
  mirrorDroppedToTell_ = 0;
  // A line torn by a terminal that took only part of it still ends its line.
  if (static_cast<std::size_t>(written) < bytes.size() && writeMirrorBytes("\n") == 1) ++mirrorBytes_;
}

long ApplicationLog::writeMirrorBytes(const std::string& bytes) {
  if (mirrorSocket_) {
    const ssize_t sent = ::send(mirrorFd_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    return sent < 0 ? -1 : static_cast<long>(sent);
  }
  if (mirrorPolls_) {
    pollfd room{mirrorFd_, POLLOUT, 0};
    if (::poll(&room, 1, 0) != 1 || (room.revents & POLLOUT) == 0) return -1;
  }
  // A reader that went away must not end the program with SIGPIPE: the signal is held back on
  // this thread and taken if the write raised it.
  sigset_t pipeSignal;
  sigset_t before;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
  ssize_t written = -1;
  do {
    written = ::write(mirrorFd_, bytes.data(), bytes.size());
  } while (written < 0 && errno == EINTR);
  if (written < 0 && errno == EPIPE) {
    const timespec none{};
    while (sigtimedwait(&pipeSignal, nullptr, &none) == SIGPIPE) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return written < 0 ? -1 : static_cast<long>(written);
}

void ApplicationLog::closeMirror() {
  if (mirrorFd_ >= 0) ::close(mirrorFd_);
  mirrorFd_ = -1;
}

void ApplicationLog::mirrorTo(int fd) {
  std::lock_guard<std::mutex> guard(mirrorLock_);
  closeMirror();
  mirrorPolls_ = mirrorSocket_ = false;
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0) return;
  if (S_ISREG(info.st_mode)) {
    // A file takes a write at once; it shares the caller's offset, so lines land in order.
    mirrorFd_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    return;
  }
  mirrorSocket_ = S_ISSOCK(info.st_mode);
  if (!mirrorSocket_) {
    // A pipe or a terminal opened anew is a description of the log's own, which may be made
    // non-blocking without changing the caller's.
    const std::string own = "/proc/self/fd/" + std::to_string(fd);
    mirrorFd_ = ::open(own.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (mirrorFd_ >= 0) return;
  }
  mirrorFd_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  mirrorPolls_ = !mirrorSocket_;
}

std::size_t ApplicationLog::mirrorDropped() const {
  std::lock_guard<std::mutex> guard(mirrorLock_);
  return mirrorDropped_;
}

void ApplicationLog::addInternetError(int32_t level, const std::wstring& format, int32_t code,
                                      const std::wstring& errorText, const std::wstring& extra) {
  std::wstring error = trimmed(errorText);
  if (error.empty()) error = fillPlaceholders(wizardString(199), {std::to_wstring(code)});
  {
    std::lock_guard<std::mutex> guard(lock_);
    lastInternetError_ = error;
  }
  add(level, fillPlaceholders(format, {error, extra}));
}

std::wstring ApplicationLog::text() const {
  std::lock_guard<std::mutex> guard(lock_);
  std::wstring text;
  text.reserve(characters_);
  for (const std::wstring& line : lines_) text += line;
  return text;
}

std::wstring ApplicationLog::lastMessage() const {
  std::lock_guard<std::mutex> guard(lock_);
  return lastMessage_;
}

std::wstring ApplicationLog::lastInternetError() const {
  std::lock_guard<std::mutex> guard(lock_);
  return lastInternetError_;
}

bool ApplicationLog::overflow() const {
  std::lock_guard<std::mutex> guard(lock_);
  return overflow_;
}

}  // namespace wizard
