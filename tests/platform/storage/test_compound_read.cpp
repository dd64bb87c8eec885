// Reading compound files made by the test writer: contents read back byte-identical through the
// mini stream and regular sectors, in version 3 and 4 files; lookup, listing, seeking and short
// reads; name errors.

#include <gtest/gtest.h>

#include <thread>

#include "compound_file_writer.h"
#include "platform/storage/name_case.h"
#include "platform/storage/open_storage_file.h"
#include "platform/storage/storage_error.h"
#include "storage_test_support.h"

namespace {

using storage::ElementType;
using storage::SeekOrigin;
using storage::StorageError;
using storage_test::Node;
using storage_test::patternData;
using storage_test::readToEnd;

// Sizes around the mini-stream cutoff (4096) and the sector sizes (512, 4096).
const std::vector<size_t> kSizes = {0, 3, 63, 64, 65, 511, 512, 4095, 4096, 4097, 100 * 1024};

// The size is the name, for example S4096, so a test can find a stream from its size alone.
std::wstring sizeName(size_t size) {
  return L"S" + std::to_wstring(size);
}

// Builds the same stream names and sizes twice, in the root and in Outer/Inner, but with different
// seeds: S63, at index 2, uses 102 in the root and 2 in Inner. A lookup that ends in the wrong
// storage is then not hidden by matching names and sizes.
Node sampleTree() {
  std::vector<Node> inner;
  std::vector<Node> top;
  for (size_t i = 0; i < kSizes.size(); ++i) {
    inner.push_back(Node::stream(sizeName(kSizes[i]), patternData(kSizes[i], static_cast<uint32_t>(i))));
    top.push_back(Node::stream(sizeName(kSizes[i]), patternData(kSizes[i], static_cast<uint32_t>(100 + i))));
  }
  // Outer mixes a storage and a stream, which the listing test needs to see both element types;
  // Empty covers a storage without children.
  top.push_back(Node::storage(L"Outer", {Node::storage(L"Inner", inner), Node::stream(L"Note", "outer note")}));
  top.push_back(Node::storage(L"Empty", {}));
  return Node::storage(L"", top);
}

// One file layout to test. The label becomes part of the test name, so it must be unique and made
// of letters, digits and underscores.
struct Variant {
  const char* label;
  uint16_t majorVersion;
  bool interleave;
};

class CompoundReadTest : public ::testing::TestWithParam<Variant> {
 protected:
  // Writes the sample tree in the layout of the current parameter and returns its path. It calls
  // GetParam, so it works only inside a TEST_P.
  std::string writeSample() {
    storage_test::WriteOptions options;
    options.majorVersion = GetParam().majorVersion;
    options.interleaveStreams = GetParam().interleave;
    const std::string path = storage_test::makeTestFolder() + "/sample.cfb";
    storage_test::writeCompoundFile(sampleTree(), options).save(path);
    return path;
  }
};

TEST_P(CompoundReadTest, EveryStreamReadsBackByteIdentical) {
  const auto root = storage::openStorageFile(writeSample());
  const auto outer = root->openStorage(L"Outer");
  const auto inner = outer->openStorage(L"Inner");
  for (size_t i = 0; i < kSizes.size(); ++i) {
    // Names the size in a failure message, since the same checks run for each entry of kSizes.
    SCOPED_TRACE(kSizes[i]);
    const auto top = root->openStream(sizeName(kSizes[i]));
    EXPECT_EQ(top->size(), kSizes[i]);
    EXPECT_EQ(readToEnd(*top), patternData(kSizes[i], static_cast<uint32_t>(100 + i)));
    const auto nested = inner->openStream(sizeName(kSizes[i]));
    // One big read and odd-sized chunks cross sector borders differently.
    EXPECT_EQ(readToEnd(*nested, 1 << 20), patternData(kSizes[i], static_cast<uint32_t>(i)));
    // The read before left the position at the end; without going back the next one would return
    // nothing.
    nested->seek(0, SeekOrigin::Begin);
    // 77 does not divide 64, 512 or 4096: already the first chunk, bytes 0 to 76, runs over the
    // 64-byte mini-sector border.
    EXPECT_EQ(readToEnd(*nested, 77), patternData(kSizes[i], static_cast<uint32_t>(i)));
  }
  EXPECT_EQ(readToEnd(*outer->openStream(L"Note")), "outer note");
}

// Compound files order names by length first and by upper-cased units only among equal lengths.
// That is why Note, with four units, comes before Inner with five, although the alphabet says
// otherwise.
TEST_P(CompoundReadTest, StoragesListTheirElementsInNameOrder) {
  const auto root = storage::openStorageFile(writeSample());
  // The root carries this fixed name even though sampleTree gives its root node an empty one.
  EXPECT_EQ(root->name(), L"Root Entry");
  const auto outer = root->openStorage(L"Outer");
  const std::vector<storage::ElementInfo> elements = outer->elements();
  ASSERT_EQ(elements.size(), 2u);
  EXPECT_EQ(elements[0].name, L"Note");
  EXPECT_EQ(elements[0].type, ElementType::Stream);
  EXPECT_EQ(elements[0].size, 10u);
  EXPECT_EQ(elements[1].name, L"Inner");
  EXPECT_EQ(elements[1].type, ElementType::Storage);
  EXPECT_EQ(root->openStorage(L"Empty")->elements().size(), 0u);

  const std::vector<storage::ElementInfo> top = root->elements();
  // The streams of kSizes plus the storages Outer and Empty.
  ASSERT_EQ(top.size(), kSizes.size() + 2);
  // Starts at 1 to compare each element with the one before it. The order is strict, so a name
  // listed twice fails as well.
  for (size_t i = 1; i < top.size(); ++i) {
    EXPECT_TRUE(storage_test::compoundNameLess(top[i - 1].name, top[i].name));
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, CompoundReadTest,
                         ::testing::Values(Variant{"v3", 3, false}, Variant{"v3_interleaved", 3, true},
                                           Variant{"v4", 4, false}, Variant{"v4_interleaved", 4, true}),
                         [](const ::testing::TestParamInfo<Variant>& info) { return info.param.label; });

// Works on one small file with default write options. Idx, with 300 bytes, lies below the
// mini-stream cutoff and Big, with 9000, above it, so both ways of reading are reached.
class CompoundApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = storage_test::makeTestFolder() + "/api.cfb";
    const Node tree = Node::storage(
        L"", {Node::stream(L"Idx", patternData(300, 1)), Node::stream(L"Big", patternData(9000, 2)),
              Node::storage(L"SampleSubtree", {Node::stream(L"SampleTable", "table")}),
              Node::stream(L"\u00e9t\u00e9\u0434", "accented")});
    storage_test::writeCompoundFile(tree).save(path_);
  }
  std::string path_;
};

