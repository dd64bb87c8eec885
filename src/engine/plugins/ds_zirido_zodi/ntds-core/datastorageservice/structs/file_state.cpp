/*
 * Takes a snapshot of a file's metadata with a single stat call, so that two snapshots taken at
 * different times can be compared. The constructor fills every field from that one result, and
 * equality then works on the stored values without touching the disk. The existence check at the
 * end is separate and reports failure as false instead of throwing.
 */
#include "ntds-core/datastorageservice/structs/file_state.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "ntds-core/datastorageservice/structs/file_error.h"

namespace ZDAL::ZFL::GENERIC {

namespace {

bool nameIsHidden(const std::string& path)
{
  const size_t slash = path.find_last_of('/');
  // A path ending in a slash puts start at its size, which the bounds test below turns into not
  // hidden; "/.a/b" is not hidden either, as only the last part counts.
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  return start < path.size() && path[start] == '.';
}

}  // namespace

FileState::FileState(const std::string& path)
{
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) throw CFileError(path, errno);
  // Nanoseconds since the epoch in 64 bits, split below into two 32-bit halves.
  const uint64_t time = static_cast<uint64_t>(info.st_mtim.tv_sec) * 1000000000u + static_cast<uint64_t>(info.st_mtim.tv_nsec);
  m_valid = true;
  // Keeps the low 32 bits of the size, so a 3 GiB file is held as -1073741824.
  m_size = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(info.st_size)));
  m_timeLow = static_cast<uint32_t>(time);
  m_timeHigh = static_cast<uint32_t>(time >> 32);
  m_readOnly = (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
  m_hidden = nameIsHidden(path);
  m_attributes = S_ISDIR(info.st_mode) ? kDirectory : 0;
  m_device = static_cast<uint64_t>(info.st_dev);
  m_inode = static_cast<uint64_t>(info.st_ino);
  m_changedSeconds = static_cast<int64_t>(info.st_ctim.tv_sec);
  m_changedNanoseconds = static_cast<int64_t>(info.st_ctim.tv_nsec);
}

// Two default-constructed states are equal, because validity is compared like the other fields.
// The directory attribute takes no part.
bool FileState::operator==(const FileState& other) const
{
  return m_valid == other.m_valid && m_readOnly == other.m_readOnly && m_hidden == other.m_hidden &&
         m_size == other.m_size && m_timeLow == other.m_timeLow && m_timeHigh == other.m_timeHigh &&
         m_device == other.m_device && m_inode == other.m_inode && m_changedSeconds == other.m_changedSeconds &&
         m_changedNanoseconds == other.m_changedNanoseconds;
}

std::string FileState::ToString() const
{
  if (!m_valid) return "invalid";
  char text[160];
  std::snprintf(text, sizeof text, "valid, mod-time: %lu/%lu, size: %ld, read-only: %s, hidden: %s",
                static_cast<unsigned long>(m_timeHigh), static_cast<unsigned long>(m_timeLow),
                static_cast<long>(m_size), m_readOnly ? "true" : "false", m_hidden ? "true" : "false");
  return text;
}

bool IsExistingFile(const std::string& path)
{
  struct stat info {};
  // A failing stat, whatever its cause, counts as not existing.
  return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

}  // namespace ZDAL::ZFL::GENERIC
