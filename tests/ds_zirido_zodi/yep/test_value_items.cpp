// Parameter value records: the item walk, the parameter values and the instrument
// information, with records whose sizes point outside their bytes.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "yep/instrument_information.h"
#include "yep/value_items.h"
#include "yep_record_bytes.h"
#include "zfl/zfl_supp_exception.h"

using namespace ZDAL::AIDA;
using namespace ZDAL::AIDA::YEP;

namespace {

// Builds parameter value records byte by byte and checks that the item walk finds the right items
// and reports sizes that do not fit. A record is a head of 112 bytes, whose first word is the
// total size, followed by items that each carry an 8-byte head with length and kind. RecordBytes
// appends items in call order, and Close has to come last because it stores the size reached so
// far. Calling Total or changing an item's length instead yields a record that contradicts its
// bytes. View then passes the bytes to the decoders.
struct RecordBytes {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(112, 0);

  // The stored length counts the 8-byte head and the body. lengthChange falsifies only that
  // number, never the bytes: an empty body with -8 is stored as length 0.
  RecordBytes& Item(uint16_t kind, const std::vector<uint8_t>& body, int lengthChange = 0)
  {
    const auto length = static_cast<uint16_t>(8 + body.size() + lengthChange);
    const uint16_t head[4] = {length, kind, 0, 0};
    append(head, sizeof head);
    bytes.insert(bytes.end(), body.begin(), body.end());
    return *this;
  }
  RecordBytes& Total(uint32_t total)
  {
    std::memcpy(bytes.data(), &total, 4);
    return *this;
  }
  RecordBytes& Close() { return Total(static_cast<uint32_t>(bytes.size())); }
  // Take the view after the last change: it is made from the current pointer and size, and a later
  // append may move the bytes.
  ValueRecordView View() const { return ValueRecordView(bytes.data(), bytes.size()); }

  void append(const void* data, size_t size)
  {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + size);
  }
};

// The count is written as given and not taken from the list, so a test can claim more pairs than
// it supplies. Each pair is a key and a value of 4 bytes each.
std::vector<uint8_t> pairs(uint32_t count, const std::vector<std::pair<int32_t, uint32_t>>& values)
{
  std::vector<uint8_t> body(4);
  std::memcpy(body.data(), &count, 4);
  for (const auto& [key, value] : values) {
    const uint32_t words[2] = {static_cast<uint32_t>(key), value};
    const auto* p = reinterpret_cast<const uint8_t*>(words);
    body.insert(body.end(), p, p + 8);
  }
  return body;
}

uint32_t floatBits(float value)
{
  uint32_t bits = 0;
  std::memcpy(&bits, &value, 4);
  return bits;
}


}  // namespace

TEST(YepValueItems, DecodesTheTypedKeysOfTheFirstParameterItem)
{
  RecordBytes record;
  // Key 3 has no type in the map below and must be dropped. The second item of kind 8 would set
  // key 1 to 8, so the expected 7 shows that only the first is used.
  record.Item(3, {1, 2, 3, 4}).Item(8, pairs(3, {{1, 7}, {2, floatBits(2.5f)}, {3, 9}})).Item(8, pairs(1, {{1, 8}}));
  record.Close();
  // The entry for key 99 must be gone afterwards, since decoding replaces the old content.
  ParameterValues<double> doubles{{99, 1.0}};
  ParameterValues<int> ints;
  record.View().DecodeParameterValues(doubles, ints, {{1, kParameterInt}, {2, kParameterDouble}});
  EXPECT_EQ(ints, (ParameterValues<int>{{1, 7}}));
  EXPECT_EQ(doubles, (ParameterValues<double>{{2, 2.5}}));
}

TEST(YepValueItems, NoParameterItemGivesNoValues)
{
  RecordBytes record;
  record.Item(3, {0, 0, 0, 0}).Close();
  ParameterValues<double> doubles;
  // Starts filled, so that the check below shows the list is cleared even when the record has no
  // parameter item.
  ParameterValues<int> ints{{1, 1}};
  record.View().DecodeParameterValues(doubles, ints, {{1, kParameterInt}});
  EXPECT_TRUE(ints.empty());
}