TEST_F(CompoundApiTest, NamesMatchIgnoringCase) {
  const auto root = storage::openStorageFile(path_);
  for (const std::wstring name : {L"Idx", L"idx", L"IDX", L"iDx"}) {
    // The name reported is the one stored in the file, not the spelling used to open it.
    EXPECT_EQ(root->openStream(name)->name(), L"Idx");
  }
  EXPECT_EQ(root->openStorage(L"samplesubtree")->openStream(L"SAMPLETABLE")->size(), 5u);
  // Upper-case accented Latin and Cyrillic letters find the lower-case name, so the matching
  // reaches beyond ASCII.
  EXPECT_EQ(root->openStream(L"\u00c9T\u00c9\u0414")->size(), 8u);
}

TEST_F(CompoundApiTest, OpeningFailsWithTheStorageResultCodes) {
  const auto root = storage::openStorageFile(path_);
  struct Case {
    std::wstring name;
    bool asStorage;
    HRESULT expected;
  };
  const std::vector<Case> cases = {
      {L"Missing", false, STG_E_FILENOTFOUND},
      {L"Missing", true, STG_E_FILENOTFOUND},
      {L"Idx", true, STG_E_FILENOTFOUND},            // a stream asked for as a storage
      {L"SampleSubtree", false, STG_E_FILENOTFOUND},  // a storage asked for as a stream
      {L"Idx2", false, STG_E_FILENOTFOUND},
      {L"", false, STG_E_INVALIDNAME},
      {std::wstring(32, L'a'), false, STG_E_INVALIDNAME},
      {L"a/b", true, STG_E_INVALIDNAME},
      {L"a\\b", false, STG_E_INVALIDNAME},
      {L"a:b", false, STG_E_INVALIDNAME},
      {L"a!b", false, STG_E_INVALIDNAME},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(storage::nameForMessage(c.name));
    try {
      if (c.asStorage) {
        root->openStorage(c.name);
      } else {
        root->openStream(c.name);
      }
      // Reached only if the call did not throw.
      ADD_FAILURE() << "no error";
    } catch (const StorageError& error) {
      EXPECT_EQ(error.code(), c.expected) << error.what();
    }
  }
}

