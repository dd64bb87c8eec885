#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "aidacontainer/i_block_source.h"

namespace ZDAL::AIDA::BAF {

// One parameter description: key (0xFFFF invalid), data type code (5 int, 10 double, 11
// text), class byte, array flag and six texts.
struct VarTabDescEntryBlock {
  uint16_t size = 0;
  uint16_t key = 0;
  uint8_t dataType = 0;
  uint8_t classByte = 0;
  uint8_t arrayFlag = 0;
  std::string name;
  std::string groupName;
  std::string displayName;
  std::string permittedValues;
  std::string fourthText;
  std::string unit;
};

// The parameter description block (type 0x3002): entries in file order, or ordered by (data
// type, array flag) once SortByTypeAndFlag ran.
class VarTabDescBlock {
public:
  using Entry = std::shared_ptr<VarTabDescEntryBlock>;
  using TypeList = std::vector<std::pair<uint16_t, uint8_t>>;

  // Reads the block at the source's position. Entry sizes and text offsets must stay inside
  // the block, or the read fails as a short read (CAIDAContentException 100).
  void Read(CONTAINER::IBlockSource& source);

  std::vector<Entry>& Entries() { return m_entries; }
  // Stable ordering by (data type, array flag) as unsigned bytes; done once.
  void SortByTypeAndFlag();
  // The entries of one (data type, array flag) pair, in the sorted order.
  std::vector<Entry> EntriesOf(uint8_t dataType, uint8_t arrayFlag);
  // One (key, data type) pair per entry, stably ordered by key; built once and shared.
  std::shared_ptr<const TypeList> GetVariableTypes();

private:
  std::vector<Entry> m_entries;
  bool m_sorted = false;
  std::shared_ptr<const TypeList> m_types;
};

}  // namespace ZDAL::AIDA::BAF
