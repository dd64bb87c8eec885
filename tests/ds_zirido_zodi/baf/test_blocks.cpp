/*
 * Exercises the low-level reading that the BAF block readers share: block heads, strings and
 * arrays addressed by offset, the walk over a region of blocks, and positioned reads from a real
 * file. Most cases run on a MemorySource with bytes laid out by hand, whose read count and
 * position are checked as well as the results. Offsets count from the start of a block, and an
 * offset of 0 means absent. Reads that leave the block or the source fail with content error 100,
 * and a wrong type or version with error 8, so the tests compare codes.
 */
#include <gtest/gtest.h>

#include "aida/aida_content_exception.h"
#include "aida/aida_file_exception.h"
#include "aidacontainer/file_access_low_stdio.h"
#include "baf_test_bytes.h"
#include "baflib/baf_util.h"
#include "zirido_test_support.h"

using namespace ZDAL::AIDA;
using namespace ZDAL::AIDA::BAF;
using namespace baf_test;

namespace {

// Runs the action and hands back the content exception it throws. If nothing is thrown it records
// a failure and returns an exception with code 0, so the caller's comparisons still run;
// exceptions of other types pass through.
template <typename F>
CAIDAContentException ContentFailure(F&& action)
{
  try {
    action();
  } catch (const CAIDAContentException& e) {
    return e;
  }
  ADD_FAILURE() << "no content failure";
  return CAIDAContentException(0, "", 0, "");
}

// With the 8-byte head this makes 44 bytes, the size the short-read and position checks below
// count on.
std::string Spectrum() { return Block(0x1001, std::string(36, '\0')); }

}  // namespace

TEST(BafBlocks, ReadFailuresNameTypeVersionAndPosition)
{
  struct Case {
    std::string bytes;
    uint16_t type;
    int code;
    int line;
    std::string message;
  };
  const Case cases[] = {
      {Spectrum(), 0x2002, 8, 103,
       "BAF: expected resource type: 8194, got: 4097 current offset: 40; expected version: 49056, got: 49056"},
      {Block(0x2002, std::string(32, '\0'), 0xBFA1), 0x2002, 8, 103,
       "BAF: expected resource type: 8194, got: 8194 current offset: 40; expected version: 49056, got: 49057"},
      {Spectrum().substr(0, 43), 0x1001, 100, 606, "reading incomplete"},
      // A size smaller than the fixed part leaves its block.
      {U32(12) + U16(0x1001) + U16(0xBFA0) + std::string(36, '\0'), 0x1001, 100, 606, "reading incomplete"},
  };
  for (const Case& c : cases) {
    MemorySource source(c.bytes);
    CBafBlock block;
    const CAIDAContentException e = ContentFailure([&] { ReadBlock(source, block, c.type); });
    EXPECT_EQ(e.GetCode(), c.code) << c.message;
    EXPECT_EQ(e.GetLine(), c.line);
    EXPECT_EQ(e.GetSourceFile(), "BAFUtil");
    EXPECT_EQ(e.GetMessage(), c.message);
  }
}

TEST(BafBlocks, TentativeReadReturnsFalseForAnotherTypeAndFailsForAnotherVersion)
{
  MemorySource other("xxxx" + Spectrum());
  other.Seek(4);
  CBafBlock block;
  EXPECT_FALSE(TryReadBlock(other, block, 0x2002));
  // A refused type leaves the position at the block's start, so the next call can try another type
  // there. The successful read then moves on 44 bytes, to 48.
  EXPECT_EQ(other.Tell(), 4u);
  EXPECT_TRUE(TryReadBlock(other, block, 0x1001));
  EXPECT_EQ(other.Tell(), 48u);
  EXPECT_EQ(block.start, 4u);

  MemorySource wrongVersion(Block(0x1001, std::string(36, '\0'), 0x1234));
  // The right type with a wrong version counts as an error, not as another kind of block.
  EXPECT_EQ(ContentFailure([&] { TryReadBlock(wrongVersion, block, 0x1001); }).GetCode(), 8);
}

