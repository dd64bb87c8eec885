#pragma once
// A file opened read-only and read at explicit offsets (pread), so that several readers can share
// one descriptor without a shared position. Its size is taken once, when it is opened.

#include <cstddef>
#include <cstdint>
#include <string>

namespace storage {

class PositionedFile {
 public:
  // Throws StorageError: STG_E_FILENOTFOUND, STG_E_PATHNOTFOUND, STG_E_ACCESSDENIED (also for a
  // path that is not a regular file), STG_E_TOOMANYOPENFILES, STG_E_READFAULT.
  explicit PositionedFile(const std::string& path);
  ~PositionedFile();
  PositionedFile(const PositionedFile&) = delete;
  PositionedFile& operator=(const PositionedFile&) = delete;

  uint64_t size() const { return size_; }

  // Reads exactly `count` bytes at `offset`. A range beyond the size taken at open throws
  // STG_E_DOCFILECORRUPT (the structure points past the end); an operating-system failure, or a
  // file that has shrunk since, throws STG_E_READFAULT. Safe to call from several threads.
  void readAt(uint64_t offset, void* buffer, size_t count) const;

 private:
  void closeDescriptor();

  int fd_ = -1;
  uint64_t size_ = 0;
};

}  // namespace storage
