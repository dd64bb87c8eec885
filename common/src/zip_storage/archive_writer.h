#pragma once

#include <cstdint>
#include <memory>

#include "pal/file_path.h"
#include "zip_storage/member_info.h"

namespace zipstor {

class ArchiveFile;
class ArchiveReader;
class IoHandler;

// One ZIP archive file opened for writing, member by member. States: closed, open, open
// with a member open. Not open code 16, a member already open code 20, no member open
// code 19; every minizip failure becomes a ZipError.
class ArchiveWriter {
public:
  enum OpenFlags { AddInto = 0, Create = 2, CreateExclusive = 6, CreateAfter = 8 };

  ArchiveWriter();
  ArchiveWriter(const ArchiveWriter&) = delete;
  ArchiveWriter& operator=(const ArchiveWriter&) = delete;
  // Closes the archive, swallowing errors.
  ~ArchiveWriter();

  // flags: Create truncates an existing file, CreateExclusive fails on one, AddInto adds
  // to an existing archive, CreateAfter (lock mode 1 only) writes a new archive after the
  // existing data. Other flags code 1; already open code 17.
  void open(const PAL::FilePath& path, int flags, int lockMode);
  // Closes an open member, then writes the central directory and closes the file; then the
  // archive must open with every check of a reader and hold the entries written, or the
  // close fails with code 5, naming what the reader found.
  void close();
  bool isOpen() const;
  // The file handle underneath (closed while the archive is closed).
  const IoHandler& file() const;

  // Opens a member named by `path`, dated now. method 8 deflates, 0 stores; raw takes
  // already compressed bytes.
  void openMember(const PAL::FilePath& path, bool raw, int method, int level);
  // Level 0 stores, any other level deflates at that zlib level (-1 the default).
  void openMember(const PAL::FilePath& path, int level);
  // A member holds at most kMaxMemberSize bytes (its sizes are recorded in 32 bits, without
  // ZIP64 fields): a write that would take it past them fails with code 5, naming the limit,
  // and writes nothing.
  void write(const void* data, unsigned size);
  // Closes the open member: raw with the info's size and CRC after a raw copy, else
  // normally. Nothing when no member is open.
  void closeMember(const MemberInfo* info = nullptr);

  // Copies the reader's current entry raw: compressed data, method, level, CRC and sizes
  // unchanged, dated now.
  void copyMember(ArchiveReader& reader);

  static const uint64_t kMaxMemberSize = 4294967294ULL;
  // For tests only: a lower member limit in place of kMaxMemberSize (0 restores it).
  static void setMemberSizeLimitForTests(uint64_t limit);
  static uint64_t memberSizeLimit();

private:
  void requireOpen(int line);
  void checkReadsBack();

  std::unique_ptr<ArchiveFile> m_file;
  // The bytes written to the open member, and whether it takes them compressed already.
  uint64_t m_memberSize = 0;
  bool m_memberRaw = false;
  // What close() opens again, and the entries that it must find (-1 when entries were there
  // before this writer added any).
  PAL::FilePath m_path;
  int m_lockMode = 0;
  int64_t m_entries = 0;
};

}  // namespace zipstor
