/*
 * Turns the payload of a directory block into a list of entries and answers searches over it.
 * ReadFrom fetches the block through the session and Parse decodes one of two layouts, while Add_T
 * appends single entries, as a session does when it walks its blocks. Both index their entries
 * through Link, which keeps the id map, the exact-match map and the type chains in step with
 * m_entries. FindFirst and FindNext return a cursor, the entry's index plus one, with 0 for no
 * match.
 */
#include "ntds-core/datastorageservice/yellop/yellop_directory.h"

#include <stdexcept>

#include "ntds-core/datastorageservice/structs/function_proxy.h"
#include "ntds-core/datastorageservice/yellop/yellop_session.h"
#include "zfl/binary_operators.h"
#include "zfl/binary_reader.h"
#include "zfl/magic_number.h"
#include "zfl/zfl_supp_exception.h"

namespace Yellop {

using namespace ZDAL::ZFL::GENERIC;

namespace {

constexpr size_t kStartIdBuckets = 49157;
constexpr size_t kStartOptionBuckets = 98317;
// The smallest entry of layout 2.1: five words and five absent-key bytes.
constexpr uint32_t kSmallestEntry21 = 25;

const CMagicNumber& directoryMagic()
{
  static const CMagicNumber magic("CYellop::CDirectory");
  return magic;
}

uint32_t readU32(CBinaryReader& reader)
{
  uint32_t value = 0;
  reader >> value;
  return value;
}

// The entry count, refused when the bytes left cannot hold that many entries.
uint32_t readCount(CBinaryReader& reader, uint32_t smallestEntry)
{
  const uint32_t count = readU32(reader);
  const uint64_t left = reader.GetSize() - reader.GetPosition();
  // The product is taken in 64 bits so that it cannot wrap. With 100 bytes left, layout 2.1 admits
  // 4 entries of 25 bytes; a count of 5 is refused before it sizes a reserve.
  if (uint64_t{count} * smallestEntry > left) throw CZflSuppException(2, "directory entry count too large");
  return count;
}

// Type, position, id and attributes, which both layouts begin an entry with.
DirEntry readEntryHead(CBinaryReader& reader)
{
  DirEntry entry;
  entry.type = readU32(reader);
  entry.position = readU32(reader);
  entry.id = readU32(reader);
  entry.attributes = readU32(reader);
  return entry;
}

DirEntry readEntry21(CBinaryReader& reader)
{
  DirEntry entry = readEntryHead(reader);
  for (uint32_t k = 0; k < kKeyCount; ++k) {
    uint8_t absent = 0;
    reader >> absent;
    // A key word follows only when the absent byte is 0, so an entry takes 25 to 45 bytes.
    entry.SetKey(k, absent != 0 ? SearchKey::Absent() : SearchKey::Of(readU32(reader)));
  }
  entry.length = readU32(reader);
  return entry;
}

DirEntry readEntry30(CBinaryReader& reader)
{
  DirEntry entry = readEntryHead(reader);
  entry.keyFlags = readU32(reader);
  for (uint32_t& key : entry.keys) key = readU32(reader);
  entry.length = readU32(reader);
  return entry;
}

}  // namespace

CYellop::CDirectory::CDirectory() : m_byId(kStartIdBuckets), m_byOptions(kStartOptionBuckets) {}

void CYellop::CDirectory::Clear()
{
  m_entries.clear();
  m_nextOfType.clear();
  // What is known of the directory block itself stays, so a rebuild after a failed parse still
  // recognises its id in Add_T.
  m_types.fill(CTypeIndexList{});
  m_byId.clear();
  m_byOptions.clear();
}

bool CYellop::CDirectory::ReadFrom(CSession& session, uint64_t position)
{
  DataBlock block;
  uint64_t cursor = position;
  try {
    block = session.ReadDataBlockDirect(cursor);
  } catch (...) {
    return false;
  }
  m_directoryEnd = cursor;
  m_directorySize = block.storedLength;
  m_directoryId = block.id;
  m_directoryPosition = position;
  m_hasDirectory = true;
  try {
    Parse(block.payload);
  } catch (const std::invalid_argument&) {
    throw;
  } catch (const std::exception& error) {
    FunctionProxy::ReportError(std::string("CYellop::CDirectory::ReadFrom() Directory read error (") + error.what() + ")");
    return false;
  }
  return true;
}

void CYellop::CDirectory::Parse(const CBinary& payload)
{
  CBinaryReader reader(payload.Bytes().data(), payload.GetSize());
  ReadMagic(reader, directoryMagic());
  uint16_t major = 0;
  uint16_t minor = 0;
  reader >> major >> minor;
  // Entries are gathered and checked here first, so a decoding error or a bad type leaves the old
  // entries and indexes in place.
  std::vector<DirEntry> entries;
  m_version21 = major == 2 && minor == 1;
  if (m_version21) {
    ReadMagic(reader, MagicCArray());
    const uint32_t count = readCount(reader, kSmallestEntry21);
    entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) entries.push_back(readEntry21(reader));
  } else {
    const uint32_t count = readCount(reader, DirEntry::kStoredSize);
    entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) entries.push_back(readEntry30(reader));
  }
  // Link uses the type as an index into m_types, so each type must be below kTypeCount before
  // linking.
  for (const DirEntry& entry : entries)
    if (entry.type >= kTypeCount) throw std::invalid_argument("directory entry of type " + std::to_string(entry.type));
  Clear();
  // With the default load factor of 1, this many buckets spare the inserts below a rehash.
  m_byId.rehash(entries.size());
  m_byOptions.rehash(entries.size());
  m_entries = std::move(entries);
  m_nextOfType.assign(m_entries.size(), -1);
  for (size_t i = 0; i < m_entries.size(); ++i) Link(i);
}

