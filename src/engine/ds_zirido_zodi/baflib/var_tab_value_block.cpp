/*
 * Reads the value, text and typed tables of a BAF block. Each Read takes the header first, since
 * it supplies the entry count and the limit that entries must stay within, and then replaces the
 * entries held before. Plain value records have a fixed size and follow one another directly,
 * whereas the other entries state their own size, which is checked before it is used to find the
 * data and the next entry.
 */
#include "baflib/var_tab_value_block.h"

#include <cstring>

#include "baflib/baf_util.h"

namespace ZDAL::AIDA::BAF {

namespace {

constexpr uint64_t kEntryHead = 8;

// The low byte comes first: bytes 0D 00 give 0x000D.
uint16_t U16At(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)); }

// Reads an 8-byte entry head at the source's position and checks that the entry, of the
// size the head gives, lies before `limit`.
void ReadEntryHead(CONTAINER::IBlockSource& source, uint64_t limit, uint8_t (&head)[kEntryHead])
{
  const uint64_t start = source.Tell();
  // The head must lie inside the limit before it is read; only then is the entry's size known and
  // checked in turn.
  RequireInside(start, kEntryHead, limit);
  ReadExact(source, head, kEntryHead);
  // A size below 8 would make the later size - kEntryHead wrap to a huge number, and the next
  // entry would start inside this head.
  if (U16At(head) < kEntryHead) FailIncomplete();
  RequireInside(start, U16At(head), limit);
}

template <typename T>
std::vector<T> ReadValues(CONTAINER::IBlockSource& source, uint64_t start, uint16_t size, uint16_t count)
{
  // The count must fit the entry: size 24 leaves 16 bytes, so at most 2 doubles or 4 int32 values.
  if (count > (size - kEntryHead) / sizeof(T)) FailIncomplete();
  return ReadArray<T>(source, start, size, kEntryHead, count);
}

// Texts vary in length, so the count cannot be checked against the size beforehand; all bytes
// after the head are read and then split.
template <>
std::vector<std::string> ReadValues<std::string>(CONTAINER::IBlockSource& source, uint64_t start, uint16_t size,
                                                 uint16_t count)
{
  std::string bytes(size - kEntryHead, '\0');
  source.Seek(start + kEntryHead);
  if (!bytes.empty()) ReadExact(source, bytes.data(), bytes.size());
  return SplitNulStrings(bytes, count);
}

}  // namespace

int32_t VarTabValueBlock::Value::AsInt() const
{
  int32_t value;
  // Copying avoids a misaligned or wrongly typed access to the byte array; the value is taken in
  // the host's byte order.
  std::memcpy(&value, bytes.data(), sizeof value);
  return value;
}

double VarTabValueBlock::Value::AsDouble() const
{
  double value;
  std::memcpy(&value, bytes.data(), sizeof value);
  return value;
}

void VarTabValueBlock::Read(CONTAINER::IBlockSource& source, uint16_t type)
{
  m_header.Read(source, type);
  m_values.clear();
  const uint16_t count = m_header.Count();
  const uint64_t limit = m_header.Limit(source);
  for (uint16_t i = 0; i < count; ++i) {
    RequireInside(source.Tell(), 10, limit);
    uint8_t record[10];
    ReadExact(source, record, sizeof record);
    Value value;
    value.key = U16At(record);
    // The eight bytes are kept as they are, because the record does not say whether they hold an
    // int32 or a double; the caller picks AsInt or AsDouble by key.
    std::memcpy(value.bytes.data(), record + 2, 8);
    m_values.push_back(value);
  }
}

void VarTabStringBlock::Read(CONTAINER::IBlockSource& source, uint16_t type)
{
  m_header.Read(source, type);
  m_texts.clear();
  const uint16_t count = m_header.Count();
  const uint64_t limit = m_header.Limit(source);
  for (uint16_t i = 0; i < count; ++i) {
    const uint64_t start = source.Tell();
    uint8_t head[kEntryHead];
    ReadEntryHead(source, limit, head);
    const uint16_t size = U16At(head);
    m_texts.emplace_back(U16At(head + 2), ReadString(source, start, size, kEntryHead, U16At(head + 4)));
    // Seeking by size passes over whatever follows the text within the entry.
    source.Seek(start + size);
  }
}

template <typename T>
void TypedVarTabValueBlock<T>::Read(CONTAINER::IBlockSource& source, uint16_t type)
{
  m_header.Read(source, type);
  m_entries.clear();
  const uint16_t count = m_header.Count();
  const uint64_t limit = m_header.Limit(source);
  for (uint16_t i = 0; i < count; ++i) {
    const uint64_t start = source.Tell();
    uint8_t head[kEntryHead];
    ReadEntryHead(source, limit, head);
    Entry entry;
    const uint16_t size = U16At(head);
    entry.key = U16At(head + 2);
    entry.count = U16At(head + 4);
    entry.arrayFlag = head[6];
    // ReadEntryHead has made sure that size is at least 8, which ReadValues relies on when it
    // subtracts the head.
    entry.values = ReadValues<T>(source, start, size, entry.count);
    m_entries.push_back(std::move(entry));
    source.Seek(start + size);
  }
}

// The template's Read is defined only here, so the header's extern declarations need these
// instantiations; a further T needs a line in both places.
template class TypedVarTabValueBlock<int32_t>;
template class TypedVarTabValueBlock<double>;
template class TypedVarTabValueBlock<std::string>;

}  // namespace ZDAL::AIDA::BAF
