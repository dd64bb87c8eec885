/*
 * Opens a container, loads its sessions and answers requests for blocks by id, by key query or as
 * a summary of many small blocks. Build reads the file header first, then walks the sessions,
 * which gather the checksums that CheckChecksum digests. A block read goes from id to session to
 * directory entry, and the id in the block itself is compared at the end. Summaries are cached by
 * query until Refresh drops them. Operations call one another while holding the lock, as a summary
 * does with searches and block reads, so the lock has to stay re-entrant.
 */
#include "ntds-core/datastorageservice/yellop/yellop.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <unordered_set>

#include "ntds-core/datastorageservice/structs/dss_exception.h"
#include "ntds-core/datastorageservice/structs/file_error.h"
#include "ntds-core/datastorageservice/structs/function_proxy.h"
#include "ntds-core/datastorageservice/structs/mfc_exception.h"
#include "ntds-core/datastorageservice/yellop/yellop_session.h"
#include "pal/file_name_match.h"
#include "zfl/md5_checksum.h"

// The container itself: built from its file header and sessions, checked against its checksum,
// and read by data block, search and summary. The registry of open containers lives in
// yellop_registry.cpp, the file handling in yellop_file.cpp.

namespace Yellop {

using namespace ZDAL::ZFL::GENERIC;

namespace {

constexpr uint32_t kSummaryRecordMagic = 0xBFA00001;


// Writes the lowest byte first whatever the machine's byte order, so 0xBFA00001 becomes 01 00 A0
// BF.
void appendU32(CBinary& out, uint32_t value)
{
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  out.Append(bytes, 4);
}

std::string checksumText(const CBinary& checksum) { return BytesText(checksum.Bytes().data(), checksum.GetSize()); }

}  // namespace

CYellop::CYellop(const std::string& path, bool) : m_path(path), m_filePath(PAL::resolvePathNoCase(path)) {}

CYellop::~CYellop()
{
  // Sessions are built with a reference to this container, so they go while its file and members
  // still exist.
  DropSessions();
  CloseFile();
  DropSummaries();
}

// Throws when the file cannot be opened or its header is wrong, but only marks the container
// damaged when sessions or the checksum fail, so what could be read stays available.
void CYellop::Build()
{
  FileState state;
  try {
    state = FileState(m_filePath);
  } catch (const CFileError& error) {
    // ENOTDIR means that a parent in the path is not a directory, which counts as a missing file
    // just like ENOENT.
    if (error.ErrorNumber() == ENOENT || error.ErrorNumber() == ENOTDIR) throw CDSSException(kErrorMissing, m_path + " should exist!");
    throw CDSSException(kErrorBuild, error.what(), m_path);
  }
  if (state.IsDirectory()) throw CDSSException(kErrorIsDirectory, m_path);
  try {
    OpenFile(false);
    const uint64_t size = FileSize();
    // The container checksum occupies the last kChecksumSize bytes, and its position is also where
    // the walk over the sessions ends. It must be known before ReadSessions runs.
    if (size >= kEmptyContainerSize) m_checksumPosition = size - kChecksumSize;
    ReadFileHeader();
    // The container checksum covers the checksums of all sessions, so it is compared only when
    // every session was read and verified.
    if (!ReadSessions()) {
      m_checksumVerified = false;
      m_damaged = true;
    } else if (!CheckChecksum()) {
      m_damaged = true;
    }
  } catch (const CMFCException& error) {
    throw CDSSException(kErrorBuild, error.m_message, m_path);
  } catch (const CFileError& error) {
    throw CDSSException(kErrorBuild, error.what(), m_path);
  } catch (const std::invalid_argument& error) {
    throw CDSSException(kErrorBuild, error.what(), m_path);
  }
}

void CYellop::ReadFileHeader()
{
  static const uint8_t kSignature[10] = {'Y', 'e', 'l', 'l', 'o', 'p', '1', '.', '1', 0};
  uint8_t bytes[kFileHeaderSize];
  uint64_t position = 0;
  // The signature takes bytes 0 to 9 including its closing zero, the next unique id bytes 10 to
  // 13, and the word at 14 must be zero.
  if (!ReadData(position, bytes, kFileHeaderSize) || std::memcmp(bytes, kSignature, sizeof kSignature) != 0 ||
      LoadU32(bytes + 14) != 0)
    throw CDSSException(kErrorFileHeader, m_path);
  m_nextUniqueId = LoadU32(bytes + 10);
}

std::unique_ptr<CYellop::COldSession> CYellop::ReadOneSession(uint64_t position)
{
  return std::make_unique<COldSession>(*this, position);
}

void CYellop::AppendSession(std::unique_ptr<COldSession> session)
{
  // The checksum is copied before the move, which leaves the session pointer empty. Adding both
  // here keeps checksums and sessions in the same order.
  m_sessionChecksums.Append(session->Checksum().Bytes().data(), session->Checksum().GetSize());
  m_sessions.push_back(std::move(session));
}

// Walks the sessions from the end of the file header to the container checksum. A false result
// means that something was wrong, not that the list is empty: sessions appended before the problem
// remain usable.
bool CYellop::ReadSessions()
{
  const Lock lock = Locked();
  uint64_t position = kFileHeaderSize;
  m_position = position;
  bool result = true;
  std::unique_ptr<COldSession> setAside;
  try {
    while (position < m_checksumPosition) {
      std::unique_ptr<COldSession> session = ReadOneSession(position);
      // A session without length gives no way to find the next one, so the walk stops here.
      if (session->Length() == 0) {
        FunctionProxy::ReportError("CYellop::ReadSessions(): Session has length 0!");
        result = false;
        break;
      }
      if (!session->IsVerified()) result = false;
      position = session->Start() + session->Length();
      if (session->IsDamaged()) {
        // One damaged session is tolerated and held back until the walk ends; a second one gives
        // up the walk.
        if (setAside) {
          FunctionProxy::ReportError("yellop in " + m_path + " contains more than one damaged sessions!");
          return false;
        }
        setAside = std::move(session);
      } else {
        AppendSession(std::move(session));
      }
      uint8_t word[4];
      uint64_t cursor = position;
      // Each session is followed by a four-byte word expected to be zero. With a start of 100 and
      // a length of 500, the word is at 600 and the next session at 604. A nonzero word spoils the
      // result but does not stop the walk.
      if (ReadData(cursor, word, 4) && LoadU32(word) != 0) {
        FunctionProxy::ReportError("CYellop::ReadSessions(): Pointer to next session @ " + std::to_string(position) +
                                   "is not 0!");
        result = false;
      }
      position += 4;
    }
  } catch (const CDSSException&) {
    m_position = position;
    return false;
  }
  // The damaged session goes last, so lookups in list order try the intact sessions before it.
  if (setAside) AppendSession(std::move(setAside));
  return result;
}

bool CYellop::CheckChecksum()
{
  const Lock lock = Locked();
  // Cleared first, so that each early return leaves the container unverified.
  m_checksumVerified = false;
  if (m_checksumPosition == kUnknownPosition) return false;
  uint8_t stored[kChecksumSize];
  uint64_t position = m_checksumPosition;
  if (!ReadData(position, stored, kChecksumSize)) return false;
  CMd5Checksum md5;
  // The digest runs over the joined session checksums, not over the file's bytes, so their order
  // matters.
  md5.Update(m_sessionChecksums);
  const CBinary computed = md5.GetDigest();
  const CBinary onDisk(stored, kChecksumSize);
  if (computed == onDisk) {
    m_checksumVerified = true;
    return true;
  }
  FunctionProxy::ReportError("CYellop::CheckChecksum(): Checksum mismatch!   Calculated: " + checksumText(computed) +
                             "   On disk:    " + checksumText(onDisk));
  return false;
}

void CYellop::DropSessions() { m_sessions.clear(); }

void CYellop::DropSummaries() { m_summaries.clear(); }

void CYellop::Refresh()
{
  const Lock lock = Locked();
  DropSessions();
  // The window and the set of verified positions describe the file's earlier bytes and must not
  // serve reads of the new ones.
  m_window.clear();
  m_verifiedBlocks.clear();
  // A file that grew while its handle was closed is read afresh: its state now is the one to
  // compare later reads with.
  if (m_fd < 0 && IsExistingFile(m_filePath)) {
    try {
      m_cachedState = FileState(m_filePath);
    } catch (const CFileError&) {
    }
  }
  const uint64_t size = FileSize();
  if (size >= kEmptyContainerSize) m_checksumPosition = size - kChecksumSize;
  ReadSessions();
  DropSummaries();
}

// Sessions are tried in list order and the first whose directory knows the id wins. An id found
// nowhere raises kErrorNotFound.
CYellop::CSession& CYellop::FindSession(uint32_t id)
{
  const Lock lock = Locked();
  for (const std::unique_ptr<COldSession>& session : m_sessions) {
    uint64_t position = 0;
    uint32_t length = 0;
    if (session->Directory().FindById(id, position, length)) return *session;
  }
  throw CDSSException(kErrorNotFound, "id " + std::to_string(id), m_path);
}

CYellop::CSession& CYellop::SessionOf(uint32_t id, uint64_t& position, uint32_t& length)
{
  CSession& session = FindSession(id);
  // FindSession has just found the id in this directory, so the second lookup serves only to fill
  // position and length. The caller holds the lock across both.
  session.Directory().FindById(id, position, length);
  return session;
}

DataBlock CYellop::ReadDataBlock(uint32_t id) { return ReadDataBlockWithin(id, CSession::kBlockLimit); }

DataBlock CYellop::ReadDataBlockWithin(uint32_t id, uint64_t inflateLimit)
{
  const Lock lock = Locked();
  uint64_t position = 0;
  uint32_t length = 0;
  CSession& session = SessionOf(id, position, length);
  // Kept apart from the variable handed to the read, so that a mismatch message names where the
  // block starts.
  const uint64_t start = position;
  DataBlock block = session.ReadDataBlockDirect(position, length, inflateLimit);
  CheckBlockId(block, id, start);
  return block;
}

DataBlock CYellop::ReadDataBlockSplit(uint32_t id, uint32_t splitSize, CBinary& rest)
{
  const Lock lock = Locked();
  uint64_t position = 0;
  uint32_t length = 0;
  CSession& session = SessionOf(id, position, length);
  const uint64_t start = position;
  DataBlock block = session.ReadDataBlockSplit(position, splitSize, rest, length);
  CheckBlockId(block, id, start);
  return block;
}

DataBlock CYellop::ReadDataBlockHeader(uint32_t id)
{
  const Lock lock = Locked();
  uint64_t position = 0;
  uint32_t length = 0;
  CSession& session = SessionOf(id, position, length);
  const uint64_t start = position;
  DataBlock block = session.ReadDataBlockHeader(position, length);
  CheckBlockId(block, id, start);
  return block;
}

uint64_t CYellop::InflationBudget()
{
  // With the default floor of 80 MiB, a 1 MiB file gets 80 MiB and a 10 MiB file gets 320 MiB; the
  // two terms meet at 2.5 MiB.
  return std::max(InflationFloor(), kInflationPerFileByte * FileSize());
}

uint64_t CYellop::BlockInflateLimit() { return std::min(InflateCeiling(), InflationBudget()); }

void CYellop::ThrowTooLarge(const std::string& what, uint64_t limit)
{
  throw CDSSException(kErrorPayload,
                      what + " too large to inflate: more than " + std::to_string(limit) +
                          " bytes for a file of " + std::to_string(FileSize()) + " bytes",
                      m_path);
}

// A directory entry names its block by id: a block whose own header carries another id is
// not the one asked for (a damaged directory, or entries aimed at one block).
void CYellop::CheckBlockId(const DataBlock& block, uint32_t id, uint64_t position) const
{
  if (block.id == id) return;
  throw CDSSException(kErrorBlockHeader, "id mismatch: entry " + std::to_string(id) + ", block at " +
                                             std::to_string(position) + " has " + std::to_string(block.id),
                      m_path);
}

// Ids come in session order and then directory order. An id listed more than once is returned more
// than once, so callers that need distinct blocks must filter.
std::vector<uint32_t> CYellop::FindAll(const CSearchOptions& query)
{
  const Lock lock = Locked();
  std::vector<uint32_t> ids;
  for (const std::unique_ptr<COldSession>& session : m_sessions) {
    const CDirectory& directory = session->Directory();
    uint64_t position = 0;
    uint32_t id = 0;
    for (uint32_t cursor = directory.FindFirst(query, position, id); cursor != 0;
         cursor = directory.FindNext(query, cursor, position, id))
      ids.push_back(id);
  }
  return ids;
}

// Returns 0 for no match unless mustExist is set, which makes 0 unusable as a block id here.
// Ambiguity is detected only on the scanning path; an exact query takes the first session's hit.
uint32_t CYellop::FindUnique(const CSearchOptions& query, bool mustExist)
{
  const Lock lock = Locked();
  if (!query.useKeys || query.HasWildcard()) {
    const std::vector<uint32_t> ids = FindAll(query);
    if (ids.size() == 1) return ids.front();
    if (ids.size() > 1) throw CDSSException(kErrorNotUnique, m_path);
  } else {
    for (const std::unique_ptr<COldSession>& session : m_sessions) {
      const uint32_t id = session->Directory().FindExact(query);
      if (id != 0) return id;
    }
  }
  if (mustExist) throw CDSSException(kErrorNotFound, m_path);
  return 0;
}

// Appends a magic word, the record count and the records to out. The flag built becomes true only
// when this call collected at least one block itself, not when the summary came from the cache or
// a stored collection.
uint32_t CYellop::GetSummary(const CSearchOptions& query, CBinary& out, bool& built)
{
  const Lock lock = Locked();
  built = false;
  // Building comes before the first append, so a failure leaves out as it was.
  if (m_summaries.find(query) == m_summaries.end()) built = BuildSummary(query) > 0;
  appendU32(out, kSummaryRecordMagic);
  const auto found = m_summaries.find(query);
  if (found == m_summaries.end()) {
    appendU32(out, 0);
    return 0;
  }
  appendU32(out, found->second->count);
  out.Append(found->second->buffer.Bytes().data(), found->second->buffer.GetSize());
  return found->second->count;
}

uint32_t CYellop::BuildSummary(const CSearchOptions& query)
{
  CSearchOptions collection;
  collection.useType = collection.useKeys = true;
  if (query.type == kTypeLineSpecQuick || query.type == kTypeScanSpecQuick) {
    // Each collection type lies two above its single type: in the name table 0x20 pairs with 0x22
    // and 0x21 with 0x23. Only the first key is carried over; the others stay absent and match
    // only absent keys.
    collection.type = query.type + 2;
    collection.keys[0] = query.keys[0];
  } else if (query.type == kTypeSummary) {
    collection = CSearchOptions::Of(kTypeSummaryCollection, query.keys);
  } else {
    throw CDSSException(kErrorBadQueryType, BlockTypeName(query.type), m_path);
  }
  const uint32_t id = FindUnique(collection, false);
  // Without a ready-made collection block, the summary is put together from the single blocks.
  if (id == 0) return CollectSummary(query);
  auto summary = std::make_unique<CSummaryContainer>();
  CBinary rest;
  // The first four bytes of the collection are its record count; the rest is already in the layout
  // of the summary buffer and is taken over unchanged.
  const DataBlock head = ReadDataBlockSplit(id, 4, rest);
  if (!head.checksumOk) throw CDSSException(kErrorPayload, "checksum mismatch", m_path);
  summary->count = LoadU32(head.payload.Bytes().data());
  summary->buffer = rest;
  m_summaries[query] = std::move(summary);
  // Zero says that nothing was collected here, although the cached summary may well hold records.
  return 0;
}

uint32_t CYellop::CollectSummary(const CSearchOptions& query)
{
  CSearchOptions search = query;
  search.useType = search.useKeys = true;
  search.includeHidden = false;
  // The third key is opened to any present value, while the result is still cached under the
  // caller's original query.
  if (query.type == kTypeSummary) search.keys[2] = SearchKey::Wildcard();
  const std::vector<uint32_t> ids = FindAll(search);
  auto summary = std::make_unique<CSummaryContainer>();
  // Each block goes in once, however often the directories list its id, and the blocks
  // together store no more bytes than the file holds: distinct blocks never do. What they
  // hold once inflated stays within the budget of one request, and each block is inflated
  // only as far as the budget still allows, then appended and dropped.
  std::unordered_set<uint32_t> taken;
  uint64_t storedBytes = 0;
  const uint64_t fileSize = FileSize();
  const uint64_t budget = InflationBudget();
  uint64_t inflated = 0;
  const std::string what = "summary of " + BlockTypeName(query.type);
  for (const uint32_t id : ids) {
    if (!taken.insert(id).second) continue;
    // Cannot wrap, because the check after each block keeps inflated at or below budget. With a
    // budget of 80 MiB and 50 MiB used, the next block may inflate to at most 30 MiB.
    const uint64_t left = budget - inflated;
    if (left == 0) ThrowTooLarge(what, budget);
    const DataBlock block = ReadDataBlockWithin(id, std::min(InflateCeiling(), left));
    // A block that fails its checksum is never handed on as summary data.
    if (!block.checksumOk) throw CDSSException(kErrorPayload, "checksum mismatch", m_path);
    storedBytes += block.storedLength;
    if (storedBytes > fileSize) throw CDSSException(kErrorPayload, "summary blocks overlap", m_path);
    inflated += block.payload.GetSize();
    if (inflated > budget) ThrowTooLarge(what, budget);
    // Each record is its length followed by its bytes, so a payload of 3 bytes adds 7 to the
    // buffer.
    appendU32(summary->buffer, static_cast<uint32_t>(block.payload.GetSize()));
    summary->buffer.Append(block.payload.Bytes().data(), block.payload.GetSize());
    ++summary->count;
  }
  // Read before the move empties the pointer. A summary with no blocks is cached too, so the same
  // query does not search again until a refresh.
  const uint32_t count = summary->count;
  m_summaries[query] = std::move(summary);
  return count;
}

}  // namespace Yellop
