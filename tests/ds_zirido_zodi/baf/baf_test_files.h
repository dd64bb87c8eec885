#pragma once

// Helpers of the BAF suites that work on files: a writer that holds a file as an
// acquisition does, a counter of the readers' 200 ms waits, and catching one failure.

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "baflib/acquisition_readable_file.h"

namespace baf_test {

// Another program writing a file: an open descriptor holding an OFD write lock.
class Writer {
public:
  explicit Writer(const std::string& path)
  {
    m_fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    EXPECT_EQ(::fcntl(m_fd, F_OFD_SETLK, &lock), 0);
  }
  ~Writer() { ::close(m_fd); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  void Append(const std::string& bytes) { EXPECT_EQ(::write(m_fd, bytes.data(), bytes.size()), (ssize_t)bytes.size()); }

private:
  int m_fd = -1;
};

// Counts the waits of a reader instead of sleeping; `onWait` runs at each.
struct Waits {
  int count = 0;
  std::function<void(int)> onWait;
  ZDAL::AIDA::BAF::CAcquisitionReadableFile::Sleeper Sleeper()
  {
    return [this](int milliseconds) {
      EXPECT_EQ(milliseconds, 200);
      ++count;
      if (onWait) onWait(count);
    };
  }
};

// The exception of class E that `action` throws.
template <typename E, typename F>
E Failure(F&& action)
{
  try {
    action();
  } catch (const E& e) {
    return e;
  }
  ADD_FAILURE() << "no failure";
  throw std::runtime_error("no failure");
}

// The generator's manifest: a flat JSON object written one "key": value pair per line.
inline std::map<std::string, std::string> LoadManifest(const std::string& path)
{
  std::map<std::string, std::string> manifest;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const size_t keyStart = line.find('"');
    const size_t keyEnd = line.find("\": ", keyStart + 1);
    if (keyStart == std::string::npos || keyEnd == std::string::npos) continue;
    std::string value = line.substr(keyEnd + 3);
    if (!value.empty() && value.back() == ',') value.pop_back();
    if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
    manifest[line.substr(keyStart + 1, keyEnd - keyStart - 1)] = value;
  }
  return manifest;
}

}  // namespace baf_test
