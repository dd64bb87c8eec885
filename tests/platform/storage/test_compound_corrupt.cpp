// Crafted bad compound files: wrong magic and header fields, truncation, sector chains that loop
// or point outside the file, directory trees that loop, absurd sizes and counts. Each must end in
// its own StorageError, never a crash, a hang or a huge allocation.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>

#include "compound_file_writer.h"
#include "platform/storage/open_storage_file.h"
#include "platform/storage/storage_error.h"
#include "storage_test_support.h"

namespace {

using storage::StorageError;
using storage_test::Node;
using storage_test::patternData;
using storage_test::WrittenFile;

constexpr uint32_t kEnd = 0xFFFFFFFE;
constexpr uint32_t kFree = 0xFFFFFFFF;

// Opens every storage and reads every stream of the tree; returns the code of the first
// failure, or S_OK when everything reads.
HRESULT firstFailure(const std::string& path) {
  try {
    // An explicit stack replaces recursion. A storage is destroyed at the end of its round while
    // the children opened from it still wait here, so they have to work without their parent
    // object.
    std::vector<std::unique_ptr<storage::Storage>> pending;
    pending.push_back(storage::openStorageFile(path));
    while (!pending.empty()) {
      std::unique_ptr<storage::Storage> current = std::move(pending.back());
      pending.pop_back();
      for (const storage::ElementInfo& element : current->elements()) {
        if (element.type == storage::ElementType::Storage) {
          pending.push_back(current->openStorage(element.name));
          continue;
        }
        const auto stream = current->openStream(element.name);
        // Catches a stream that ends early or runs long without raising an error. No case in the
        // table expects E_FAIL, so such a silent mismatch fails the test.
        if (storage_test::readToEnd(*stream, 4096).size() != element.size) {
          return E_FAIL;
        }
      }
    }
    return S_OK;
  } catch (const StorageError& error) {
    // Only StorageError becomes a result; any other exception leaves this function and makes the
    // test fail.
    return error.code();
  }
}

// Covers both storage forms: Big (5000 bytes) takes regular sectors, while Small, Inner and Leaf
// share the mini stream with 16, 2 and 1 mini sectors. Entries are numbered root 0, Small 1, Big
// 2, Sub 3, Inner 4, Deep 5, Leaf 6. Several cases depend on these sizes and this order, so a
// change here can alter what they damage.
Node sampleTree() {
  return Node::storage(L"", {Node::stream(L"Small", patternData(1000, 1)), Node::stream(L"Big", patternData(5000, 2)),
                             Node::storage(L"Sub", {Node::stream(L"Inner", patternData(100, 3)),
                                                    Node::storage(L"Deep", {Node::stream(L"Leaf", "leaf")})})});
}

// One way to damage a file. The name becomes part of the test name, so it must be unique and use
// only letters, digits and underscores.
struct Case {
  const char* name;
  uint16_t majorVersion;
  // Changes the image in memory after it is complete and before it is saved, so the rest of the
  // file stays consistent.
  std::function<void(WrittenFile&)> damage;
  HRESULT expected;
};

// The header starts at byte 0, so an offset within it is also the offset in the file.
uint64_t headerField(int offset) {
  return static_cast<uint64_t>(offset);
}

// The n-th sector of the chain that starts at `start`.
uint32_t chainSector(const WrittenFile& file, uint32_t start, int n) {
  uint32_t sector = start;
  // With n = 0 this returns the start itself. Stepping beyond the end of the chain makes fatEntry
  // throw, because the end mark lies outside the FAT.
  for (int i = 0; i < n; ++i) {
    sector = file.fatEntry(sector);
  }
  return sector;
}

const std::vector<Case>& cases() {
  // In version 3 the sample has the FAT in sector 0, the directory in 1 and 2, the mini FAT in 3,
  // the mini stream in 4 to 6 and Big in 7 to 16, 9216 bytes with the header. Big fills only 392
  // bytes of its last sector, so cutting 100 bytes removes padding and still reads, while cutting
  // 200 loses 80 bytes of data. Entry offsets 68, 72 and 76 are the left, right and child links,
  // 116 the start sector and 120 the size.
  static const std::vector<Case> all = {
      {"intact_v3", 3, [](WrittenFile&) {}, S_OK},
      {"intact_v4", 4, [](WrittenFile&) {}, S_OK},
      // Header
      {"wrong_magic", 3, [](WrittenFile& f) { f.bytes[0] = 0x50; }, STG_E_INVALIDHEADER},
      {"empty_file", 3, [](WrittenFile& f) { f.bytes.clear(); }, STG_E_INVALIDHEADER},
      {"partial_magic", 3, [](WrittenFile& f) { f.bytes.resize(7); }, STG_E_INVALIDHEADER},
      {"truncated_header", 3, [](WrittenFile& f) { f.bytes.resize(100); }, STG_E_DOCFILECORRUPT},
      {"big_endian_mark", 3, [](WrittenFile& f) { f.setLe16(headerField(28), 0xFEFF); }, STG_E_INVALIDHEADER},
      {"unknown_version", 3, [](WrittenFile& f) { f.setLe16(headerField(26), 5); }, STG_E_INVALIDHEADER},
      {"v3_with_4096_sectors", 3, [](WrittenFile& f) { f.setLe16(headerField(30), 12); }, STG_E_INVALIDHEADER},
      {"v4_with_512_sectors", 4, [](WrittenFile& f) { f.setLe16(headerField(30), 9); }, STG_E_INVALIDHEADER},
      {"mini_sector_shift", 3, [](WrittenFile& f) { f.setLe16(headerField(32), 7); }, STG_E_INVALIDHEADER},
      {"mini_cutoff", 3, [](WrittenFile& f) { f.setLe32(headerField(56), 8192); }, STG_E_INVALIDHEADER},
      {"absurd_fat_count", 3, [](WrittenFile& f) { f.setLe32(headerField(44), 0x7FFFFFFF); }, STG_E_DOCFILECORRUPT},
      {"fat_sector_outside", 3, [](WrittenFile& f) { f.setLe32(headerField(76), 0x00FFFFFF); }, STG_E_DOCFILECORRUPT},
      {"fat_count_names_free_entries", 3,
       [](WrittenFile& f) {
         f.setLe32(headerField(44), 110);  // the header's unused FAT numbers are free marks
         // Adds 120 sectors so that the file is large enough for 110 FAT sectors; the count alone
         // then does not exceed the file size, unlike in absurd_fat_count.
         f.bytes.resize(f.bytes.size() + 120 * 512);
       },
       STG_E_DOCFILECORRUPT},
      {"directory_start_outside", 3, [](WrittenFile& f) { f.setLe32(headerField(48), 0x10000); }, STG_E_DOCFILECORRUPT},
      {"mini_fat_count_absurd", 3, [](WrittenFile& f) { f.setLe32(headerField(64), 0x40000000); }, STG_E_DOCFILECORRUPT},
      // Truncation
      {"cut_after_first_sector", 3, [](WrittenFile& f) { f.bytes.resize(1024); }, STG_E_DOCFILECORRUPT},
      {"cut_in_big_stream", 3, [](WrittenFile& f) { f.bytes.resize(f.bytes.size() - 1500); }, STG_E_DOCFILECORRUPT},
      {"cut_in_last_data_bytes", 3, [](WrittenFile& f) { f.bytes.resize(f.bytes.size() - 200); }, STG_E_DOCFILECORRUPT},
      {"cut_in_padding_only", 3, [](WrittenFile& f) { f.bytes.resize(f.bytes.size() - 100); }, S_OK},
      {"v4_cut_in_header_sector", 4, [](WrittenFile& f) { f.bytes.resize(2048); }, STG_E_DOCFILECORRUPT},
      // FAT chains
      {"fat_self_loop", 3, [](WrittenFile& f) { f.setFatEntry(f.startSector.at(L"Big"), f.startSector.at(L"Big")); },
       STG_E_DOCFILECORRUPT},
      {"fat_two_cycle", 3,
       [](WrittenFile& f) { f.setFatEntry(chainSector(f, f.startSector.at(L"Big"), 1), f.startSector.at(L"Big")); },
       STG_E_DOCFILECORRUPT},
      {"fat_points_outside", 3, [](WrittenFile& f) { f.setFatEntry(f.startSector.at(L"Big"), 0x00100000); },
       STG_E_DOCFILECORRUPT},
      {"fat_points_to_free_mark", 3, [](WrittenFile& f) { f.setFatEntry(f.startSector.at(L"Big"), kFree); },
       STG_E_DOCFILECORRUPT},
      {"fat_chain_ends_early", 3, [](WrittenFile& f) { f.setFatEntry(f.startSector.at(L"Big"), kEnd); },
       STG_E_DOCFILECORRUPT},
      {"stream_starts_outside", 3, [](WrittenFile& f) { f.setLe32(f.entryOffset(L"Big") + 116, 0x00200000); },
       STG_E_DOCFILECORRUPT},
      {"v4_fat_loop", 4, [](WrittenFile& f) { f.setFatEntry(f.startSector.at(L"Big"), f.startSector.at(L"Big")); },
       STG_E_DOCFILECORRUPT},
      {"directory_chain_loop", 3, [](WrittenFile& f) { f.setFatEntry(f.firstDirectorySector, f.firstDirectorySector); },
       STG_E_DOCFILECORRUPT},
      {"mini_stream_chain_loop", 3,
       [](WrittenFile& f) {
         // Big starts at sector 7, which gives 4. This holds only while the mini stream takes 3
         // sectors (19 mini sectors, 1216 bytes) and Big is the first regular stream.
         const uint32_t first = f.startSector.at(L"Big") - 3;  // the mini stream's 3 sectors precede Big
         // Links sector 5 back to sector 4, so the chain goes round without reaching sector 6.
         f.setFatEntry(first + 1, first);
       },
       STG_E_DOCFILECORRUPT},
      {"mini_fat_loop", 3, [](WrittenFile& f) { f.setMiniFatEntry(f.startSector.at(L"Small") + 2, f.startSector.at(L"Small")); },
       STG_E_DOCFILECORRUPT},
      {"mini_fat_points_outside", 3, [](WrittenFile& f) { f.setMiniFatEntry(f.startSector.at(L"Small"), 5000); },
       STG_E_DOCFILECORRUPT},
      // Directory tree
      {"root_not_a_root", 3, [](WrittenFile& f) { f.bytes[f.entryOffset(0) + 66] = 1; }, STG_E_DOCFILECORRUPT},
      {"storage_contains_itself", 3,
       [](WrittenFile& f) { f.setLe32(f.entryOffset(L"Sub") + 76, f.entryIndex.at(L"Sub")); }, STG_E_DOCFILECORRUPT},
      {"leaf_links_to_ancestor", 3,
       [](WrittenFile& f) { f.setLe32(f.entryOffset(L"Sub/Deep/Leaf") + 68, f.entryIndex.at(L"Sub/Deep")); },
       STG_E_DOCFILECORRUPT},
      {"sibling_links_to_itself", 3,
       [](WrittenFile& f) { f.setLe32(f.entryOffset(L"Sub/Inner") + 72, f.entryIndex.at(L"Sub/Inner")); },
       STG_E_DOCFILECORRUPT},
      {"sibling_links_to_root", 3, [](WrittenFile& f) { f.setLe32(f.entryOffset(L"Sub/Inner") + 72, 0); },
       STG_E_DOCFILECORRUPT},
      {"link_outside_directory", 3, [](WrittenFile& f) { f.setLe32(f.entryOffset(L"Small") + 68, 1000); },
       STG_E_DOCFILECORRUPT},
      {"link_to_unused_entry", 3, [](WrittenFile& f) { f.setLe32(f.entryOffset(L"Small") + 68, 7); },
       STG_E_DOCFILECORRUPT},
      // Sizes
      {"v3_stream_larger_than_file", 3, [](WrittenFile& f) { f.setLe32(f.entryOffset(L"Big") + 120, 0xFFFFF000); },
       STG_E_DOCFILECORRUPT},
      {"v4_stream_size_absurd", 4, [](WrittenFile& f) { f.setLe64(f.entryOffset(L"Big") + 120, uint64_t{1} << 60); },
       STG_E_DOCFILECORRUPT},
      {"v4_mini_stream_size_absurd", 4, [](WrittenFile& f) { f.setLe64(f.entryOffset(0) + 120, uint64_t{1} << 50); },
       STG_E_DOCFILECORRUPT},
      {"mini_stream_shorter_than_streams", 3, [](WrittenFile& f) { f.setLe32(f.entryOffset(0) + 120, 128); },
       STG_E_DOCFILECORRUPT},
  };
  return all;
}

// Runs its test body once per table row, so each kind of damage passes or fails under its own
// name.
class CorruptFileTest : public ::testing::TestWithParam<Case> {};

TEST_P(CorruptFileTest, FailsWithItsOwnError) {
  // Every case starts from a newly written image, so damage does not carry over between cases.
  WrittenFile file = storage_test::writeCompoundFile(sampleTree(), {GetParam().majorVersion, false});
  GetParam().damage(file);
  const std::string path = storage_test::makeTestFolder() + "/bad.cfb";
  file.save(path);
  EXPECT_EQ(firstFailure(path), GetParam().expected);
}

// Uses the case name as the suffix in place of gtest's running number, which allows a single case
// to be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Files, CorruptFileTest, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// Here the path itself is at fault or names something other than a compound file, so the expected
// codes tell a missing file, a missing folder, a folder and an empty name apart.
TEST(CorruptPathTest, PathsThatAreNoFileFailWithTheirCodes) {
  const std::string folder = storage_test::makeTestFolder();
  storage_test::writeTextFile(folder + "/plain.txt", "not a compound file at all, just text\n");
  // The second path goes through a plain file as if it were a folder, hence the path error and not
  // the file error. The last one opens but has no compound file magic.
  const std::vector<std::pair<std::string, HRESULT>> cases = {
      {folder + "/missing.wiff", STG_E_FILENOTFOUND},
      {folder + "/plain.txt/inner.wiff", STG_E_PATHNOTFOUND},
      {folder, STG_E_ACCESSDENIED},
      {"", STG_E_INVALIDNAME},
      {folder + "/plain.txt", STG_E_INVALIDHEADER},
  };
  for (const auto& [path, expected] : cases) {
    // Adds the path to a failure message, since all the paths share one expectation.
    SCOPED_TRACE(path);
    EXPECT_EQ(firstFailure(path), expected);
  }
}

// A FAT that needs two DIFAT sectors, the first of which names itself as the next one.
TEST(CorruptDifatTest, DifatChainThatLoops) {
  // 16 MiB fill 32768 sectors of 512 bytes. With the directory and the tables themselves this
  // needs 259 FAT sectors, 150 more than the header lists, and at 127 per DIFAT sector that takes
  // two.
  const std::string big = patternData(16 * 1024 * 1024, 9);
  WrittenFile file = storage_test::writeCompoundFile(Node::storage(L"", {Node::stream(L"Scan", big)}));
  // Stops the test here if the layout has fewer DIFAT sectors, because the code below indexes the
  // first and relies on its link to a second.
  ASSERT_GE(file.difatSectors.size(), 2u);
  const std::string folder = storage_test::makeTestFolder();
  file.save(folder + "/good.cfb");
  // Shows that the undamaged file reads in full, so the later failures come from the changed link
  // alone.
  EXPECT_EQ(firstFailure(folder + "/good.cfb"), S_OK);

  // Byte 508 is the last of the 128 four-byte slots in the sector, the one that holds the number
  // of the next DIFAT sector.
  const uint64_t nextLink = file.sectorOffset(file.difatSectors[0]) + 508;
  file.setLe32(nextLink, file.difatSectors[0]);
  file.save(folder + "/loop.cfb");
  EXPECT_EQ(firstFailure(folder + "/loop.cfb"), STG_E_DOCFILECORRUPT);

  // Overwrites the same slot, so this file has a link outside the file and no longer the loop.
  file.setLe32(nextLink, 0x00FFFFFF);
  file.save(folder + "/outside.cfb");
  EXPECT_EQ(firstFailure(folder + "/outside.cfb"), STG_E_DOCFILECORRUPT);
  // Removes three files of more than 16 MiB each as soon as the test is through with them.
  std::filesystem::remove_all(folder);
}

// Random damage to the tables at the front of a file: every outcome is a clean read or a
// StorageError with one of the codes of a bad file.
TEST(CorruptFuzzTest, RandomDamageEndsCleanly) {
  const WrittenFile intact = storage_test::writeCompoundFile(sampleTree());
  const std::string path = storage_test::makeTestFolder() + "/fuzz.cfb";
  // The fixed seed gives the same damage in every run, so a reported round number can be
  // reproduced.
  std::mt19937 random(12345);
  // For this sample the first 4096 bytes hold the header and sectors 0 to 6, which are the FAT,
  // directory, mini FAT and mini stream. Big starts right after them.
  const size_t tableBytes = std::min<size_t>(intact.bytes.size(), 4096);
  int failures = 0;
  for (int round = 0; round < 400; ++round) {
    // Works on a copy, so damage does not add up from round to round.
    WrittenFile file = intact;
    const int flips = 1 + static_cast<int>(random() % 4);
    for (int k = 0; k < flips; ++k) {
      // The new byte can equal the old one or land in stream data or padding, so a successful read
      // is a valid outcome too.
      file.bytes[random() % tableBytes] = static_cast<uint8_t>(random());
    }
    // Every tenth round, 40 of the 400, also cuts the file to a random shorter length, possibly to
    // zero.
    if (round % 10 == 0) {
      file.bytes.resize(random() % file.bytes.size());
    }
    file.save(path);
    const HRESULT result = firstFailure(path);
    failures += result != S_OK;
    // E_FAIL is not accepted, so a stream whose length silently differs from its listed size fails
    // the test.
    EXPECT_TRUE(result == S_OK || result == STG_E_INVALIDHEADER || result == STG_E_DOCFILECORRUPT ||
                result == STG_E_FILENOTFOUND)
        << "round " << round << " gave 0x" << std::hex << static_cast<uint32_t>(result);
  }
  // Guards against a test that proves nothing: if no round failed, the damage would not have
  // reached anything the reader checks.
  EXPECT_GT(failures, 0);
}

}  // namespace
