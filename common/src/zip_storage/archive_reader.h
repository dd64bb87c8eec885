#pragma once

#include <cstdint>
#include <memory>

#include "pal/file_path.h"
#include "pal/smart_ptr.h"
#include "zip_storage/member_info.h"

namespace zipstor {

class ArchiveFile;
class ArchiveWriter;
class IoHandler;

// One ZIP archive file opened for reading, entry by entry. States: closed, open (possibly
// positioned on an entry), open with the current entry's member open. Each operation
// names the states it refuses: not open code 16, not positioned code 8, a member open
// code 20, no member open code 19. Every minizip failure becomes a ZipError; a file that
// is no ZIP archive gives code 26, a missing file code 2.
//
// A member read to its end is checked against the size and CRC-32 of its directory entry:
// a mismatch fails the read that reaches the end (code 23), so a member whose stated size
// or checksum lies is never delivered as complete.
class ArchiveReader {
public:
  enum LocateFlags { LocateLast = 1, LocatePositioned = 2, CaseSensitive = 4, CaseInsensitive = 8 };

  ArchiveReader();
  ArchiveReader(const ArchiveReader&) = delete;
  ArchiveReader& operator=(const ArchiveReader&) = delete;
  // Closes the archive, swallowing errors.
  ~ArchiveReader();

  // flags must be 0 (code 1); already open code 17.
  void open(const PAL::FilePath& path, int flags, int lockMode);
  // Opens a file that an open() of this process has checked already and that has not
  // changed since (the caller makes sure): the end record and the central directory are not
  // checked again, so that the open costs the same whatever the number of entries.
  void reopen(const PAL::FilePath& path, int lockMode);
  void close();
  bool isOpen() const;
  // The file handle underneath (closed while the archive is closed).
  const IoHandler& file() const;
  // The size of the file in bytes.
  int64_t fileSize();

  // The number of entries of the central directory.
  uint64_t memberCount();
  // Positions on the first entry; false for an archive without entries.
  bool first();
  // Moves to the next entry; false (and no longer positioned) at the end.
  bool next();
  // Positions on the first entry of the name of `path` (the last with LocateLast), names
  // compared case-sensitively with CaseSensitive, else case-insensitively. Code 18 when
  // there is none.
  void locate(const PAL::FilePath& path, int flags);

  PAL::FilePath currentPath();
  PAL::SmartPtr<MemberInfo> currentInfo();
  // The stored name of the current entry, as it is, and where that entry is, which
  // moveTo positions on again (in this or another reader of the same file).
  std::string currentName();
  unz64_file_pos currentPosition();
  void moveTo(const unz64_file_pos& position);

  // Opens the current entry, raw (its compressed bytes) or decompressing.
  void openMember(bool raw, int* method, int* level);
  void openMember();
  // Returns the count read, 0 at the end of the member.
  unsigned read(void* buffer, unsigned size);
  // A completely read member whose CRC does not match fails with code 23.
  void closeMember();

private:
  friend class ArchiveWriter;

  void requireOpen(int line);
  void requireIdle(int line);
  void requirePositioned(int line);
  void openFile(const PAL::FilePath& path, int lockMode);
  std::string currentName(unz_file_info64* record);
  void checkCompleteMember();
  int goToNext();
  bool localHeaderNamed(const std::string& name);
  void checkEndRecord();
  void checkCentralDirectory(int64_t endRecord, const unsigned char* record, int64_t lastLocator);
  bool minizipTakesLocator(int64_t at, uint64_t* recordAt);

  std::unique_ptr<ArchiveFile> m_file;
  unz_file_info64 m_entry;
  bool m_raw;
  uint64_t m_delivered;
  unsigned long m_crc;
  // The number of entries found by open's checks; -1 when not known (a reopen).
  int64_t m_entryCount = -1;
  // The number of the current entry.
  uint64_t m_index = 0;
};

}  // namespace zipstor
