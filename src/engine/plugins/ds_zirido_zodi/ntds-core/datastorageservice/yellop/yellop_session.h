#pragma once

#include <cstdint>

#include "ntds-core/datastorageservice/yellop/yellop.h"
#include "ntds-core/datastorageservice/yellop/yellop_directory.h"

namespace Yellop {

// One session of a container: where it is, its header words, its directory and checksum.
class CYellop::CSession {
public:
  CSession(CYellop& owner, uint64_t start);
  virtual ~CSession() = default;

  // The most a read may inflate when its caller names no limit: the container's limit for
  // one block.
  static constexpr uint64_t kBlockLimit = 0;

  // Reads the block at `position` and moves `position` past it and its padding. A
  // `knownLength` (data and padding, as the directory has it) lets one read fetch it all. A
  // compressed block that inflates past `inflateLimit` bytes is refused (0xC400003D).
  DataBlock ReadDataBlockDirect(uint64_t& position, uint32_t knownLength = 0, uint64_t inflateLimit = kBlockLimit);
  // As above, with the first `splitSize` bytes of the data in the result and the rest in `rest`.
  DataBlock ReadDataBlockSplit(uint64_t& position, uint32_t splitSize, CBinary& rest, uint32_t knownLength = 0);
  // As ReadDataBlockDirect without the data: header, stored checksum and whether it matched.
  DataBlock ReadDataBlockHeader(uint64_t& position, uint32_t knownLength = 0);
  bool RebuildDirectory(uint64_t& endPosition);

  CDirectory& Directory() { return m_directory; }
  const CBinary& Checksum() const { return m_checksum; }
  uint64_t Start() const { return m_start; }
  uint32_t Length() const { return m_length; }

protected:
  // `inflateLimit` kBlockLimit: the container's limit for one block; `keepData` false: the
  // data is checked against the checksum and dropped, never inflated.
  DataBlock ReadBlock(uint64_t& position, bool split, uint32_t knownLength, uint64_t inflateLimit, bool keepData);
  // Header, data, checksum and padding of a block of `knownLength` in one read; false when
  // the length is unknown, the file does not hold that much, or the read came short.
  bool ReadWholeBlock(uint64_t position, uint32_t knownLength, uint8_t* headerBytes, std::vector<uint8_t>& stored);

  CYellop& m_owner;
  uint64_t m_start;
  uint64_t m_checksumPosition = 0;
  uint32_t m_attributes = 0;
  uint32_t m_reserved[3] = {};
  uint32_t m_length = 0;
  CDirectory m_directory;
  CBinary m_checksum;
};

// A session as read from a file: it knows whether its directory had to be rebuilt and whether
// its stored checksum sat where its length says.
class CYellop::COldSession : public CSession {
public:
  // Reads the session header at `start`, its directory, and its checksum.
  COldSession(CYellop& owner, uint64_t start);

  CBinary ComputeChecksum();
  bool IsDamaged() const { return m_damaged; }
  bool IsVerified() const { return m_verified; }

private:
  void ReadHeader();
  void ReadFinished(uint32_t directoryOffset);
  void Rebuild(bool badDirectory);

  bool m_damaged = false;
  bool m_verified = false;
};

// Reads a block's header and stored checksum without its payload.
bool DataBlock_LoadHeaderAndChecksum(CYellop& yellop, uint64_t position, BlockHeader& header, CBinary& checksum);

}  // namespace Yellop