TEST(YepValueItems, WalkStopsAtZeroLengthAndNearTheEnd)
{
  RecordBytes zero;
  // The first item claims length 0. A walk stepping by it would never move on, so it has to stop,
  // and the item of kind 8 behind it stays unfound.
  zero.Item(3, {}, -8).Item(8, pairs(1, {{1, 7}})).Close();
  ValueItem item;
  EXPECT_FALSE(zero.View().FindItem(8, item));

  RecordBytes nearEnd;
  nearEnd.Item(3, {1, 2, 3, 4}).Close();
  nearEnd.Total(112 + 8);  // the item starts 8 bytes before the end
  // Too few bytes for an item end the walk quietly with "not found"; this is no short read.
  EXPECT_FALSE(nearEnd.View().FindItem(3, item));
}

TEST(YepValueItems, SizesOutsideTheRecordAreAShortRead)
{
  RecordBytes totalTooLarge;
  totalTooLarge.Item(8, pairs(1, {{1, 7}})).Total(4000);
  RecordBytes itemTooLong;
  itemTooLong.Item(3, {1, 2, 3, 4}, 200).Item(8, pairs(1, {{1, 7}})).Close();
  RecordBytes countTooLarge;
  // 0x20000000 pairs of 8 bytes are 2^32 bytes, which is 0 in 32-bit arithmetic, so the size check
  // needs a wider type.
  countTooLarge.Item(8, pairs(0x20000000, {{1, 7}})).Close();
  RecordBytes instrumentTooLarge;
  // The count claims 0x10000 words of 4 bytes, but none follow it.
  instrumentTooLarge.Item(18, pairs(0x10000, {})).Close();

  ParameterValues<double> doubles;
  ParameterValues<int> ints;
  const ParameterTypeMap types{{1, kParameterInt}};
  for (const RecordBytes* record : {&totalTooLarge, &itemTooLong, &countTooLarge})
    EXPECT_EQ(yep_test::ZflCodeOf([&] { record->View().DecodeParameterValues(doubles, ints, types); }), 21u);
  InstrumentInformation information;
  EXPECT_EQ(yep_test::ZflCodeOf([&] { ReadInstrumentInformation(instrumentTooLarge.View(), information); }), 21u);
}

TEST(YepValueItems, SpectrumFormLocatesItemsByItsHeadWords)
{
  RecordBytes record;
  record.Item(8, pairs(1, {{5, 42}}));
  const uint32_t first = 112;
  const auto length = static_cast<uint32_t>(record.bytes.size() - 112);
  // In this form, offset 8 of the head holds the start of the items and offset 32 their length.
  // The total in the first word stays 0 here, so the decoder cannot depend on it.
  std::memcpy(record.bytes.data() + 8, &first, 4);
  std::memcpy(record.bytes.data() + 32, &length, 4);
  ParameterValues<double> doubles;
  ParameterValues<int> ints;
  record.View().DecodeSpectrumParameterValues(doubles, ints, {{5, kParameterInt}});
  EXPECT_EQ(ints, (ParameterValues<int>{{5, 42}}));

  // A single byte more than the record holds is already a short read.
  const uint32_t tooLong = length + 1;
  std::memcpy(record.bytes.data() + 32, &tooLong, 4);
  EXPECT_EQ(yep_test::ZflCodeOf([&] { record.View().DecodeSpectrumParameterValues(doubles, ints, {}); }), 21u);
}

TEST(YepValueItems, InstrumentInformationRecord)
{
  yep_test::CBinary info;
  info << uint32_t{0xAB03D4E9} << int32_t{1} << int32_t{4} << int32_t{5};
  yep_test::Text(info, "a");
  yep_test::Text(info, "b");
  yep_test::Text(info, "Trap Nine");
  while (info.GetSize() % 4 != 0) info << uint8_t{0};
  std::vector<uint8_t> body(4);
  // The length is stored in words of 4 bytes, which is why the record is first padded with zeros
  // to a multiple of 4.
  const auto words = static_cast<uint32_t>(info.GetSize() / 4);
  std::memcpy(body.data(), &words, 4);
  body.insert(body.end(), info.Bytes().begin(), info.Bytes().end());
  RecordBytes record;
  // An item of another kind comes first, so the reader has to walk to kind 18 instead of taking
  // the first item.
  record.Item(8, pairs(0, {})).Item(18, body).Close();
  InstrumentInformation information;
  ASSERT_TRUE(ReadInstrumentInformation(record.View(), information));
  EXPECT_EQ(information.instrumentName, "Trap Nine");
  EXPECT_EQ(information.secondNumber, 5);

  RecordBytes without;
  without.Item(8, pairs(0, {})).Close();
  // A record without that item is an ordinary case: the answer is false, not an exception.
  EXPECT_FALSE(ReadInstrumentInformation(without.View(), information));
}
