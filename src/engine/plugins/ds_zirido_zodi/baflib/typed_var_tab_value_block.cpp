/*
 * Reads a typed table into memory: the header places the source at the first entry and walks the
 * entries by size, while the callback here decodes each head and its values. Numbers are read as a
 * plain array, texts as one run of bytes that is then split.
 */
#include "baflib/typed_var_tab_value_block.h"

#include "baflib/baf_util.h"

namespace ZDAL::AIDA::BAF {

namespace {

template <typename T>
std::vector<T> ReadValues(CONTAINER::IBlockSource& source, uint64_t start, uint16_t size, uint16_t count)
{
  // The size is at least 8 here because ReadEntryHead rejects less, so the subtraction cannot
  // wrap. A size of 24 leaves 16 bytes: room for 4 int32_t or 2 doubles, and a larger count fails.
  if (count > (size - VarTabHeader::kEntryHeadSize) / sizeof(T)) FailIncomplete();
  return ReadArray<T>(source, start, size, VarTabHeader::kEntryHeadSize, count);
}

template <>
std::vector<std::string> ReadValues<std::string>(CONTAINER::IBlockSource& source, uint64_t start, uint16_t size,
                                                 uint16_t count)
{
  // Strings have no fixed width to check the count against, so all bytes after the head are read.
  std::string bytes(size - VarTabHeader::kEntryHeadSize, '\0');
  source.Seek(start + VarTabHeader::kEntryHeadSize);
  if (!bytes.empty()) ReadExact(source, bytes.data(), bytes.size());
  return SplitNulStrings(bytes, count);
}

}  // namespace

template <typename T>
void TypedVarTabValueBlock<T>::Read(CONTAINER::IBlockSource& source, uint16_t type)
{
  m_header.Read(source, type);
  m_entries.clear();
  m_header.ForEachSizedEntry(source, [&](uint64_t start, const uint8_t* head) {
    Entry entry;
    entry.key = LoadU16(head + 2);
    entry.count = LoadU16(head + 4);
    entry.arrayFlag = head[6];
    entry.values = ReadValues<T>(source, start, LoadU16(head), entry.count);
    m_entries.push_back(std::move(entry));
  });
}

// The member template is defined only in this file, so a new element type needs a line here and
// its extern counterpart in the header.
template class TypedVarTabValueBlock<int32_t>;
template class TypedVarTabValueBlock<double>;
template class TypedVarTabValueBlock<std::string>;

}  // namespace ZDAL::AIDA::BAF
