#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "ntds-core/datastorageservice/yellop/yellop.h"

namespace Yellop {

// The list of a session's blocks, with lookups by id, by exact type and keys, and chains of
// the entries of each type.
class CYellop::CDirectory {
public:
  CDirectory();

  bool ReadFrom(CSession& session, uint64_t position);
  void Add_T(const DirEntry& entry);
  void Clear();

  uint32_t FindFirst(const CSearchOptions& query, uint64_t& position, uint32_t& id) const;
  uint32_t FindNext(const CSearchOptions& query, uint32_t cursor, uint64_t& position, uint32_t& id) const;
  uint32_t FindExact(const CSearchOptions& query) const;
  bool FindById(uint32_t id, uint64_t& position, uint32_t& length) const;

  const std::vector<DirEntry>& Entries() const { return m_entries; }
  bool IsVersion21() const { return m_version21; }
  uint32_t DirectoryId() const { return m_directoryId; }
  // The position right after the directory block that ReadFrom read last.
  uint64_t DirectoryEnd() const { return m_directoryEnd; }

private:
  struct CTypeIndexList {
    int32_t first = -1;
    int32_t last = -1;
  };

  void Parse(const CBinary& payload);
  void Link(size_t index);
  uint32_t Walk(const CSearchOptions& query, int64_t start, uint64_t& position, uint32_t& id) const;
  bool Accepts(const CSearchOptions& query, const DirEntry& entry) const;

  bool m_version21 = false;
  std::vector<DirEntry> m_entries;
  std::vector<int32_t> m_nextOfType;
  std::array<CTypeIndexList, kTypeCount> m_types;
  std::unordered_map<uint32_t, DirEntry> m_byId;
  std::unordered_map<CSearchOptions, DirEntry, CSearchOptionsHash> m_byOptions;
  uint32_t m_directoryId = 0;
  uint64_t m_directoryPosition = 0;
  uint32_t m_directorySize = 0;
  uint64_t m_directoryEnd = 0;
  bool m_hasDirectory = false;
};

}  // namespace Yellop