TEST_F(CompoundApiTest, SeekAndShortReads) {
  const auto root = storage::openStorageFile(path_);
  const auto stream = root->openStream(L"Big");
  const std::string expected = patternData(9000, 2);
  char buffer[16] = {};

  // Reads bytes 4090 to 4101 and so crosses offset 4096, which is a sector border with 512-byte as
  // well as 4096-byte sectors.
  EXPECT_EQ(stream->seek(4090, SeekOrigin::Begin), 4090u);
  ASSERT_EQ(stream->read(buffer, 12), 12u);
  EXPECT_EQ(std::string(buffer, 12), expected.substr(4090, 12));
  EXPECT_EQ(stream->position(), 4102u);

  // Counts from where the read ended: 4102 - 2 = 4100. The next seek counts from the size: 9000 -
  // 5 = 8995, which leaves 5 bytes to read.
  EXPECT_EQ(stream->seek(-2, SeekOrigin::Current), 4100u);
  EXPECT_EQ(stream->seek(-5, SeekOrigin::End), 8995u);
  EXPECT_EQ(stream->read(buffer, 16), 5u);  // short read at the end
  EXPECT_EQ(std::string(buffer, 5), expected.substr(8995));
  EXPECT_EQ(stream->read(buffer, 16), 0u);

  EXPECT_EQ(stream->seek(100, SeekOrigin::End), 9100u);  // beyond the end is allowed
  EXPECT_EQ(stream->read(buffer, 16), 0u);

  // Each of these targets lies before the start of the stream: -1 directly, 9000 - 9001 = -1 from
  // the end, and the smallest offset added to position 10.
  for (const auto& [offset, origin] : std::vector<std::pair<int64_t, SeekOrigin>>{
           {-1, SeekOrigin::Begin}, {-9001, SeekOrigin::End}, {INT64_MIN, SeekOrigin::Current}}) {
    // Sets a known position, so that the check after the refused seek can show it did not move.
    stream->seek(10, SeekOrigin::Begin);
    try {
      stream->seek(offset, origin);
      ADD_FAILURE() << "seek to " << offset << " accepted";
    } catch (const StorageError& error) {
      EXPECT_EQ(error.code(), STG_E_INVALIDFUNCTION);
    }
    EXPECT_EQ(stream->position(), 10u);
  }
  // The largest position is itself accepted, but going further is not. INT64_MAX + INT64_MAX is
  // 2^64 - 2, which would still fit an unsigned 64-bit value, so the sum has to be checked against
  // the signed limit.
  stream->seek(INT64_MAX, SeekOrigin::Begin);
  EXPECT_THROW(stream->seek(INT64_MAX, SeekOrigin::Current), StorageError);
  EXPECT_THROW(stream->seek(1, SeekOrigin::Current), StorageError);
}

TEST_F(CompoundApiTest, StreamsOutliveTheStoragesTheyCameFrom) {
  // Declared outside the block so that it outlives the root and the temporary storage it was
  // opened from. The read below then depends on what the stream itself keeps alive.
  std::unique_ptr<storage::Stream> stream;
  {
    const auto root = storage::openStorageFile(path_);
    stream = root->openStorage(L"SampleSubtree")->openStream(L"SampleTable");
  }
  EXPECT_EQ(readToEnd(*stream), "table");
}

TEST_F(CompoundApiTest, StreamsOfOneFileReadOnSeveralThreads) {
  // The threads share this one root object, but each round opens its own stream, so no read
  // position is shared.
  const auto root = storage::openStorageFile(path_);
  std::vector<std::string> results(4);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < results.size(); ++t) {
    // `t` is captured by value because the loop goes on changing it. Each thread writes only its
    // own slot of `results`, and the vector is not resized meanwhile, so no lock is needed.
    threads.emplace_back([&root, &results, t] {
      for (int round = 0; round < 50; ++round) {
        // Even threads read the large stream and odd ones the small one, so both storage areas of
        // the file are in use at the same time.
        const auto stream = root->openStream(t % 2 == 0 ? L"Big" : L"Idx");
        results[t] = readToEnd(*stream, 333);
      }
    });
  }
  // The results may be read only after the joins, which also make the threads' writes visible
  // here.
  for (std::thread& thread : threads) {
    thread.join();
  }
  for (size_t t = 0; t < results.size(); ++t) {
    EXPECT_EQ(results[t], t % 2 == 0 ? patternData(9000, 2) : patternData(300, 1));
  }
}