void CYellop::CDirectory::Add_T(const DirEntry& entry)
{
  // The directory block is not listed as an entry here; its id only updates the position that
  // FindById falls back on.
  if (m_hasDirectory && entry.id == m_directoryId) {
    m_directoryPosition = entry.position;
    return;
  }
  if (entry.type >= kTypeCount) throw std::invalid_argument("directory entry of type " + std::to_string(entry.type));
  m_entries.push_back(entry);
  m_nextOfType.push_back(-1);
  Link(m_entries.size() - 1);
}

// Needs a slot for the index in m_nextOfType and indexes in rising order. Types 7, 9, 7 at indexes
// 0, 1, 2 give type 7 first 0 and last 2, with m_nextOfType {2, -1, -1}.
void CYellop::CDirectory::Link(size_t index)
{
  const DirEntry& entry = m_entries[index];
  m_byId[entry.id] = entry;
  // emplace would keep an older entry of the same type and keys, so the erase makes the newest one
  // win, as it does for ids.
  m_byOptions.erase(CSearchOptions::ForEntry(entry));
  m_byOptions.emplace(CSearchOptions::ForEntry(entry), entry);
  CTypeIndexList& list = m_types[entry.type];
  const auto position = static_cast<int32_t>(index);
  if (list.last >= 0) m_nextOfType[static_cast<size_t>(list.last)] = position;
  else list.first = position;
  list.last = position;
}

bool CYellop::CDirectory::Accepts(const CSearchOptions& query, const DirEntry& entry) const
{
  if (query.useType && entry.type != query.type) return false;
  if (entry.IsHidden() && !query.includeHidden) return false;
  return !query.useKeys || query.KeysMatch(entry);
}

// Follows the type's chain when the query has a type, else the whole list; a start of -1, the end
// of a chain, finds nothing.
uint32_t CYellop::CDirectory::Walk(const CSearchOptions& query, int64_t start, uint64_t& position, uint32_t& id) const
{
  for (int64_t i = start; i >= 0 && i < static_cast<int64_t>(m_entries.size());
       i = query.useType ? m_nextOfType[static_cast<size_t>(i)] : i + 1) {
    const DirEntry& entry = m_entries[static_cast<size_t>(i)];
    if (!Accepts(query, entry)) continue;
    position = entry.position;
    id = entry.id;
    return static_cast<uint32_t>(i + 1);
  }
  return 0;
}

uint32_t CYellop::CDirectory::FindFirst(const CSearchOptions& query, uint64_t& position, uint32_t& id) const
{
  // Keys without wildcards are looked up first, so a miss costs no walk. A hit still walks,
  // because Walk applies the hidden rule and yields the cursor.
  if (query.useKeys && !query.HasWildcard()) {
    CSearchOptions exact = query;
    exact.useType = true;
    if (m_byOptions.find(exact) == m_byOptions.end()) return 0;
  }
  if (!query.useType) return Walk(query, 0, position, id);
  if (query.type >= kTypeCount) return 0;
  return Walk(query, m_types[query.type].first, position, id);
}

uint32_t CYellop::CDirectory::FindNext(const CSearchOptions& query, uint32_t cursor, uint64_t& position,
                                       uint32_t& id) const
{
  if (cursor == 0 || cursor > m_entries.size()) return 0;
  // The cursor is one past the index found last: cursor 3 stands for index 2, so the next index in
  // the plain list is 3 itself.
  const int64_t next = query.useType ? m_nextOfType[cursor - 1] : int64_t{cursor};
  return Walk(query, next, position, id);
}

uint32_t CYellop::CDirectory::FindExact(const CSearchOptions& query) const
{
  // Type and keys are both compared whatever the query's flags say, and hidden entries are found
  // too.
  CSearchOptions exact = query;
  exact.useType = exact.useKeys = true;
  const auto found = m_byOptions.find(exact);
  return found == m_byOptions.end() ? 0 : found->second.id;
}

bool CYellop::CDirectory::FindById(uint32_t id, uint64_t& position, uint32_t& length) const
{
  const auto found = m_byId.find(id);
  if (found != m_byId.end()) {
    position = found->second.position;
    length = found->second.length;
    return true;
  }
  // The directory block answers from what ReadFrom recorded when no entry carries its id.
  if (!m_hasDirectory || id != m_directoryId) return false;
  position = m_directoryPosition;
  length = m_directorySize;
  return true;
}

}  // namespace Yellop
