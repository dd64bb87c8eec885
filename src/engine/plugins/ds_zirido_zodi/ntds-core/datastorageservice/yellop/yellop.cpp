#include "ntds-core/datastorageservice/yellop/yellop.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <unordered_set>

#include "ntds-core/datastorageservice/structs/dss_exception.h"
#include "ntds-core/datastorageservice/structs/file_error.h"
#include "ntds-core/datastorageservice/structs/function_proxy.h"
#include "ntds-core/datastorageservice/structs/mfc_exception.h"
#include "ntds-core/datastorageservice/yellop/yellop_clock.h"
#include "ntds-core/datastorageservice/yellop/yellop_session.h"
#include "pal/file_name_match.h"
#include "platform/registry/key.h"
#include "zfl/md5_checksum.h"
#include "zfl/no_case_text.h"

namespace Yellop {

using namespace ZDAL::ZFL::GENERIC;

namespace {

constexpr uint32_t kSummaryRecordMagic = 0xBFA00001;
constexpr int64_t kIdleCloseSeconds = 20;
constexpr int64_t kUnusedDestroySeconds = 300;
constexpr int kMaxOpenFiles = 4000;

struct Registry {
  std::recursive_mutex lock;
  std::vector<CYellop*> places;
  int openFiles = 0;
};

Registry& registry()
{
  static Registry instance;
  return instance;
}

// The DWORD "YellopMaxInflatedMiB" of the engine key, when set and not 0; else the default.
uint64_t configuredInflateCeiling()
{
  registry::Key key;
  DWORD mib = 0;
  if (registry::Key::open(registry::Hive::LocalMachine, L"SOFTWARE\\Halvorn\\RAXO", key) == ERROR_SUCCESS &&
      key.queryDword(L"YellopMaxInflatedMiB", mib) == ERROR_SUCCESS && mib != 0)
    return uint64_t{mib} << 20;
  return CYellop::kDefaultInflateCeiling;
}

std::atomic<uint64_t>& inflateCeiling()
{
  static std::atomic<uint64_t> ceiling{configuredInflateCeiling()};
  return ceiling;
}

void appendU32(CBinary& out, uint32_t value)
{
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  out.Append(bytes, 4);
}

std::string checksumText(const CBinary& checksum) { return BytesText(checksum.Bytes().data(), checksum.GetSize()); }

// Destroys a container whose destruction must not stop the caller.
void destroyQuietly(CYellop* yellop) noexcept
{
  try {
    delete yellop;
  } catch (...) {
  }
}

}  // namespace

void CYellop::SetInflateCeiling(uint64_t bytes) { inflateCeiling().store(bytes); }

uint64_t CYellop::InflateCeiling() { return inflateCeiling().load(); }

CYellop* CYellop::GetYellop(const std::string& path, bool mustExist)
{
  Registry& reg = registry();
  const std::lock_guard<std::recursive_mutex> guard(reg.lock);
  const std::string resolved = PAL::resolvePathNoCase(path);
  CYellop* taken = nullptr;
  size_t emptyPlace = reg.places.size();
  for (size_t i = 0; i < reg.places.size() && taken == nullptr; ++i) {
    CYellop* candidate = reg.places[i];
    if (candidate == nullptr) {
      emptyPlace = i;
      continue;
    }
    if (!ZDAL::ZFL::GENERIC::EqualNoCase(candidate->m_filePath, resolved)) continue;
    if (candidate->m_referenceCount > 0 || !candidate->WasChangedWithoutUs()) {
      taken = candidate;
      break;
    }
    destroyQuietly(candidate);
    reg.places[i] = nullptr;
    emptyPlace = i;
  }
  if (taken == nullptr) {
    std::unique_ptr<CYellop> built(new CYellop(path, mustExist));
    built->Build();
    taken = built.release();
    if (emptyPlace < reg.places.size()) reg.places[emptyPlace] = taken;
    else reg.places.push_back(taken);
  }
  ++taken->m_referenceCount;
  taken->m_lastAccess = YellopClock::Now();
  ClearOldest();
  return taken;
}

void CYellop::ReleaseYellop(CYellop* yellop, bool deleteWhenUnused, bool closeFile)
{
  if (yellop == nullptr) return;
  Registry& reg = registry();
  const std::lock_guard<std::recursive_mutex> guard(reg.lock);
  if (yellop->m_referenceCount == 0) {
    FunctionProxy::ReportError("CYellop::ReleaseYellop(" + yellop->m_path + "): Reference Count is 0!");
    yellop->m_referenceCount = 1;
  }
  --yellop->m_referenceCount;
  if (yellop->m_referenceCount == 0 && deleteWhenUnused) {
    bool listed = false;
    for (CYellop*& place : reg.places) {
      if (place != yellop) continue;
      place = nullptr;
      listed = true;
    }
    if (!listed) FunctionProxy::ReportError("CYellop::ReleaseYellop(): Yellop not in my list!");
    destroyQuietly(yellop);
  } else if (closeFile) {
    yellop->CloseFile();
  }
  ClearOldest();
}

void CYellop::ClearOldest()
{
  Registry& reg = registry();
  const std::lock_guard<std::recursive_mutex> guard(reg.lock);
  const int64_t now = YellopClock::Now();
  for (CYellop*& place : reg.places) {
    if (place == nullptr) continue;
    if (place->IsFileOpen() && now - place->m_lastAccess > kIdleCloseSeconds) {
      try {
        place->CloseFile();
      } catch (...) {
        FunctionProxy::ReportError("CYellop::ClearOldest: Exception 2 " + place->m_path);
        continue;
      }
    }
    if (place->m_referenceCount != 0 || now - place->m_lastAccess <= kUnusedDestroySeconds) continue;
    destroyQuietly(place);
    place = nullptr;
  }
}

CYellop::CYellop(const std::string& path, bool) : m_path(path), m_filePath(PAL::resolvePathNoCase(path)) {}

CYellop::~CYellop()
{
  DropSessions();
  CloseFile();
  DropSummaries();
}

void CYellop::Build()
{
  FileState state;
  try {
    state = FileState(m_filePath);
  } catch (const CFileError& error) {
    if (error.ErrorNumber() == ENOENT || error.ErrorNumber() == ENOTDIR) throw CDSSException(kErrorMissing, m_path + " should exist!");
    throw CDSSException(kErrorBuild, error.what(), m_path);
  }
  if (state.IsDirectory()) throw CDSSException(kErrorIsDirectory, m_path);
  try {
    OpenFile(false);
    const uint64_t size = FileSize();
    if (size >= kEmptyContainerSize) m_checksumPosition = size - kChecksumSize;
    ReadFileHeader();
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
  if (!ReadData(position, bytes, kFileHeaderSize) || std::memcmp(bytes, kSignature, sizeof kSignature) != 0 ||
      LoadU32(bytes + 14) != 0)
    throw CDSSException(kErrorFileHeader, m_path);
  m_nextUniqueId = LoadU32(bytes + 10);
}

uint64_t CYellop::FileSize()
{
  struct stat info {};
  if (m_fd >= 0 ? ::fstat(m_fd, &info) != 0 : ::stat(m_filePath.c_str(), &info) != 0) return 0;
  return static_cast<uint64_t>(info.st_size);
}

bool CYellop::Holds(uint64_t position, uint64_t count)
{
  if (position <= m_sizeSeen && count <= m_sizeSeen - position) return true;
  m_sizeSeen = FileSize();
  return position <= m_sizeSeen && count <= m_sizeSeen - position;
}

void CYellop::OpenFile(bool checkChanges)
{
  if (m_fd >= 0) return;
  if (checkChanges && WasChangedWithoutUs()) throw CDSSException(kErrorFileChanged, m_path);
  Registry& reg = registry();
  const std::lock_guard<std::recursive_mutex> guard(reg.lock);
  if (reg.openFiles > kMaxOpenFiles) {
    const int before = reg.openFiles;
    ClearOldest();
    CYellop* oldest = nullptr;
    for (CYellop* place : reg.places)
      if (place != nullptr && place != this && place->IsFileOpen() && (oldest == nullptr || place->m_lastAccess < oldest->m_lastAccess))
        oldest = place;
    if (reg.openFiles >= before && oldest != nullptr) oldest->CloseFile();
  }
  const int fd = ::open(m_filePath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const CFileError error(m_filePath, errno);
    throw CMFCException(&error);
  }
  m_fd = fd;
  m_window.clear();  // what was read before the file was given back may have changed since
  m_lastAccess = YellopClock::Now();
  ++reg.openFiles;
}

void CYellop::CloseFile()
{
  if (m_fd < 0) return;
  ::close(m_fd);
  m_fd = -1;
  {
    Registry& reg = registry();
    const std::lock_guard<std::recursive_mutex> guard(reg.lock);
    --reg.openFiles;
  }
  try {
    m_cachedState = FileState(m_filePath);
  } catch (const CFileError& error) {
    FunctionProxy::ReportError("CYellop::CloseFile: MFC-Exception while stat file " + m_path + ": " + error.what());
  } catch (...) {
    m_cachedState = FileState();
  }
}

bool CYellop::WasChangedWithoutUs()
{
  static const std::string kWho = "CYellop::WasChangedWithoutUs";
  if (m_fd >= 0) return false;
  if (!IsExistingFile(m_filePath)) {
    m_cachedState = FileState();
    FunctionProxy::ReportInfo(kWho + ": " + m_path + " does not exist - clearing cache-entry - returning true");
    return true;
  }
  try {
    const FileState current(m_filePath);
    if (!m_cachedState.IsValid()) {
      m_cachedState = current;
      return false;
    }
    if (current == m_cachedState) return false;
    FunctionProxy::ReportError(kWho + ": File " + m_path + " was changed. Should be: " + m_cachedState.ToString() +
                               "is:        " + current.ToString());
    return true;
  } catch (const CFileError& error) {
    FunctionProxy::ReportError(kWho + ": Error " + error.what() + " while stating file " + m_path + ".");
    return !IsExistingFile(m_filePath);
  } catch (const std::exception& error) {
    FunctionProxy::ReportError(kWho + ": MFC-Exception stating file " + m_path + ": " + error.what());
    return true;
  }
}

uint32_t CYellop::ReadAt(uint64_t position, uint8_t* target, uint32_t count)
{
  uint32_t done = 0;
  while (done < count) {
    const ssize_t got = ::pread(m_fd, target + done, count - done, static_cast<off_t>(position + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const CFileError error(m_filePath, errno);
      throw CMFCException(&error);
    }
    if (got == 0) break;
    done += static_cast<uint32_t>(got);
  }
  return done;
}

uint32_t CYellop::ReadThroughWindow(uint64_t position, uint8_t* target, uint32_t count)
{
  const bool inside = position >= m_windowStart && position - m_windowStart <= m_window.size() &&
                      count <= m_window.size() - (position - m_windowStart);
  if (!inside) {
    m_window.resize(kReadWindowSize);
    m_window.resize(ReadAt(position, m_window.data(), kReadWindowSize));
    m_windowStart = position;
  }
  const uint64_t offset = position - m_windowStart;
  const auto available = static_cast<uint32_t>(std::min<uint64_t>(count, m_window.size() - offset));
  if (available > 0) std::memcpy(target, m_window.data() + offset, available);
  return available;
}

bool CYellop::ReadData(uint64_t& position, void* buffer, uint32_t count)
{
  OpenFile(true);
  auto* target = static_cast<uint8_t*>(buffer);
  const uint32_t done = count <= kReadWindowSize / 4 ? ReadThroughWindow(position, target, count) : ReadAt(position, target, count);
  position += done;
  m_position = position;
  m_lastAccess = YellopClock::Now();
  return done == count;
}

bool CYellop::ReadData(uint64_t& position, uint8_t* first, uint32_t firstCount, uint8_t* second, uint32_t secondCount)
{
  if (uint64_t{firstCount} + secondCount <= kReadWindowSize / 4)
    return ReadData(position, first, firstCount) && ReadData(position, second, secondCount);
  OpenFile(true);
  iovec parts[2] = {{first, firstCount}, {second, secondCount}};
  ssize_t got = 0;
  do {
    got = ::preadv(m_fd, parts, 2, static_cast<off_t>(position));
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    const CFileError error(m_filePath, errno);
    throw CMFCException(&error);
  }
  // A short read goes on part by part.
  const uint64_t done = static_cast<uint64_t>(got);
  if (done < firstCount) {
    position += done;
    return ReadData(position, first + done, firstCount - static_cast<uint32_t>(done)) && ReadData(position, second, secondCount);
  }
  const uint64_t inSecond = done - firstCount;
  position += done;
  return ReadData(position, second + inSecond, secondCount - static_cast<uint32_t>(inSecond));
}

std::unique_ptr<CYellop::COldSession> CYellop::ReadOneSession(uint64_t position)
{
  return std::make_unique<COldSession>(*this, position);
}

void CYellop::AppendSession(std::unique_ptr<COldSession> session)
{
  m_sessionChecksums.Append(session->Checksum().Bytes().data(), session->Checksum().GetSize());
  m_sessions.push_back(std::move(session));
}

bool CYellop::ReadSessions()
{
  uint64_t position = kFileHeaderSize;
  m_position = position;
  bool result = true;
  std::unique_ptr<COldSession> setAside;
  try {
    while (position < m_checksumPosition) {
      std::unique_ptr<COldSession> session = ReadOneSession(position);
      if (session->Length() == 0) {
        FunctionProxy::ReportError("CYellop::ReadSessions(): Session has length 0!");
        result = false;
        break;
      }
      if (!session->IsVerified()) result = false;
      position = session->Start() + session->Length();
      if (session->IsDamaged()) {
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
  if (setAside) AppendSession(std::move(setAside));
  return result;
}

bool CYellop::CheckChecksum()
{
  m_checksumVerified = false;
  if (m_checksumPosition == kUnknownPosition) return false;
  uint8_t stored[kChecksumSize];
  uint64_t position = m_checksumPosition;
  if (!ReadData(position, stored, kChecksumSize)) return false;
  CMd5Checksum md5;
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
  DropSessions();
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

CYellop::CSession& CYellop::FindSession(uint32_t id)
{
  for (const std::unique_ptr<COldSession>& session : m_sessions) {
    uint64_t position = 0;
    uint32_t length = 0;
    if (session->Directory().FindById(id, position, length)) return *session;
  }
  throw CDSSException(kErrorNotFound, "id " + std::to_string(id), m_path);
}

DataBlock CYellop::ReadDataBlock(uint32_t id)
{
  CSession& session = FindSession(id);
  uint64_t position = 0;
  uint32_t length = 0;
  session.Directory().FindById(id, position, length);
  DataBlock block = session.ReadDataBlockDirect(position, length);
  CheckBlockId(block, id, position);
  return block;
}

DataBlock CYellop::ReadDataBlockSplit(uint32_t id, uint32_t splitSize, CBinary& rest)
{
  CSession& session = FindSession(id);
  uint64_t position = 0;
  uint32_t length = 0;
  session.Directory().FindById(id, position, length);
  DataBlock block = session.ReadDataBlockSplit(position, splitSize, rest, length);
  CheckBlockId(block, id, position);
  return block;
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

std::vector<uint32_t> CYellop::FindAll(const CSearchOptions& query)
{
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

uint32_t CYellop::FindUnique(const CSearchOptions& query, bool mustExist)
{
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

uint32_t CYellop::GetSummary(const CSearchOptions& query, CBinary& out, bool& built)
{
  built = false;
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
    collection.type = query.type + 2;
    collection.keys[0] = query.keys[0];
  } else if (query.type == kTypeSummary) {
    collection = CSearchOptions::Of(kTypeSummaryCollection, query.keys);
  } else {
    throw CDSSException(kErrorBadQueryType, BlockTypeName(query.type), m_path);
  }
  const uint32_t id = FindUnique(collection, false);
  if (id == 0) return CollectSummary(query);
  auto summary = std::make_unique<CSummaryContainer>();
  CBinary rest;
  const DataBlock head = ReadDataBlockSplit(id, 4, rest);
  if (!head.checksumOk) throw CDSSException(kErrorPayload, "checksum mismatch", m_path);
  summary->count = LoadU32(head.payload.Bytes().data());
  summary->buffer = rest;
  m_summaries[query] = std::move(summary);
  return 0;
}

uint32_t CYellop::CollectSummary(const CSearchOptions& query)
{
  CSearchOptions search = query;
  search.useType = search.useKeys = true;
  search.includeHidden = false;
  if (query.type == kTypeSummary) search.keys[2] = SearchKey::Wildcard();
  const std::vector<uint32_t> ids = FindAll(search);
  auto summary = std::make_unique<CSummaryContainer>();
  // Each block goes in once, however often the directories list its id, and the blocks
  // together store no more bytes than the file holds: distinct blocks never do.
  std::unordered_set<uint32_t> taken;
  uint64_t storedBytes = 0;
  const uint64_t fileSize = FileSize();
  for (const uint32_t id : ids) {
    if (!taken.insert(id).second) continue;
    const DataBlock block = ReadDataBlock(id);
    // A block that fails its checksum is never handed on as summary data.
    if (!block.checksumOk) throw CDSSException(kErrorPayload, "checksum mismatch", m_path);
    storedBytes += block.storedLength;
    if (storedBytes > fileSize) throw CDSSException(kErrorPayload, "summary blocks overlap", m_path);
    appendU32(summary->buffer, static_cast<uint32_t>(block.payload.GetSize()));
    summary->buffer.Append(block.payload.Bytes().data(), block.payload.GetSize());
    ++summary->count;
  }
  const uint32_t count = summary->count;
  m_summaries[query] = std::move(summary);
  return count;
}

}  // namespace Yellop
