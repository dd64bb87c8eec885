#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ntds-core/datastorageservice/structs/file_state.h"
#include "ntds-core/datastorageservice/yellop/search_options.h"
#include "ntds-core/datastorageservice/yellop/summary_container.h"
#include "zfl/binary.h"

namespace Yellop {

using ZDAL::ZFL::GENERIC::CBinary;

// One data block as read: what its header says, its data (inflated when stored compressed)
// and whether its stored checksum matched.
struct DataBlock {
  uint32_t type = 0;
  uint32_t id = 0;
  uint32_t attributes = 0;
  SearchKey keys[kKeyCount];
  CBinary payload;
  CBinary storedChecksum;
  bool checksumOk = false;
  uint32_t storedLength = 0;
  uint32_t length = 0;
};

// One open Yellop container, read-only, shared by every user of the same file through a
// process-wide registry. Its file handle is given back after 20 idle seconds and reopened by
// the next read, which first checks that the file did not change meanwhile.
//
// Threads: the registry operations hold the registry's lock. Every operation on one container
// (reads, lookups, summaries, Refresh) holds the container's own re-entrant lock for its whole
// run, so that two users of one file (two data sources, each serialised on its own) may call
// it from two threads. A container's lock is taken before the registry's, never after: the
// registry's sweeps only try a container's lock and pass a busy container by.
//
// Inflation: what one request (a block, or a summary of many blocks) may inflate follows the
// file: InflationBudget(), a fixed multiple of the file's size with a floor; a single block
// also stays under the inflate ceiling. A request past either is refused with
// CDSSException 0xC400003D ("too large to inflate").
class CYellop {
public:
  class CDirectory;
  class CSession;
  class COldSession;

  static constexpr uint64_t kUnknownPosition = 0xFFFFFFFFu;
  static constexpr uint64_t kDefaultInflateCeiling = uint64_t{256} << 20;
  // A request may inflate this many times the file's size, and never less than the floor:
  // real blocks compress a few times, so this leaves a wide margin while a file of a few
  // megabytes can no longer ask for gigabytes (deflate itself reaches about 1000:1). The floor
  // lies above the largest profile the spectrum reader accepts (16M points of 4 bytes).
  static constexpr uint64_t kInflationPerFileByte = 32;
  static constexpr uint64_t kDefaultInflationFloor = uint64_t{80} << 20;

  static CYellop* GetYellop(const std::string& path, bool mustExist);
  static void ReleaseYellop(CYellop* yellop, bool deleteWhenUnused, bool closeFile);
  static void ClearOldest();
  // The largest size a compressed block may inflate to; a larger one reads as not inflatable.
  // Read once from the engine key's DWORD "YellopMaxInflatedMiB" (MiB; default 256 MiB).
  static void SetInflateCeiling(uint64_t bytes);
  static uint64_t InflateCeiling();
  // The floor of the inflation budget (tests lower it to keep their files small).
  static void SetInflationFloor(uint64_t bytes);
  static uint64_t InflationFloor();

  ~CYellop();
  CYellop(const CYellop&) = delete;
  CYellop& operator=(const CYellop&) = delete;

  bool ReadData(uint64_t& position, void* buffer, uint32_t count);
  // Two adjacent ranges of the file into two buffers with one system call where it can.
  bool ReadData(uint64_t& position, uint8_t* first, uint32_t firstCount, uint8_t* second, uint32_t secondCount);
  bool WasChangedWithoutUs();
  bool ReadSessions();
  bool CheckChecksum();
  void Refresh();

  CSession& FindSession(uint32_t id);
  DataBlock ReadDataBlock(uint32_t id);
  DataBlock ReadDataBlockSplit(uint32_t id, uint32_t splitSize, CBinary& rest);
  // The block's header and whether its stored bytes match their checksum, without inflating
  // anything: the payload is left empty.
  DataBlock ReadDataBlockHeader(uint32_t id);
  std::vector<uint32_t> FindAll(const CSearchOptions& query);
  uint32_t FindUnique(const CSearchOptions& query, bool mustExist);
  uint32_t GetSummary(const CSearchOptions& query, CBinary& out, bool& built);

