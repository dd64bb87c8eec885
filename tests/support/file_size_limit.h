#pragma once

// Writes beyond the process's file size limit fail (EFBIG) for as long as a FileSizeLimit
// lives; the signal such a write raises is ignored meanwhile. Both are restored at the end.

#include <signal.h>
#include <sys/resource.h>

class FileSizeLimit {
public:
  explicit FileSizeLimit(rlim_t bytes)
  {
    getrlimit(RLIMIT_FSIZE, &m_old);
    m_oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit lowered = m_old;
    lowered.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  ~FileSizeLimit()
  {
    setrlimit(RLIMIT_FSIZE, &m_old);
    signal(SIGXFSZ, m_oldHandler);
  }

private:
  struct rlimit m_old = {};
  void (*m_oldHandler)(int) = nullptr;
};