// Version 3 files may hold anything in the high half of a stream size: only the low 32 bits count.
TEST(CompoundSizeTest, Version3IgnoresTheHighHalfOfStreamSizes) {
  const std::string path = storage_test::makeTestFolder() + "/v3size.cfb";
  storage_test::WrittenFile file = storage_test::writeCompoundFile(
      Node::storage(L"", {Node::stream(L"Small", "abc"), Node::stream(L"Large", patternData(5000, 7))}));
  // The 64-bit stream size starts at byte 120 of a directory entry, so byte 124 is its high half.
  // The low half still holds the true size, 3 here and 5000 for Large.
  file.setLe32(file.entryOffset(L"Small") + 124, 0xDEADBEEF);
  file.setLe32(file.entryOffset(L"Large") + 124, 0xFFFFFFFF);
  file.save(path);
  const auto root = storage::openStorageFile(path);
  EXPECT_EQ(readToEnd(*root->openStream(L"Small")), "abc");
  EXPECT_EQ(readToEnd(*root->openStream(L"Large")), patternData(5000, 7));
  // Both names have five units, so the letters decide and Large is listed before Small. The
  // listing must drop the high half just as reading does.
  EXPECT_EQ(root->elements().at(0).size, 5000u);
}

// More than 109 FAT sectors: the rest of the FAT is located through the DIFAT chain.
TEST(CompoundSizeTest, LargeFileUsesTheDifatChain) {
  const std::string path = storage_test::makeTestFolder() + "/difat.cfb";
  // With 512-byte sectors 9 MiB take 18432 sectors. A FAT sector maps 128 of them, which makes 144
  // FAT sectors for this stream alone, more than the 109 the header can list.
  const std::string big = patternData(9 * 1024 * 1024, 3);
  const storage_test::WrittenFile file =
      storage_test::writeCompoundFile(Node::storage(L"", {Node::stream(L"Scan", big), Node::stream(L"Tiny", "t")}));
  // Makes sure the file really has a DIFAT sector; otherwise the reads below could pass without
  // following the chain.
  ASSERT_GE(file.difatSectors.size(), 1u);
  file.save(path);
  const auto root = storage::openStorageFile(path);
  const auto stream = root->openStream(L"Scan");
  EXPECT_TRUE(readToEnd(*stream, 1 << 20) == big);
  // The last 100 bytes lie in sectors mapped by the late FAT sectors, which are found only through
  // the DIFAT.
  stream->seek(-100, SeekOrigin::End);
  EXPECT_TRUE(readToEnd(*stream) == big.substr(big.size() - 100));
  EXPECT_EQ(readToEnd(*root->openStream(L"Tiny")), "t");
}

// The reader walks sibling trees without trusting their balance or order: a tree that is one
// long chain in no particular order still lists and finds every element.
TEST(DirectoryShapeTest, UnorderedDegenerateTreeStillFindsEveryElement) {
  // As one chain this is 3000 levels deep, where a balanced tree would need about 12.
  const size_t count = 3000;
  std::vector<Node> children;
  for (size_t i = 0; i < count; ++i) {
    children.push_back(Node::stream(L"E" + std::to_wstring(i), std::to_string(i)));
  }
  // Written as a normal tree first, because the links set below need the entry indexes that the
  // writer assigns.
  storage_test::WrittenFile file = storage_test::writeCompoundFile(Node::storage(L"", children));
  // Root -> E0 -> E1 -> ... as left links in creation order (not name order), right links unused.
  file.setLe32(file.entryOffset(0) + 76, file.entryIndex.at(L"E0"));
  for (size_t i = 0; i < count; ++i) {
    const uint64_t entry = file.entryOffset(L"E" + std::to_wstring(i));
    // E1 hangs to the left of E0 although it sorts after it. A search that followed the name order
    // would turn right at E0 and find nothing.
    file.setLe32(entry + 68, i + 1 < count ? file.entryIndex.at(L"E" + std::to_wstring(i + 1)) : 0xFFFFFFFF);
    file.setLe32(entry + 72, 0xFFFFFFFF);
  }
  const std::string path = storage_test::makeTestFolder() + "/chain.cfb";
  file.save(path);

  const auto root = storage::openStorageFile(path);
  const std::vector<storage::ElementInfo> elements = root->elements();
  ASSERT_EQ(elements.size(), count);
  EXPECT_EQ(elements.front().name, L"E" + std::to_wstring(count - 1));  // in-order: deepest left first
  // Takes both ends of the chain and two entries between. The lower-case "e" also checks that the
  // search ignores case in such a tree.
  for (const size_t i : {size_t{0}, size_t{1}, size_t{1234}, count - 1}) {
    EXPECT_EQ(readToEnd(*root->openStream(L"e" + std::to_wstring(i))), std::to_string(i));
  }
}

}  // namespace