  const std::string& Path() const { return m_path; }
  int32_t ReferenceCount() const { return m_referenceCount; }
  bool IsDamaged() const { return m_damaged; }
  bool IsChecksumVerified() const { return m_checksumVerified; }
  bool IsFileOpen() const { return m_fd >= 0; }
  uint32_t NextUniqueId() const { return m_nextUniqueId; }
  size_t SessionCount() const { return m_sessions.size(); }
  // The size of the file now.
  uint64_t FileSize();
  // What one request may inflate in all: max(floor, kInflationPerFileByte x file size).
  uint64_t InflationBudget();
  // Whether the file holds `count` bytes from `position`: asks the file system only when the
  // size last seen is too small, so reads inside a known file cost no query.
  bool Holds(uint64_t position, uint64_t count);

private:
  CYellop(const std::string& path, bool mustExist);
  void Build();
  void ReadFileHeader();
  void OpenFile(bool checkChanges);
  // `count` bytes from `position` or up to the end of the file; file errors raise.
  uint32_t ReadAt(uint64_t position, uint8_t* target, uint32_t count);
  // As ReadAt, served from the read window, which is first moved to `position` when it does
  // not hold the range: small reads of nearby blocks cost one system call per window.
  uint32_t ReadThroughWindow(uint64_t position, uint8_t* target, uint32_t count);
  void CloseFile();
  void DropSessions();
  void DropSummaries();
  using Lock = std::unique_lock<std::recursive_mutex>;
  Lock Locked() const { return Lock(m_lock); }
  // The most one block may inflate: the inflate ceiling or the budget, whichever is less.
  uint64_t BlockInflateLimit();
  // CDSSException 0xC400003D: `what` too large to inflate within `limit` bytes.
  [[noreturn]] void ThrowTooLarge(const std::string& what, uint64_t limit);
  CSession& SessionOf(uint32_t id, uint64_t& position, uint32_t& length);
  DataBlock ReadDataBlockWithin(uint32_t id, uint64_t inflateLimit);
  uint32_t BuildSummary(const CSearchOptions& query);
  uint32_t CollectSummary(const CSearchOptions& query);
  void CheckBlockId(const DataBlock& block, uint32_t id, uint64_t position) const;
  std::unique_ptr<COldSession> ReadOneSession(uint64_t position);
  void AppendSession(std::unique_ptr<COldSession> session);

  // Guards everything below; re-entrant, since operations call one another.
  mutable std::recursive_mutex m_lock;
  std::string m_path;
  std::string m_filePath;
  int32_t m_referenceCount = 0;
  bool m_damaged = false;
  bool m_checksumVerified = false;
  int m_fd = -1;
  ZDAL::ZFL::GENERIC::FileState m_cachedState;
  uint64_t m_position = 0;
  uint64_t m_sizeSeen = 0;
  static constexpr uint32_t kReadWindowSize = 64u << 10;
  // The bytes of the file from m_windowStart as last read; emptied when the file is reopened
  // or refreshed.
  std::vector<uint8_t> m_window;
  uint64_t m_windowStart = 0;
  uint64_t m_checksumPosition = kUnknownPosition;
  // Also set by the registry when a user takes the container.
  std::atomic<int64_t> m_lastAccess{0};
  uint32_t m_nextUniqueId = 1;
  std::vector<std::unique_ptr<COldSession>> m_sessions;
  // The session checksums in list order, over which the container checksum is computed.
  CBinary m_sessionChecksums;
  std::unordered_map<CSearchOptions, std::unique_ptr<CSummaryContainer>, CSearchOptionsHash> m_summaries;
  // The positions of the blocks whose checksum has matched (under m_lock like the rest).
  std::unordered_set<uint64_t> m_verifiedBlocks;

  friend class CSession;
  friend class COldSession;
};

// Gives a container back as the YEP reader does: destroyed once nobody holds it.
struct YellopDeleter {
  void operator()(CYellop* yellop) const { CYellop::ReleaseYellop(yellop, true, false); }
};

}  // namespace Yellop
