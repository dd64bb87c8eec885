/*
 * Walks the length-prefixed items of a value record and decodes the pairs of its parameter item
 * into typed lists. The two searches differ only in how they find the byte range; both then use
 * walk. The two decoders clear the lists, search, and hand a found item to decode, so a record
 * without such an item gives empty lists. Items point into the viewed bytes rather than holding
 * copies.
 */
#include "yep/value_items.h"

#include <cstring>

#include "zfl/zfl_supp_exception.h"

namespace ZDAL::AIDA::YEP {

namespace {

constexpr size_t kRecordHead = 112;
constexpr size_t kItemHead = 8;
// An item starting fewer bytes than this before the end ends the walk.
constexpr size_t kSmallestItemRoom = 9;
constexpr uint16_t kParameterItem = 8;
constexpr size_t kPairSize = 8;

// Builds the value by shifts, so neither alignment nor the host's byte order matters: bytes 0x70
// 0x00 give 112.
uint16_t loadU16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }

}  // namespace

void ThrowDamagedRecord(const char* what)
{
  throw ZFL::GENERIC::CZflSuppException(21, std::string("damaged value record: ") + what);
}

uint32_t LoadRecordWord(const uint8_t* data, size_t size, size_t offset)
{
  // Testing offset first keeps size - offset from wrapping. With size 10, offset 6 passes and
  // offset 7 throws.
  if (offset > size || size - offset < 4) ThrowDamagedRecord("word beyond the record");
  uint32_t value = 0;
  std::memcpy(&value, data + offset, 4);
  return value;
}

bool ValueRecordView::walk(size_t first, size_t end, uint16_t kind, ValueItem& out) const
{
  if (end > m_size) ThrowDamagedRecord("item range beyond the record");
  size_t position = first;
  // The first test guards the subtraction: position can lie past end when the total is below 112
  // or when an item reaches beyond the range.
  while (position < end && end - position >= kSmallestItemRoom) {
    const uint16_t length = loadU16(m_data + position);
    // Zero quietly ends the walk. It has to be tested before the minimum length, which would
    // report it as damage.
    if (length == 0) return false;
    if (length < kItemHead || length > m_size - position) ThrowDamagedRecord("item length beyond the record");
    const uint16_t itemKind = loadU16(m_data + position + 2);
    if (itemKind == kind) {
      out = ValueItem{m_data + position, length, itemKind, loadU16(m_data + position + 6)};
      return true;
    }
    position += length;
  }
  return false;
}

bool ValueRecordView::FindItem(uint16_t kind, ValueItem& out) const
{
  const uint32_t total = LoadRecordWord(m_data, m_size, 0);
  return walk(kRecordHead, total, kind, out);
}

bool ValueRecordView::FindSpectrumItem(uint16_t kind, ValueItem& out) const
{
  const uint64_t first = LoadRecordWord(m_data, m_size, 8);
  const uint64_t length = LoadRecordWord(m_data, m_size, 32);
  // The sum is formed in 64 bits, so two large 32-bit words cannot wrap round to a small,
  // valid-looking end.
  if (first + length > m_size) ThrowDamagedRecord("item range beyond the record");
  return walk(static_cast<size_t>(first), static_cast<size_t>(first + length), kind, out);
}

void ValueRecordView::decode(const ValueItem& item, ParameterValues<double>& doubles, ParameterValues<int>& ints,
                             const ParameterTypeMap& types) const
{
  const size_t start = static_cast<size_t>(item.data - m_data);
  const uint32_t count = LoadRecordWord(m_data, m_size, start + kItemHead);
  const size_t pairs = start + kItemHead + 4;
  // Dividing the room avoids overflow in count * 8. For an item at 112 in a 200-byte record, pairs
  // start at 124 and 76 bytes remain, so 9 pairs fit and a count of 10 throws.
  if (count > (m_size - pairs) / kPairSize) ThrowDamagedRecord("parameter count beyond the record");
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* pair = m_data + pairs + i * kPairSize;
    int32_t key = 0;
    std::memcpy(&key, pair, 4);
    const auto type = types.find(key);
    // Keys that the type map does not define are skipped, so the lists can hold fewer entries than
    // count.
    if (type == types.end()) continue;
    if (type->second == kParameterInt) {
      int32_t value = 0;
      std::memcpy(&value, pair + 4, 4);
      ints.emplace_back(key, value);
    } else {
      // The value is stored as a 4-byte float; widening it to double adds no precision.
      float value = 0;
      std::memcpy(&value, pair + 4, 4);
      doubles.emplace_back(key, static_cast<double>(value));
    }
  }
}

void ValueRecordView::DecodeParameterValues(ParameterValues<double>& doubles, ParameterValues<int>& ints,
                                            const ParameterTypeMap& types) const
{
  doubles.clear();
  ints.clear();
  ValueItem item;
  if (FindItem(kParameterItem, item)) decode(item, doubles, ints, types);
}

void ValueRecordView::DecodeSpectrumParameterValues(ParameterValues<double>& doubles, ParameterValues<int>& ints,
                                                    const ParameterTypeMap& types) const
{
  doubles.clear();
  ints.clear();
  ValueItem item;
  if (FindSpectrumItem(kParameterItem, item)) decode(item, doubles, ints, types);
}

}  // namespace ZDAL::AIDA::YEP
