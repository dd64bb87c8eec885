#pragma once

#include <cstdint>
#include <string>

namespace ZDAL::ZFL::GENERIC {

// What a container compares to notice that a file changed while its handle was closed. Besides
// the size and modification time it keeps the file's identity and status-change time (to the
// nanosecond), so that a file replaced by another, or rewritten in place with the same size and
// its old modification time put back, is seen as changed.
class FileState {
public:
  FileState() = default;
  // Queries the file; a failing query throws CFileError.
  explicit FileState(const std::string& path);

  bool IsValid() const { return m_valid; }
  bool IsReadOnly() const { return m_readOnly; }
  bool IsHidden() const { return m_hidden; }
  bool IsDirectory() const { return (m_attributes & kDirectory) != 0; }
  int32_t Size() const { return m_size; }
  std::string ToString() const;

  bool operator==(const FileState& other) const;
  bool operator!=(const FileState& other) const { return !(*this == other); }

  static constexpr uint32_t kDirectory = 0x10;

private:
  bool m_valid = false;
  bool m_readOnly = true;
  bool m_hidden = true;
  int32_t m_size = -1;
  uint32_t m_timeLow = 0;
  uint32_t m_timeHigh = 0;
  uint32_t m_attributes = 0;
  uint64_t m_device = 0;
  uint64_t m_inode = 0;
  int64_t m_changedSeconds = 0;
  int64_t m_changedNanoseconds = 0;
};

// True when `path` names something other than a directory.
bool IsExistingFile(const std::string& path);

}  // namespace ZDAL::ZFL::GENERIC
