/*
 * Reads a session's blocks, checks them against their MD5 sums and gets hold of the session's
 * directory. ReadBlock does the work behind the three ReadDataBlock methods: it takes in header,
 * payload and checksum, inflates the payload if needed and moves the position to the next block. A
 * COldSession loads its directory while it is built, and walks the blocks to rebuild the list when
 * the directory offset is 0 or the directory is bad. A block whose sum does not match is reported
 * and returned with checksumOk false, so callers have to look at that flag.
 */
#include "ntds-core/datastorageservice/yellop/yellop_session.h"

#include <algorithm>
#include <cstdio>

#include "ntds-core/datastorageservice/yellop/yellop_clock.h"

#include "ntds-core/datastorageservice/structs/dss_exception.h"
#include "ntds-core/datastorageservice/structs/function_proxy.h"
#include "zfl/md5_checksum.h"

namespace Yellop {

using namespace ZDAL::ZFL::GENERIC;

namespace {

std::string checksumText(const CBinary& checksum, size_t count, const char* format)
{
  if (checksum.GetSize() == 0) return std::string();
  // ReadBlock asks for 4 bytes on a split read and for all 16 otherwise.
  return BytesText(checksum.Bytes().data(), std::min<size_t>(count, checksum.GetSize()), format);
}

}  // namespace

CYellop::CSession::CSession(CYellop& owner, uint64_t start) : m_owner(owner), m_start(start) {}

// The position moves past the block and its padding. A known length of 0 stands for unknown and
// makes ReadBlock fetch the header on its own first.
DataBlock CYellop::CSession::ReadDataBlockDirect(uint64_t& position, uint32_t knownLength, uint64_t inflateLimit)
{
  return ReadBlock(position, false, knownLength, inflateLimit, true);
}

DataBlock CYellop::CSession::ReadDataBlockHeader(uint64_t& position, uint32_t knownLength)
{
  // The payload is still read, because the checksum covers it, but it is dropped before any
  // inflating.
  return ReadBlock(position, false, knownLength, kBlockLimit, false);
}

DataBlock CYellop::CSession::ReadDataBlockSplit(uint64_t& position, uint32_t splitSize, CBinary& rest, uint32_t knownLength)
{
  DataBlock block = ReadBlock(position, true, knownLength, kBlockLimit, true);
  // The split applies to the payload after inflating: 10 bytes split at 4 give 4 in the block and
  // 6 in rest.
  if (block.payload.GetSize() < splitSize) throw CDSSException(kErrorSplitTooShort, "CSession:ReadDataBlockDirect");
  const std::vector<uint8_t>& bytes = block.payload.Bytes();
  // The rest has to be taken first, since bytes refers to the payload that is cut down next.
  rest = CBinary(bytes.data() + splitSize, bytes.size() - splitSize);
  block.payload = CBinary(bytes.data(), splitSize);
  return block;
}

bool CYellop::CSession::ReadWholeBlock(uint64_t position, uint32_t knownLength, uint8_t* headerBytes, std::vector<uint8_t>& stored)
{
  // Larger blocks gain nothing from saving a read, and a damaged directory must not size a
  // large allocation.
  constexpr uint32_t kLargestWholeRead = 4u << 20;
  // A known length of 1000 makes 48 + 1000 + 16 = 1064 bytes, which must all lie within the file.
  // On false the caller starts over with the header alone.
  const uint64_t size = uint64_t{kBlockHeaderSize} + knownLength + kChecksumSize;
  if (knownLength == 0 || knownLength > kLargestWholeRead || !m_owner.Holds(position, size)) return false;
  stored.resize(size_t{knownLength} + kChecksumSize);
  // Reading through a copy leaves the caller's position alone, so it can start again from there.
  uint64_t cursor = position;
  return m_owner.ReadData(cursor, headerBytes, kBlockHeaderSize, stored.data(), static_cast<uint32_t>(stored.size()));
}

DataBlock CYellop::CSession::ReadBlock(uint64_t& position, bool split, uint32_t knownLength, uint64_t inflateLimit,
                                       bool keepData)
{
  // Held for the whole block, as the reads and m_verifiedBlocks are shared with other users of the
  // container.
  const Lock lock = m_owner.Locked();
  const uint64_t start = position;
  uint8_t headerBytes[kBlockHeaderSize];
  // With the length the directory gives, header, data, checksum and padding come in one read;
  // the header read decides what the block holds, and a block longer than said reads on.
  std::vector<uint8_t> stored;
  const bool whole = ReadWholeBlock(position, knownLength, headerBytes, stored);
  uint64_t cursor = position;
  if (!whole && !m_owner.ReadData(cursor, headerBytes, kBlockHeaderSize))
    throw CDSSException(kErrorBlockHeader, "read error", m_owner.m_path);
  const BlockHeader header = BlockHeader::Parse(headerBytes);
  if (!header.HasBlockMagic()) throw CDSSException(kErrorBlockHeader, "magic mismatch", m_owner.m_path);

  DataBlock block;
  block.type = header.type;
  block.id = header.id;
  block.attributes = header.attributes;
  // Bit k of presence tells whether key k counts: a presence of 5, binary 101, gives keys 0 and 2
  // and leaves 1, 3 and 4 absent.
  for (uint32_t k = 0; k < kKeyCount; ++k)
    block.keys[k] = (header.presence >> k & 1u) != 0 ? SearchKey::Of(header.keys[k]) : SearchKey::Absent();

  // Set afresh because ReadWholeBlock does not move the cursor while the plain header read does.
  cursor = position + kBlockHeaderSize;
  // With a known length of 1000, a stored length of 990 is already in memory and its checksum
  // starts at offset 990. A stored length of 1200 is not, so payload and checksum are read anew.
  if (whole && header.payloadLength <= knownLength) {
    cursor += uint64_t{header.payloadLength} + kChecksumSize;
  } else {
    // The stored length sizes an allocation: it must fit in what the file still holds.
    if (!m_owner.Holds(cursor, header.payloadLength)) throw CDSSException(kErrorPayload, "read error", m_owner.m_path);
    // The payload and the checksum behind it in one read.
    stored.assign(size_t{header.payloadLength} + kChecksumSize, 0);
    if (!m_owner.ReadData(cursor, stored.data(), static_cast<uint32_t>(stored.size())))
      throw CDSSException(kErrorPayload, "read error", m_owner.m_path);
  }
  // The checksum must be copied out before the resize, which cuts off everything behind the
  // payload.
  block.storedChecksum = CBinary(stored.data() + header.payloadLength, kChecksumSize);
  stored.resize(header.payloadLength);

  // A block whose checksum matched once is not summed again: the bytes of a container never
  // change while it is open, and a file changed while closed is refused before any read.
  const bool known = m_owner.m_verifiedBlocks.count(start) != 0;
  CBinary computed;
  // The sum runs over the header and the payload as stored, still compressed, and leaves out the
  // padding.
  if (!known) {
    CMd5Checksum md5;
    md5.Update(headerBytes, kBlockHeaderSize);
    md5.Update(stored.data(), stored.size());
    computed = md5.GetDigest();
  }
  block.checksumOk = known || computed == block.storedChecksum;
  // Only blocks that match are remembered, so a damaged one is summed and reported again on each
  // read.
  if (block.checksumOk && !known) m_owner.m_verifiedBlocks.insert(start);
  // The data itself moves into the block; a compressed one is inflated, or kept as stored
  // when it does not inflate. Stored bytes whose checksum matched need no second check of
  // the inflated ones.
  if (!keepData) {
    // Assigning a new vector gives the memory back at once, and the block's payload stays empty.
    stored = std::vector<uint8_t>();
  } else if (header.magic == kCompressedBlockMagic) {
    CBinary storedPayload;
    storedPayload.Assign(std::move(stored));
    // kBlockLimit stands for the container's own limit; any other value is used as given.
    const uint64_t limit = inflateLimit == kBlockLimit ? m_owner.BlockInflateLimit() : inflateLimit;
    const CBinary::InflateResult inflated = storedPayload.Inflate(block.payload, limit, !block.checksumOk);
    // A block that would inflate past its limit is refused as such, never handed on as its
    // stored bytes to be misread as data.
    if (inflated == CBinary::InflateResult::kTooLarge)
      m_owner.ThrowTooLarge("block at " + std::to_string(start), limit);
    if (inflated == CBinary::InflateResult::kNotInflatable) block.payload = std::move(storedPayload);
  } else {
    block.payload.Assign(std::move(stored));
  }

  if (!block.checksumOk) {
    const char* format = split ? " %08x" : " %02x";
    const size_t shown = split ? 4 : kChecksumSize;
    FunctionProxy::ReportError(std::string(split ? "CYellop::CSession::ReadDataBlockDirect(2)" : "CYellop::CSession::ReadDataBlockDirect()") +
                               ": Checksum mismatch for block starting at " + std::to_string(start) + " having type " +
                               BlockTypeName(header.type));
    FunctionProxy::ReportError("Read Checksum:    " + checksumText(block.storedChecksum, shown, format));
    FunctionProxy::ReportError("Calc'ed Checksum: " + checksumText(computed, shown, format));
  }
  block.storedLength = header.payloadLength;
  block.length = header.payloadLength + header.paddingLength;
  // For a block at 100 with 1000 bytes of payload and 8 of padding, the checksum ends at 1164 and
  // the next block starts at 1172. Setting the position last means that a throw before this leaves
  // the caller's position where it was.
  position = cursor + header.paddingLength;
  return block;
}

// Lists the session's blocks from their own headers; m_length must be set. It returns true only
// when a block ends exactly at the session's end: a session at 18 of length 1000 is walked from 46
// to 1018. On false the entries found so far stay in the directory, and a block that cannot be
// read throws.
bool CYellop::CSession::RebuildDirectory(uint64_t& endPosition)
{
  m_directory.Clear();
  uint64_t position = m_start + kSessionHeaderSize;
  const uint64_t end = m_start + m_length;
  while (true) {
    const uint64_t blockStart = position;
    // The walk needs each block's header and checksum, never its data.
    const DataBlock block = ReadDataBlockHeader(position);
    endPosition = position;
    // Checked before the entry is added, so neither a damaged block nor one of these two types
    // gets into the list.
    if (!block.checksumOk || block.type == kTypeNone || block.type == kTypeContents) return false;
    DirEntry entry;
    entry.type = block.type;
    entry.position = static_cast<uint32_t>(blockStart);
    entry.id = block.id;
    entry.attributes = block.attributes;
    for (uint32_t k = 0; k < kKeyCount; ++k) entry.SetKey(k, block.keys[k]);
    entry.length = block.length;
    // If ReadFrom got as far as reading the directory block, a block with its id only updates the
    // recorded position.
    m_directory.Add_T(entry);
    if (position == end) return true;
    if (position > end) return false;
  }
}

// Building the object already loads or rebuilds the directory. An unreadable header or a wrong
// magic throws, while a rebuild that returns false leaves a usable object and marks the container
// as damaged.
CYellop::COldSession::COldSession(CYellop& owner, uint64_t start) : CSession(owner, start)
{
  ReadHeader();
  m_owner.m_lastAccess = YellopClock::Now();
}

void CYellop::COldSession::ReadHeader()
{
  uint8_t bytes[kSessionHeaderSize];
  uint64_t cursor = m_start;
  if (!m_owner.ReadData(cursor, bytes, kSessionHeaderSize)) throw CDSSException(kErrorSession, "read error", m_owner.m_path);
  const uint32_t magic = LoadU32(bytes);
  if (magic != kSessionMagic) {
    char found[16];
    std::snprintf(found, sizeof found, "0x%08lx", static_cast<unsigned long>(magic));
    FunctionProxy::ReportError("Session: Magic mismatch @ " + std::to_string(m_start) + " is: " + found +
                               " but should be: 0xee000bfa");
    throw CDSSException(kErrorSession, "magic mismatch", m_owner.m_path);
  }
  // Seven little-endian words fill the 28 bytes: magic at 0, length at 4, directory offset at 8,
  // attributes at 12 and the reserved words at 16, 20 and 24.
  m_length = LoadU32(bytes + 4);
  const uint32_t directoryOffset = LoadU32(bytes + 8);
  m_attributes = LoadU32(bytes + 12);
  for (uint32_t i = 0; i < 3; ++i) m_reserved[i] = LoadU32(bytes + 16 + 4 * i);
  if (directoryOffset == 0) {
    Rebuild(false);
    return;
  }
  // The offset counts from the session's start, not from the start of the file.
  if (!m_directory.ReadFrom(*this, m_start + directoryOffset)) {
    Rebuild(true);
    return;
  }
  ReadFinished(directoryOffset);
}

void CYellop::COldSession::ReadFinished(uint32_t)
{
  // The session checksum lies directly behind the directory block. If its 16 bytes cannot be read
  // in full, m_checksum and m_verified stay as they were.
  m_checksumPosition = m_directory.DirectoryEnd();
  uint8_t bytes[kChecksumSize];
  uint64_t cursor = m_checksumPosition;
  if (!m_owner.ReadData(cursor, bytes, kChecksumSize)) return;
  m_checksum = CBinary(bytes, kChecksumSize);
  // The read has moved the cursor past the checksum, so it should now stand at the session's end:
  // 518 for a session at 18 of length 500.
  if (m_start + m_length == cursor) {
    m_verified = true;
    return;
  }
  FunctionProxy::ReportError("CYellop::COldSession::COldSession(): Len wrong! Should be " + std::to_string(m_length) +
                             " but is: " + std::to_string(cursor - m_start) + "!");
  // When the lengths disagree, the checksum is worked out from the listed blocks, and its position
  // goes to 0 because it no longer comes from the file.
  m_checksum = ComputeChecksum();
  m_checksumPosition = 0;
}

void CYellop::COldSession::Rebuild(bool badDirectory)
{
  const std::string where = "Session @" + std::to_string(m_start) + " in file " + m_owner.m_path;
  if (badDirectory)
    FunctionProxy::ReportError(where + " has bad directory data! I'm trying to rebuild the list of contents.");
  else
    FunctionProxy::ReportError(where + " has directory_offset==0!");
  // A length of 0 is taken to mean that the session runs to the end of the file: 5000 bytes with a
  // start at 18 give 4982. RebuildDirectory needs this end to know when to stop.
  if (m_length == 0) {
    const uint64_t size = m_owner.FileSize();
    m_length = size > m_start ? static_cast<uint32_t>(size - m_start) : 0;
  }
  uint64_t end = 0;
  const bool rebuilt = RebuildDirectory(end);
  if (rebuilt) {
    m_checksum = ComputeChecksum();
    // Both flags hold at once: the list is complete and summed, yet it had to be rebuilt. Only a
    // failed rebuild marks the container itself.
    m_damaged = m_verified = true;
  } else {
    FunctionProxy::ReportError("This thing is corrupted!  Have you killed the DataManager?!? Session length is " +
                               std::to_string(m_length) + ".");
    m_owner.m_damaged = true;
  }
  FunctionProxy::ReportError("the yellop in " + m_owner.m_path + " is marked read-only. Saving or changing data is not allowed!");
  if (!rebuilt) FunctionProxy::ReportError("the yellop in " + m_owner.m_path + " is corrupted!");
}

// Sums the stored checksums of the blocks, not their data, so the order of the entries matters.
// One unreadable block makes the result empty, whereas a directory without entries still gives the
// MD5 of no input.
CBinary CYellop::COldSession::ComputeChecksum()
{
  CMd5Checksum md5;
  for (const DirEntry& entry : m_directory.Entries()) {
    BlockHeader header;
    CBinary checksum;
    if (!DataBlock_LoadHeaderAndChecksum(m_owner, entry.position, header, checksum)) return CBinary();
    md5.Update(checksum);
  }
  return md5.GetDigest();
}

// Fetches a block's header and checksum without its payload. On false the reason has been reported
// and checksum is unchanged, though header may already be filled.
bool DataBlock_LoadHeaderAndChecksum(CYellop& yellop, uint64_t position, BlockHeader& header, CBinary& checksum)
{
  uint8_t bytes[kBlockHeaderSize];
  uint64_t cursor = position;
  if (!yellop.ReadData(cursor, bytes, kBlockHeaderSize)) {
    FunctionProxy::ReportError("DataBlock_LoadHeaderAndChecksum: read error header @" + std::to_string(position));
    return false;
  }
  header = BlockHeader::Parse(bytes);
  if (!header.HasBlockMagic()) {
    FunctionProxy::ReportError("DataBlock_LoadHeaderAndChecksum: magic mismatch @" + std::to_string(position));
    return false;
  }
  uint8_t sum[kChecksumSize];
  // Skips the payload: for a block at 100 with 1000 bytes stored, the checksum is at 1148.
  cursor = position + kBlockHeaderSize + header.payloadLength;
  if (!yellop.ReadData(cursor, sum, kChecksumSize)) {
    FunctionProxy::ReportError("DataBlock_LoadHeaderAndChecksum: read error checksum id: " + std::to_string(header.id) +
                               " @" + std::to_string(position));
    return false;
  }
  checksum = CBinary(sum, kChecksumSize);
  return true;
}

}  // namespace Yellop