TEST(BafBlocks, StringsAndImpliedLengths)
{
  // A 0x3003 block: ten u32 offsets, strings "one", "two", "three" at 64, 67, 70 and the
  // fourth offset 0, the fifth at 80, the rest 0; block size 90.
  std::string body;
  const uint32_t offsets[10] = {64, 67, 70, 0, 80, 0, 0, 0, 0, 0};
  for (uint32_t o : offsets) body += U32(o);
  // Fills up to 64, where the first string starts, allowing for the 8-byte head that Block puts in
  // front.
  body += std::string(64 - 8 - body.size(), '\0');
  body += std::string("onetwothree\0\0\0\0\0\0\0", 16) + std::string("fifth\0\0\0\0\0", 10);
  const std::string bytes = Block(0x3003, body.substr(0, 82));
  MemorySource source(bytes);
  // Lengths follow from the next offset that is set: the third string takes 80 - 70 = 10 bytes
  // because the zero offset between is skipped, and the fifth runs to the block end at 90.
  const std::vector<std::string> strings =
      ReadImpliedStrings(source, 0, 90, std::vector<uint32_t>(offsets, offsets + 10));
  EXPECT_EQ(strings[0], "one");
  EXPECT_EQ(strings[1], "two");
  EXPECT_EQ(strings[2], "three");  // runs to the fifth offset, NULs removed
  EXPECT_EQ(strings[3], "");
  EXPECT_EQ(strings[4], "fifth");

  const int readsBefore = source.reads;
  EXPECT_EQ(ReadString(source, 0, 90, 0, 5), "");
  // An offset of 0 has to be answered without touching the source.
  EXPECT_EQ(source.reads, readsBefore);
  EXPECT_EQ(ReadString(source, 0, 90, 75, 5), "");  // all NUL
  // 85 + 6 = 91 is one byte past the block end.
  EXPECT_EQ(ContentFailure([&] { ReadString(source, 0, 90, 85, 6); }).GetCode(), 100);

  // The first length would be 5 - 10, which is cut to 0 instead of wrapping. The second skips the
  // zero offset and takes 20 - 5 = 15.
  EXPECT_EQ(ImpliedLengths({10, 5, 0}, 20), (std::vector<uint32_t>{0, 15, 0}));
}

TEST(BafBlocks, StringListsKeepOnlyMatchingCounts)
{
  const std::string twoStrings("ab\0cd\0", 6);
  // A count that does not match discards the whole list; the two strings found are not returned as
  // a partial result.
  EXPECT_TRUE(SplitNulStrings(twoStrings, 3).empty());
  EXPECT_EQ(SplitNulStrings(twoStrings, 2), (std::vector<std::string>{"ab", "cd"}));
  EXPECT_TRUE(SplitNulStrings("", 0).empty());
}

TEST(BafBlocks, RegionWalkRecordsBlocksAndEndsOnEmptyOrNegativeSizes)
{
  const std::string two = Block(0x0001, std::string(8, '\0')) + Block(0x0002, std::string(8, '\0'));
  struct Case {
    std::string tail;
    size_t blocks;
  };
  const Case cases[] = {
      {Block(0x0001, std::string(8, '\0')), 3},
      {U32(0) + U16(0x0005) + U16(0xBFA0) + std::string(8, '\0'), 3},
      {U32(0xFFFFFFF0u) + U16(0x0005) + U16(0xBFA0) + std::string(8, '\0'), 3},
  };
  for (const Case& c : cases) {
    MemorySource source(two + c.tail);
    // The first list names types of which one block is kept, the second those of which all are
    // kept.
    BlockMap map = ScanBlocks(source, 0, two.size() + c.tail.size(), {{0x0002, 0x0005}, {0x0001}});
    EXPECT_EQ(map.size(), c.blocks);
    EXPECT_EQ(TakeAll(map, 0x0001).front(), 0u);
    EXPECT_EQ(FindBlock(map, 0x0002), std::optional<uint64_t>(16));
    // FindBlock takes the entry out of the map, so asking again finds nothing.
    EXPECT_FALSE(FindBlock(map, 0x0002).has_value());
  }
}

