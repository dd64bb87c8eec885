// Binary streams: buffers, readers, the history reader, typed values, counts, strings,
// arrays and versions, with the bounds that protect against bad counts.

#include <cstdint>
#include <string>
#include <vector>

#include <boost/numeric/conversion/cast.hpp>
#include <gtest/gtest.h>

#include "zfl/binary.h"
#include "zfl/binary_operators.h"
#include "zfl/binary_reader.h"
#include "zfl/i_history_binary.h"
#include "zfl/version_number.h"
#include "zfl/zfl_supp_exception.h"

using namespace ZDAL::ZFL::GENERIC;

namespace {

std::vector<uint8_t> bytesOf(const CBinary& buffer)
{
  return buffer.Bytes();
}

CBinary bufferOf(const std::vector<uint8_t>& bytes)
{
  return CBinary(bytes.data(), bytes.size());
}

// Runs `action`; returns the ZFL code it threw, or -1.
template <typename Action>
long zflCode(Action action, std::string* extra = nullptr)
{
  // Only a ZFL exception is turned into a code; another exception type passes through and fails
  // the calling test. The message is copied to `extra` only when something was caught, so after a
  // -1 it still holds its former text.
  try {
    action();
  } catch (const CZflSuppException& error) {
    if (extra != nullptr) *extra = error.m_message;
    return error.m_zflErrorCode;
  }
  return -1;
}

TEST(BinaryStreams, CStringBytesAndCountWidths)
{
  CBinary narrow;
  // The count is 3, not 2, because the CString form includes the terminating null in it. The first
  // four bytes are the magic number 0xBFAB271D in little-endian order.
  narrow << std::string("ab");
  EXPECT_EQ(bytesOf(narrow), (std::vector<uint8_t>{0x1D, 0x27, 0xAB, 0xBF, 0x03, 0, 0, 0, 0x61, 0x62, 0x00}));

  CBinary wide;
  // The storage flag widens the count from four to eight bytes and leaves the magic number, the
  // letters and the null as they were.
  wide.SetFlags(kBinaryStorage64);
  WriteCString(wide, "ab");
  EXPECT_EQ(bytesOf(wide), (std::vector<uint8_t>{0x1D, 0x27, 0xAB, 0xBF, 3, 0, 0, 0, 0, 0, 0, 0, 0x61, 0x62, 0}));
  CBinaryReader wideReader(wide);
  // Nothing in the bytes tells how wide the count is, so the reader is given the same flag as the
  // writer; with a four-byte count it would take the upper half of the count for text.
  wideReader.SetFlags(kBinaryStorage64);
  std::string text;
  ReadCString(wideReader, text);
  EXPECT_EQ(text, "ab");

  // Read as one little-endian 64-bit count this is 2^32 + 5 = 4294967301. It does not fit into 32
  // bits, and the cast must throw rather than cut it down to 5.
  const CBinary upperHalf = bufferOf({5, 0, 0, 0, 1, 0, 0, 0});
  CBinaryReader reader(upperHalf);
  reader.SetFlags(kBinaryStorage64);
  EXPECT_THROW(ReadCount(reader), boost::numeric::bad_numeric_cast);
}

TEST(BinaryStreams, StringFormsRoundTripAndRefuseOthers)
{
  CBinary buffer;
  // The second string is put together by hand: magic number, 32-bit count, then the letters. Here
  // the count is 3 for "xyz", as this form has no terminating null.
  buffer << std::string("hello") << MagicStdString() << uint32_t{3} << uint8_t{'x'} << uint8_t{'y'} << uint8_t{'z'};
  CBinaryReader reader(buffer);
  std::string first;
  std::string second;
  reader >> first >> second;
  EXPECT_EQ(first, "hello");
  EXPECT_EQ(second, "xyz");

  // The bytes 1, 2, 3, 4 read in little-endian order give the 0x4030201 that the message quotes.
  const CBinary wrongMagic = bufferOf({1, 2, 3, 4, 0, 0, 0, 0});
  CBinaryReader wrong(wrongMagic);
  std::string extra;
  EXPECT_EQ(zflCode([&] { wrong >> first; }, &extra), 25);
  EXPECT_EQ(extra, "Reading wrong CMagicNumber from CBinaryReader (Found 0x4030201 (<unknown number>) but expected "
                   "0xbfab271d (CString-ASCII))");

  CBinaryReader refused(buffer);
  // The form takes 4 bytes of magic number, 4 of count, 5 letters and a null, which makes 14.
  refused.Skip(14);  // past the CString form
  // The CString form can be read with 64-bit counts, but the std::string form that follows here is
  // refused with code 22 under the same flag.
  refused.SetFlags(kBinaryStorage64);
  EXPECT_EQ(zflCode([&] { refused >> second; }), 22);
}

TEST(BinaryStreams, ReadingOutOfBoundsKeepsThePosition)
{
  const CBinary buffer(std::vector<uint8_t>(98, 7).data(), 98);
  CBinaryReader reader(buffer);
  // Two bytes are left behind offset 96, so a four-byte read must fail as a whole and not hand out
  // the two.
  reader.Seek(0, 96);
  uint32_t value = 0;
  std::string extra;
  EXPECT_EQ(zflCode([&] { reader >> value; }, &extra), 21);
  EXPECT_EQ(extra, "Reading from CBinaryReader out of bounds (Trying to read 4 bytes from buffer of size 98 at offset 96)");
  EXPECT_EQ(reader.GetPosition(), 96u);
  // A count near 2^32 must not wrap around the bounds check.
  EXPECT_EQ(zflCode([&] { reader.Read(&value, 0xFFFFFFF0u); }), 21);
  // In 32 bits 96 + 0xFFFFFFF0 wraps to 80, which is below the size of 98, so a check on that sum
  // would let the read through. The unchanged position shows that the refused read consumed
  // nothing.
  EXPECT_EQ(reader.GetPosition(), 96u);
}

TEST(BinaryStreams, CountsBeyondTheDataFailWithoutAllocating)
{
  // Each form with a count of about 4 billion and a few bytes behind it.
  const std::vector<std::vector<uint8_t>> forms = {
      {0xF0, 0xFF, 0xFF, 0xFF, 1, 2},                                // a CBinary
      {0x1D, 0x27, 0xAB, 0xBF, 0xF0, 0xFF, 0xFF, 0x7F, 1, 2},        // CString form
      {0x1D, 0x27, 0xAB, 0xBF, 0xF0, 0xFF, 0xFF, 0xFF, 1, 2},        // std::string, CString-ASCII
      {0x10, 0x96, 0xA2, 0xBF, 0xF0, 0xFF, 0xFF, 0xFF, 1, 2},        // std::string, std_string_ascii
      {0x01, 0x00, 0xA0, 0xBF, 0xF0, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4},  // an array of ints
  };
  for (size_t i = 0; i < forms.size(); ++i) {
    const CBinary buffer = bufferOf(forms[i]);
    CBinaryReader reader(buffer);
    CBinary bytes;
    std::string text;
    std::vector<int32_t> items;
    // The index selects the read that fits the form, so the order of `forms` and these conditions
    // must change together. Forms 2 and 3 share a read because the string operator accepts both
    // magic numbers.
    const long code = zflCode([&] {
      if (i == 0) reader >> bytes;
      if (i == 1) ReadCString(reader, text);
      if (i == 2 || i == 3) reader >> text;
      if (i == 4) reader >> items;
    });
    // Code 21 is the one for reading out of bounds: the count has been held against the bytes
    // left, not passed on as a size to allocate.
    EXPECT_EQ(code, 21) << "form " << i;
  }
}

TEST(BinaryStreams, ArraysPairsAndBuffersRoundTrip)
{
  CBinary buffer;
  // The tuple markers change what is stored for the pairs, so the reader below gets the same two
  // flags before its first read.
  buffer.SetFlags(kBinaryStorage32 | kBinaryTupleMarkers);
  const std::vector<std::pair<int32_t, double>> pairs = {{1, 0.5}, {7, 2.0}};
  // The empty vector in the middle checks that a count of zero is stored and read without shifting
  // the vector after it.
  const std::vector<std::vector<int32_t>> nested = {{1, 2}, {}, {3}};
  const CBinary block = bufferOf({9, 8, 7});
  buffer << pairs << nested << block << true << int16_t{-2} << int64_t{1} << 1.5f;

  CBinaryReader reader(buffer);
  reader.SetFlags(kBinaryStorage32 | kBinaryTupleMarkers);
  std::vector<std::pair<int32_t, double>> pairsBack;
  std::vector<std::vector<int32_t>> nestedBack;
  CBinary blockBack;
  bool flag = false;
  int16_t small = 0;
  int64_t big = 0;
  float single = 0;
  // The values have to be read in the order and with the types in which they were written, since
  // the reader takes the width of each plain number from its variable.
  reader >> pairsBack >> nestedBack >> blockBack >> flag >> small >> big >> single;
  EXPECT_EQ(pairsBack, pairs);
  EXPECT_EQ(nestedBack, nested);
  EXPECT_EQ(blockBack, block);
  // A buffer that was read from a stream stands at its own end, here 3, so that further writes
  // append to it.
  EXPECT_EQ(blockBack.GetPosition(), 3u);
  EXPECT_TRUE(flag);
  EXPECT_EQ(small, -2);
  EXPECT_EQ(big, 1);
  EXPECT_EQ(single, 1.5f);
  // Being at the end proves that each read took exactly the bytes its write produced; equal values
  // alone would not show leftovers.
  EXPECT_TRUE(reader.AtEnd());
}

TEST(BinaryStreams, SeekWriteAndResize)
{
  CBinary ten(std::vector<uint8_t>(10, 1).data(), 10);
  CBinaryReader reader(ten);
  // Origin 0 counts from the start, 1 from the current position and 2 from the end. An offset of 0
  // from the end is a legal position, 10, although no byte is there to read.
  reader.Seek(2, 0);
  EXPECT_EQ(reader.GetPosition(), 10u);
  EXPECT_EQ(zflCode([&] { reader.Seek(2, 11); }), 24);
  reader.Seek(0, 0);
  // One byte before position 0 is refused with the same code as a position beyond the end.
  EXPECT_EQ(zflCode([&] { reader.Seek(1, -1); }), 24);
  reader.Seek(7, 5);  // an unknown origin changes nothing
  EXPECT_EQ(reader.GetPosition(), 0u);

  CBinary five = bufferOf({1, 2, 3, 4, 5});
  five.Seek(0, 4);
  const uint8_t three[3] = {9, 9, 9};
  // Writing at position 4 replaces the last byte and grows the buffer by two, from 5 to 7 bytes,
  // which leaves the position at 7.
  five.Write(three, 3);
  EXPECT_EQ(bytesOf(five), (std::vector<uint8_t>{1, 2, 3, 4, 9, 9, 9}));
  five.Resize(10);
  EXPECT_EQ(five.GetSize(), 10u);
  EXPECT_EQ(five.GetPosition(), 7u);
  // Growing left the position at 7, but shrinking to 2 must pull it back, or it would point past
  // the data.
  five.Resize(2);
  EXPECT_EQ(five.GetPosition(), 2u);

  const CBinary empty;
  CBinaryReader emptyReader(empty);
  uint8_t byte = 0;
  // On an empty buffer even a read of zero bytes throws, with code 2 and not the out-of-bounds 21,
  // whereas ReadSome simply reports that it got nothing.
  EXPECT_EQ(zflCode([&] { emptyReader.Read(&byte, 0); }), 2);
  EXPECT_EQ(emptyReader.ReadSome(&byte, 1), 0u);
  EXPECT_EQ(zflCode([&] { empty.GetData(); }), 20);
}

TEST(BinaryStreams, VersionsCheckWhatTheyRead)
{
  CBinary buffer;
  buffer << CVersionNumber(1, 0);
  EXPECT_EQ(bytesOf(buffer), (std::vector<uint8_t>{1, 0, 0, 0}));
  CBinaryReader reader(buffer);
  // A version that is already set serves as an expectation: reading 1.0 into it throws instead of
  // overwriting it. An unset one, as used further down, takes whatever is stored.
  CVersionNumber expected(1, 1);
  std::string extra;
  EXPECT_EQ(zflCode([&] { reader >> expected; }, &extra), 32);
  EXPECT_EQ(extra, "Reading wrong CVersionNumber from CBinaryReader (Found V1.0 but expecting V1.1)");

  CBinaryReader again(buffer);
  CVersionNumber unset;
  again >> unset;
  // The major number goes into the upper 16 bits, so 1.0 becomes 1 * 65536 + 0 = 0x10000.
  EXPECT_EQ(unset.AsLong(), 0x10000u);
  EXPECT_EQ(zflCode([] { CVersionNumber().AsLong(); }), 27);
  EXPECT_EQ(zflCode([&] { buffer << CVersionNumber(); }), 31);
  // The major number decides first; the larger minor number of 1.9 does not count against 2.0.
  EXPECT_TRUE(CVersionNumber(2, 0) > CVersionNumber(1, 9));
}

// A source that counts what is asked of it.
class CountingSource : public IBinaryBase {
public:
  explicit CountingSource(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
  void Read(void* destination, uint32_t count) override
  {
    // When the bytes run short, ReadSome has already consumed what was left, so this source stands
    // at its end after the throw.
    if (ReadSome(destination, count) < count) throw CZflSuppException(21);
  }
  uint32_t ReadSome(void* destination, uint32_t count) override
  {
    ++m_calls;
    // Limiting the count to what is left keeps the copy inside the vector; at the end it gives 0
    // and copies nothing.
    const uint32_t n = std::min<uint32_t>(count, static_cast<uint32_t>(m_bytes.size() - m_position));
    std::copy_n(m_bytes.begin() + m_position, n, static_cast<uint8_t*>(destination));
    m_position += n;
    return n;
  }
  // Stops at the end, so a count larger than the rest leaves the source in the AtEnd state.
  void Skip(uint32_t count) override { m_position = std::min<size_t>(m_bytes.size(), m_position + count); }
  bool AtEnd() const override { return m_position == m_bytes.size(); }

  // Counts the calls of ReadSome, including those made through Read; Skip and AtEnd leave it
  // alone.
  int m_calls = 0;

private:
  std::vector<uint8_t> m_bytes;
  size_t m_position = 0;
};

TEST(BinaryStreams, HistoryReplaysWithoutTouchingTheSource)
{
  CountingSource source({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  source.SetFlags(kBinaryStorage64);
  {
    IHistoryBinary history(source, true);
    // The history starts out with 32-bit storage of its own, whatever flags the source had, here
    // the 64-bit one.
    EXPECT_EQ(history.GetFlags(), uint32_t{kBinaryStorage32});
    uint8_t first[8];
    uint8_t second[8];
    history.Read(first, 8);
    // Taken after the first read and compared after the replay: an unchanged number shows that the
    // second eight bytes came from the history's own record.
    const int calls = source.m_calls;
    history.SetPosition(0);
    history.Read(second, 8);
    EXPECT_EQ(source.m_calls, calls);
    EXPECT_EQ(std::vector<uint8_t>(second, second + 8), std::vector<uint8_t>(first, first + 8));
    // Eight bytes have been read so far, so 8 is the furthest position that can be returned to.
    EXPECT_EQ(zflCode([&] { history.SetPosition(9); }), 24);
    uint8_t rest[4];
    EXPECT_EQ(zflCode([&] { history.Read(rest, 4); }), 21);  // only two are left
    history.SetPosition(0);
    history.Skip(IBinaryBase::kSkipToEnd);
    EXPECT_TRUE(history.AtEnd());
    history.SetFlags(kBinaryStorage32 | kBinaryTupleMarkers);
  }
  // With the history gone, the source carries the flags last set on the history and not the 64-bit
  // flag it began with.
  EXPECT_EQ(source.GetFlags(), uint32_t{kBinaryStorage32 | kBinaryTupleMarkers});
}

}  // namespace
