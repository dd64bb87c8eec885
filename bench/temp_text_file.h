#pragma once
// A text written into a temporary file for the length of a benchmark, removed afterwards.

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace bench_support {

struct TempTextFile {
  std::string path;  // empty when the file could not be made
  long bytes = 0;
  TempTextFile(const char* prefix, const std::string& text) {
    std::string name = std::string("/tmp/") + prefix + "_XXXXXX";
    const int fd = ::mkstemp(&name[0]);
    if (fd < 0) return;
    ::close(fd);
    path = name;
    std::ofstream(path, std::ios::binary) << text;
    bytes = static_cast<long>(text.size());
  }
  TempTextFile(const TempTextFile&) = delete;
  TempTextFile& operator=(const TempTextFile&) = delete;
  ~TempTextFile() {
    if (!path.empty()) std::remove(path.c_str());
  }
};

}  // namespace bench_support