// A walk keeps the blocks of the types its reader reads, and of single-block types only the
// first: a region of many blocks of other types costs nothing to remember.
TEST(BafBlocks, RegionWalkKeepsOnlyTheTypesAskedFor)
{
  std::string region = Block(0x0002, std::string(8, '\0'));
  for (int i = 0; i < 100000; ++i) region += U32(8) + U16(0x0007) + U16(0xBFA0);
  region += Block(0x0001, std::string(8, '\0')) + Block(0x0002, std::string(8, '\0')) + Block(0x0001, "");
  MemorySource source(region);
  BlockMap map = ScanBlocks(source, 0, region.size(), {{0x0002}, {0x0001}});
  EXPECT_EQ(map.size(), 3u);
  EXPECT_EQ(map.count(0x0007), 0u);
  EXPECT_EQ(FindBlock(map, 0x0002), std::optional<uint64_t>(0));
  // The 100000 filler blocks take 8 bytes each, so the first 0x0001 block lies at 16 + 800000. The
  // second follows two 16-byte blocks later.
  EXPECT_EQ(TakeAll(map, 0x0001), (std::vector<uint64_t>{16 + 800000, 16 + 800000 + 32}));
}

TEST(BafBlocks, ArraysStayInsideTheirBlockAndTheSource)
{
  const std::string bytes = Block(0x0005, U32(16) + std::string(4, '\0') + U32(7) + U32(9));
  MemorySource source(bytes);
  EXPECT_EQ(ReadArray<uint32_t>(source, 0, 24, 16, 2), (std::vector<uint32_t>{7, 9}));
  EXPECT_TRUE(ReadArray<uint32_t>(source, 0, 24, 0, 2).empty());
  EXPECT_EQ(ContentFailure([&] { ReadArray<uint32_t>(source, 0, 24, 16, 3); }).GetCode(), 100);
  // The byte count is 2^33, which becomes 0 in 32 bits; the bounds check has to be done in a wider
  // type or this would pass.
  EXPECT_EQ(ContentFailure([&] { ReadArray<double>(source, 0, 24, 16, 0x40000000u); }).GetCode(), 100);
  // The claimed block size of 1000 would allow three values, but the source ends at 24, so its
  // real length has to count too.
  EXPECT_EQ(ContentFailure([&] { ReadArray<uint32_t>(source, 0, 1000, 16, 3); }).GetCode(), 100);
}

// A file reads at a position in one step and keeps its own position; one that cannot be
// positioned fails as its seek does.
TEST(BafBlocks, FileReadsAtAPositionWithoutMovingItsOwn)
{
  zirido_test::TempFolder folder;
  folder.Write("bytes", "0123456789");
  CONTAINER::CFileAccessLOWSTDIO file;
  ASSERT_TRUE(file.Open(folder.File("bytes"), 0));
  file.Seek(2);
  char bytes[5] = {};
  EXPECT_EQ(file.ReadAt(5, bytes, 3), 3u);
  EXPECT_EQ(std::string(bytes, 3), "567");
  EXPECT_EQ(file.Tell(), 2u);
  // Reading across the end returns the bytes that are left, and reading behind it returns 0
  // without an error.
  EXPECT_EQ(file.ReadAt(8, bytes, 5), 2u);
  EXPECT_EQ(std::string(bytes, 2), "89");
  EXPECT_EQ(file.ReadAt(20, bytes, 5), 0u);
  const auto seekFailure = [](CONTAINER::CFileAccessLOWSTDIO& source, uint64_t position) {
    char byte = 0;
    try {
      source.ReadAt(position, &byte, 1);
    } catch (const CAIDAFileException& e) {
      return e.GetCode() * 1000 + e.GetLine();
    }
    return 0;
  };
  // The position is negative as a signed 64-bit offset, so the seek refuses it.
  EXPECT_EQ(seekFailure(file, uint64_t(1) << 63), 116131);
  file.Close();
  EXPECT_EQ(seekFailure(file, 0), 116131);
}
