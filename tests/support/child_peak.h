#pragma once
// What a piece of a test costs in memory, measured in a forked child: the child clears its peak
// resident size (/proc/self/clear_refs), runs the body and reports how far its peak (VmHWM) rose
// above what it held before (VmRSS). Where the peak cannot be cleared, the peak taken over from
// the parent counts as well, so the figure can only be too high.
// Under the address sanitizer (kSanitizedBuild of limited_child.h) the figures hold its shadow
// memory and quarantine: tests compare them only in other builds.
// Also: a stream buffer that makes a document piece by piece as it is read, so that a test can
// read a large generated document without holding it.

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <streambuf>
#include <string>

#include "limited_child.h"

namespace child_peak {

// A "Vm...:" field of /proc/self/status in bytes (0 when it cannot be read).
inline std::size_t statusBytes(const char* field) {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return 0;
  char line[256];
  const std::size_t length = std::strlen(field);
  std::size_t kb = 0;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
      kb = std::strtoul(line + length + 1, nullptr, 10);
      break;
    }
  }
  std::fclose(status);
  return kb * 1024;
}

struct Outcome {
  int code = -1;              // the body's result (0..255); -1: the child did not end normally
  std::size_t peakBytes = 0;  // how far the child's peak rose above what it held at the start
};

inline Outcome run(const std::function<int()>& body) {
  int fds[2];
  Outcome outcome;
  if (::pipe(fds) != 0) return outcome;
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    if (std::FILE* clear = std::fopen("/proc/self/clear_refs", "w")) {
      std::fputs("5", clear);
      std::fclose(clear);
    }
    const std::size_t start = statusBytes("VmRSS");
    int code = 255;
    try {
      code = body();
    } catch (...) {
    }
    const std::size_t peak = statusBytes("VmHWM");
    const Outcome result{code, peak > start ? peak - start : 0};
    (void)!::write(fds[1], &result, sizeof result);
    ::_exit(0);
  }
  ::close(fds[1]);
  if (pid > 0) {
    Outcome result;
    if (::read(fds[0], &result, sizeof result) == static_cast<ssize_t>(sizeof result)) outcome = result;
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
  ::close(fds[0]);
  return outcome;
}

// Reads as the concatenation of the pieces `next` gives, until it returns false.
class GeneratedStreambuf : public std::streambuf {
public:
  explicit GeneratedStreambuf(std::function<bool(std::string&)> next) : m_next(std::move(next)) {}

  // The bytes given out so far.
  std::size_t bytes() const { return m_bytes; }

protected:
  int_type underflow() override {
    while (gptr() == egptr()) {
      m_piece.clear();
      if (m_done || !m_next(m_piece)) {
        m_done = true;
        return traits_type::eof();
      }
      m_bytes += m_piece.size();
      setg(&m_piece[0], &m_piece[0], &m_piece[0] + m_piece.size());
    }
    return traits_type::to_int_type(*gptr());
  }

private:
  std::function<bool(std::string&)> m_next;
  std::string m_piece;
  std::size_t m_bytes = 0;
  bool m_done = false;
};

// `prefix`, `unit` repeated to at least `bytes` bytes in all, then `suffix`.
inline std::function<bool(std::string&)> repeated(const std::string& prefix, const std::string& unit, std::size_t bytes,
                                                  const std::string& suffix) {
  std::size_t given = 0;
  int stage = 0;
  return [=](std::string& piece) mutable {
    if (stage == 0) {
      piece = prefix;
      stage = 1;
      given = prefix.size();
      return true;
    }
    if (stage == 1 && given < bytes) {
      while (piece.size() < (std::size_t(1) << 16)) piece += unit;
      given += piece.size();
      return true;
    }
    if (stage <= 1) {
      piece = suffix;
      stage = 2;
      return true;
    }
    return false;
  };
}

}  // namespace child_peak
