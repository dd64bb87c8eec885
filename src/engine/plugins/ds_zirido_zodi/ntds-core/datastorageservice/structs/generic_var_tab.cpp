/*
 * Rebuilds a parameter table from a stream: version, module names, then the entries. The version
 * read first decides the layout of every entry, so it must be stored before the first entry is
 * read. Each entry passes through the same append step that callers use, which ties it to its
 * module by name.
 */
#include "ntds-core/datastorageservice/structs/generic_var_tab.h"

#include <algorithm>
#include <stdexcept>

#include "ntds-core/datastorageservice/structs/record_streams.h"
#include "zfl/binary_operators.h"

namespace ZDAL::ZFL::GENERIC {

namespace {

// The least an entry takes: key, type, name, module index, three texts, two lists and four
// values.
constexpr uint64_t kSmallestEntry = 4 + 4 + 4 + 2 + 3 * 4 + 2 * 8 + 4 * 12;

}  // namespace

void CGenericVarTab::Read(IBinaryBase& stream)
{
  m_moduleNames.clear();
  m_entries.clear();
  m_version = ReadRecordHead(stream, "CGenericVarTab");
  ReadStringArray(stream, m_moduleNames);
  int32_t count = 0;
  stream >> count;
  // At 90 bytes for the smallest entry, a count of 1000 needs 90000 bytes left. A negative count
  // skips this check and the loop, which leaves the table without entries.
  if (count > 0) CheckBytesLeft(stream, static_cast<uint64_t>(count) * kSmallestEntry);
  for (int32_t i = 0; i < count; ++i) {
    CGenericVarTabEntry entry = ReadEntry(stream);
    if (entry.moduleIndex < 0 || static_cast<size_t>(entry.moduleIndex) >= m_moduleNames.size())
      throw std::invalid_argument("CGenericVarTab: module index " + std::to_string(entry.moduleIndex) +
                                  " out of range");
    // Looking the module up again by name can change the stored index: with names A, B, A, an
    // entry stored with index 2 ends up with index 0.
    const std::string moduleName = m_moduleNames[entry.moduleIndex];
    AddEntry(std::move(entry), moduleName);
  }
}

CGenericVarTabEntry CGenericVarTab::ReadEntry(IBinaryBase& stream) const
{
  CGenericVarTabEntry entry;
  stream >> entry.key >> entry.type;
  // The display name precedes the name in the stream; before version 1.1 it stays empty.
  if (m_version.AsLong() >= CVersionNumber(1, 1).AsLong()) stream >> entry.displayName;
  int16_t moduleIndex = 0;
  stream >> entry.name >> moduleIndex;
  // Stored as 16 bits with sign, so a negative index stays negative here and is rejected by Read.
  entry.moduleIndex = moduleIndex;
  stream >> entry.text1 >> entry.text2 >> entry.text3;
  ReadStringArray(stream, entry.valueList1);
  ReadStringArray(stream, entry.valueList2);
  for (CVariableVal& value : entry.values) value.Read(stream);
  return entry;
}

size_t CGenericVarTab::AddEntry(CGenericVarTabEntry entry, const std::string& moduleName)
{
  auto found = std::find(m_moduleNames.begin(), m_moduleNames.end(), moduleName);
  // insert returns an iterator into the possibly reallocated vector, so the subtraction below
  // stays valid.
  if (found == m_moduleNames.end()) found = m_moduleNames.insert(m_moduleNames.end(), moduleName);
  entry.moduleIndex = static_cast<int32_t>(found - m_moduleNames.begin());
  m_entries.push_back(std::move(entry));
  return m_entries.size() - 1;
}

}  // namespace ZDAL::ZFL::GENERIC
