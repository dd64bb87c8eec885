// Opening Yellop containers, reading and checking their blocks, and searching them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "ntds-core/datastorageservice/structs/dss_exception.h"
#include "ntds-core/datastorageservice/yellop/yellop.h"
#include "yellop_test_support.h"

using namespace Yellop;
using ZDAL::ZFL::GENERIC::CDSSException;

namespace {

using Held = std::unique_ptr<CYellop, YellopDeleter>;

// Wraps the pointer from GetYellop so that YellopDeleter gives the reference back at the end of
// the scope, also when a failed assertion or an exception leaves the test early.
Held open(const std::string& path) { return Held(CYellop::GetYellop(path, true)); }

// Gives the code of the CDSSException that opening throws, or 0 when the container opens. The
// opened container is a temporary, so its reference is released within the same statement.
// Exceptions of other types pass through and fail the test.
uint32_t openFailure(const std::string& path)
{
  try {
    open(path);
  } catch (const CDSSException& error) {
    return error.Code();
  }
  return 0;
}

// Does for any action what openFailure does for opening: 0 means that nothing was thrown, so a
// comparison with a real code also fails when the call succeeds.
uint32_t failureOf(const std::function<void()>& action)
{
  try {
    action();
  } catch (const CDSSException& error) {
    return error.Code();
  }
  return 0;
}

// Builds search options from a short key list. The given keys fill the array from the front and
// the rest stay default-constructed, which the searches below treat as absent. The list may hold
// at most kKeyCount keys.
CSearchOptions query(uint32_t type, std::initializer_list<SearchKey> keys, bool includeHidden = false)
{
  // For {v(7), v(2)}, all[0] is 7, all[1] is 2 and the later entries keep their default, so a
  // block with a further key does not match.
  SearchKey all[kKeyCount];
  size_t k = 0;
  for (const SearchKey& key : keys) all[k++] = key;
  return CSearchOptions::Of(type, all, includeHidden);
}

// Stands for any value that is present; a block that lacks the key is not matched.
const SearchKey kAny = SearchKey::Wildcard();
SearchKey v(uint32_t value) { return SearchKey::Of(value); }

}  // namespace

TEST_F(YellopFiles, OpeningTellsEmptyShortAndInvalidFilesApart)
{
  {
    // A file without sessions is a valid container: it opens, counts as verified and is not
    // damaged.
    const Held empty = open(Path("empty.yep"));
    EXPECT_EQ(empty->SessionCount(), 0u);
    EXPECT_TRUE(empty->IsChecksumVerified());
    EXPECT_FALSE(empty->IsDamaged());
  }
  {
    // A file that is too short still opens without an exception. Only the damaged flag tells it
    // from the empty one, as both have no sessions.
    const Held cut = open(Path("short.yep"));
    EXPECT_EQ(cut->SessionCount(), 0u);
    EXPECT_TRUE(cut->IsDamaged());
  }
  // These cases throw instead of opening as damaged. The last name is empty, so Path gives the
  // test folder with a trailing slash and a directory is opened instead of a file.
  const struct {
    const char* name;
    uint32_t code;
  } failures[] = {
      {"badsig.yep", 0xC4000040}, {"badreserved.yep", 0xC4000040}, {"type318.yep", 0xC400005F}, {"", 0xC4000060},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(openFailure(Path(f.name)), f.code);
  }
  // Written out instead of calling openFailure because the message is checked as well as the code.
  try {
    open(Path("missing.yep"));
    FAIL() << "a missing file opened";
  } catch (const CDSSException& error) {
    EXPECT_EQ(error.Code(), 0xC4000063u);
    EXPECT_NE(error.m_message.find(Path("missing.yep") + " should exist!"), std::string::npos);
  }
}

TEST_F(YellopFiles, BlocksComeBackAsWrittenWithTheirChecksums)
{
  const Held yellop = open(Path("two.yep"));
  EXPECT_EQ(yellop->SessionCount(), 2u);
  EXPECT_TRUE(yellop->IsChecksumVerified());
  EXPECT_FALSE(yellop->IsDamaged());
  EXPECT_TRUE(proxy.errors.empty());
  // Each label is the prefix of three manifest entries: .id finds the block, while .payload and
  // .checksum hold the expected bytes in hex.
  for (const char* label : {"two.a", "two.b", "two.hidden", "two.sum1", "two.comment", "two.a2", "two.sum2",
                            "two.sum3", "two.k1only"}) {
    SCOPED_TRACE(label);
    const DataBlock block = yellop->ReadDataBlock(Id(label));
    EXPECT_TRUE(block.checksumOk);
    EXPECT_EQ(Hex(block.payload.Bytes()), manifest.at(std::string(label) + ".payload"));
    EXPECT_EQ(Hex(block.storedChecksum.Bytes()), manifest.at(std::string(label) + ".checksum"));
  }
  // The block was written with keys 7 and 1 only. The third must read back as absent, which is
  // different from a key holding zero or a wildcard.
  const DataBlock keyed = yellop->ReadDataBlock(Id("two.a"));
  EXPECT_EQ(keyed.type, 314u);
  EXPECT_TRUE(keyed.keys[0] == v(7));
  EXPECT_TRUE(keyed.keys[1] == v(1));
  EXPECT_TRUE(keyed.keys[2].IsAbsent());
  // An id that no directory lists raises the same code as a mandatory search without a match.
  EXPECT_EQ(failureOf([&] { yellop->ReadDataBlock(9999); }), 0xC4000038u);
}

TEST_F(YellopFiles, BlocksReadBackWhateverLengthTheDirectoryGivesAndInAnyOrder)
{
  const Held yellop = open(Path("lengths.yep"));
  EXPECT_FALSE(yellop->IsDamaged());
  // Small, under and large come up twice, in a different order the second time, so a read that
  // depended on the file position or on data left by the previous read would show.
  for (const char* label : {"small", "large", "under", "last", "packed", "over", "small", "under", "large"}) {
    SCOPED_TRACE(label);
    const DataBlock block = yellop->ReadDataBlock(Id(std::string("lengths.") + label));
    EXPECT_TRUE(block.checksumOk);
    EXPECT_EQ(Hex(block.payload.Bytes()), manifest.at(std::string("lengths.") + label + ".payload"));
    EXPECT_EQ(Hex(block.storedChecksum.Bytes()), manifest.at(std::string("lengths.") + label + ".checksum"));
  }
  EXPECT_TRUE(proxy.errors.empty());
}

TEST_F(YellopFiles, AlteredPayloadIsReportedButReturned)
{
  const Held yellop = open(Path("corrupt.yep"));
  // Drops whatever opening the file reported, so that the count of three below covers the read
  // alone.
  proxy.errors.clear();
  const DataBlock block = yellop->ReadDataBlock(Id("two.a"));
  EXPECT_FALSE(block.checksumOk);
  // The altered block differs from the original in the lowest bit of its first byte. Flipping that
  // bit back must give the payload in the manifest, which proves that the damaged bytes were
  // returned unchanged.
  std::vector<uint8_t> expected(block.payload.Bytes());
  expected[0] ^= 1;
  EXPECT_EQ(Hex(expected), manifest.at("two.a.payload"));
  // Stops the test here if the count is wrong, since the lines below index the vector.
  ASSERT_EQ(proxy.errors.size(), 3u);
  // A search with rfind from position 0 can match only at the start. The block position that
  // follows this text is left unchecked, and the end of the line is compared separately.
  EXPECT_EQ(proxy.errors[0].rfind("CYellop::CSession::ReadDataBlockDirect(): Checksum mismatch for block starting at ", 0), 0u);
  const std::string tail = " having type DATABLOCK_DS_ANALYSIS_DATA";
  EXPECT_EQ(proxy.errors[0].substr(proxy.errors[0].size() - tail.size()), tail);
  EXPECT_EQ(proxy.errors[1].rfind("Read Checksum:    ", 0), 0u);
  EXPECT_EQ(proxy.errors[2].rfind("Calc'ed Checksum: ", 0), 0u);
}

TEST_F(YellopFiles, SearchesFollowKeysHiddenBlocksAndSessions)
{
  const Held yellop = open(Path("two.yep"));
  using Ids = std::vector<uint32_t>;
  // The id lists are compared as vectors, so the order of the results matters too: for {7, any}
  // the search must give two.a, two.b and two.a2 in just that order.
  const struct {
    const char* what;
    CSearchOptions query;
    Ids ids;
  } cases[] = {
      {"exact keys", query(314, {v(7), v(2)}), {Id("two.b")}},
      {"wildcard matches values, not missing keys", query(314, {v(7), kAny}), {Id("two.a"), Id("two.b"), Id("two.a2")}},
      {"hidden included", query(314, {v(7), kAny}, true), {Id("two.a"), Id("two.b"), Id("two.hidden"), Id("two.a2")}},
      {"absent key matches only absent", query(314, {v(8)}), {Id("two.k1only")}},
      {"no keys", query(5, {}), {Id("two.comment")}},
      {"no match", query(314, {v(9)}), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(yellop->FindAll(c.query), c.ids);
  }
  // FindUnique finds the hidden block although the query does not ask for hidden ones, unlike
  // FindAll, which leaves it out under the same setting.
  EXPECT_EQ(yellop->FindUnique(query(314, {v(7), v(3)}), true), Id("two.hidden"));
  EXPECT_EQ(yellop->FindUnique(query(314, {v(7), v(1)}), true), Id("two.a"));
  // Several matches are an error of their own, 0xC4000039. When nothing matches, the second
  // argument decides: true raises 0xC4000038, false returns 0 as the id.
  EXPECT_EQ(failureOf([&] { yellop->FindUnique(query(314, {v(7), kAny}), true); }), 0xC4000039u);
  EXPECT_EQ(failureOf([&] { yellop->FindUnique(query(314, {v(9)}), true); }), 0xC4000038u);
  EXPECT_EQ(yellop->FindUnique(query(314, {v(9)}), false), 0u);

  // A session whose directory lists no blocks still counts as a session, and searching it finds
  // nothing without raising an error.
  const Held empty = open(Path("emptydir.yep"));
  EXPECT_EQ(empty->SessionCount(), 1u);
  EXPECT_TRUE(empty->FindAll(CSearchOptions()).empty());
  EXPECT_EQ(empty->FindUnique(query(3, {}), false), 0u);
}

TEST_F(YellopFiles, ChecksumsCoverBlocksSessionsAndContainer)
{
  // two.yep carries the MD5 of its session checksums, each the MD5 of its block checksums.
  const Held good = open(Path("two.yep"));
  EXPECT_TRUE(good->IsChecksumVerified());
  const Held bad = open(Path("badsum.yep"));
  EXPECT_FALSE(bad->IsChecksumVerified());
  EXPECT_TRUE(bad->IsDamaged());
  // The check must hold before errors.back() is read below, as back() on an empty vector is
  // undefined.
  ASSERT_TRUE(proxy.HasErrorStartingWith("CYellop::CheckChecksum(): Checksum mismatch!"));
  std::string spaced;
  const std::string container = manifest.at("two.container");
  // The report prints the checksum byte by byte with a space before each: 0a1b in the manifest
  // becomes " 0a 1b". The expected value is that of two.yep, so badsum.yep differs in its stored
  // sum and not in what is calculated.
  for (size_t i = 0; i < container.size(); i += 2) spaced += " " + container.substr(i, 2);
  EXPECT_NE(proxy.errors.back().find("Calculated: " + spaced), std::string::npos) << proxy.errors.back();
}

TEST_F(YellopFiles, SummariesCollectOrReadTheirCollection)
{
  const Held yellop = open(Path("two.yep"));
  CBinary out;
  bool built = false;
  // The first request finds no ready collection, so it gathers the three matching blocks and sets
  // the flag.
  EXPECT_EQ(yellop->GetSummary(query(316, {v(1), v(1), v(5)}), out, built), 3u);
  EXPECT_TRUE(built);
  // The expected stream starts with four fixed bytes and the record count 3 as four bytes, low
  // byte first. Each record then follows as its length and its payload.
  std::vector<uint8_t> want = {0x01, 0x00, 0xa0, 0xbf, 3, 0, 0, 0};
  for (const char* label : {"two.sum1", "two.sum2", "two.sum3"}) {
    const std::string payload = manifest.at(std::string(label) + ".payload");
    // The manifest holds two hex digits for each byte, so the size is half the text length. A size
    // of 300 would be appended as 2c 01 00 00.
    const uint32_t size = static_cast<uint32_t>(payload.size() / 2);
    for (int i = 0; i < 4; ++i) want.push_back(static_cast<uint8_t>(size >> (8 * i)));
    for (size_t i = 0; i < payload.size(); i += 2) want.push_back(static_cast<uint8_t>(std::stoul(payload.substr(i, 2), nullptr, 16)));
  }
  EXPECT_EQ(Hex(out.Bytes()), Hex(want));
  CBinary again;
  // Asking again gives the same count with the flag now false: the collection is taken as it
  // stands instead of being built a second time.
  EXPECT_EQ(yellop->GetSummary(query(316, {v(1), v(1), v(5)}), again, built), 3u);
  EXPECT_FALSE(built);

  CBinary none;
  // Without a match the result is still a well-formed stream, the eight header bytes with a count
  // of zero.
  EXPECT_EQ(yellop->GetSummary(query(316, {v(2), v(2), v(2)}), none, built), 0u);
  EXPECT_EQ(Hex(none.Bytes()), "0100a0bf00000000");
  EXPECT_EQ(failureOf([&] { CBinary b; yellop->GetSummary(query(5, {}), b, built); }), 0xC4000002u);

  const Held collection = open(Path("collection.yep"));
  CBinary read;
  EXPECT_EQ(collection->GetSummary(query(316, {v(1), v(1), v(5)}), read, built), 2u);
  EXPECT_EQ(Hex(read.Bytes()), "0100a0bf02000000" + manifest.at("collection.records"));
  // A container that brings its own collection raises an error for keys it does not hold, where
  // two.yep above answered with an empty summary.
  EXPECT_EQ(failureOf([&] { CBinary b; collection->GetSummary(query(316, {v(2), v(1), v(5)}), b, built); }), 0xC4000064u);

  // A summary never hands on a block that failed its checksum.
  const Held corrupt = open(Path("corrupt.yep"));
  proxy.errors.clear();
  EXPECT_EQ(failureOf([&] { CBinary b; corrupt->GetSummary(query(316, {v(1), v(1), v(5)}), b, built); }), 0xC400003Du);
  EXPECT_EQ(proxy.errors.size(), 3u);
}

// Directories and blocks built to cost far more than the file holds fail with the storage
// layer's own errors, before the cost is paid.
TEST_F(YellopFiles, HostileContainers)
{
  struct Case {
    const char* file;
    std::function<void(CYellop&)> action;
    uint32_t code;
    const char* text;
  };
  bool built = false;
  const auto summary = [&](CYellop& yellop) {
    CBinary out;
    yellop.GetSummary(query(316, {v(1), v(1), v(5)}), out, built);
  };
  const Case cases[] = {
      // A thousand entries of their own ids aimed at one block: its header names another id.
      {"alias.yep", summary, 0xC400003C, "id mismatch"},
      {"alias.yep", [](CYellop& yellop) { yellop.ReadDataBlock(1000); }, 0xC400003C, "id mismatch"},
      {"alias.yep", [](CYellop& yellop) { CBinary rest; yellop.ReadDataBlockSplit(1005, 4, rest); }, 0xC400003C,
       "id mismatch"},
      // A block that inflates past the ceiling is refused as such.
      {"inflates.yep", summary, 0xC400003D, "too large to inflate"},
      {"inflates.yep", [&](CYellop& yellop) { yellop.ReadDataBlock(Id("inflates.block")); }, 0xC400003D,
       "too large to inflate"},
  };
  // The ceiling is static and so shared by all containers of the process. It is saved here and put
  // back after the loop, or later tests would run under 1 MiB.
  const uint64_t ceiling = CYellop::InflateCeiling();
  CYellop::SetInflateCeiling(uint64_t{1} << 20);
  for (const Case& c : cases) {
    const Held yellop = open(Path(c.file));
    try {
      c.action(*yellop);
      // Records the failure without leaving the function, so the remaining cases still run and the
      // ceiling is restored. FAIL would return at once.
      ADD_FAILURE() << c.file << " was read";
    } catch (const CDSSException& error) {
      EXPECT_EQ(error.Code(), c.code) << c.file;
      EXPECT_NE(std::string(error.what()).find(c.text), std::string::npos) << c.file << ": " << error.what();
    }
  }
  CYellop::SetInflateCeiling(ceiling);

  // One id listed a thousand times is one block of the summary.
  const Held sameId = open(Path("sameid.yep"));
  CBinary out;
  EXPECT_EQ(sameId->GetSummary(query(316, {v(1), v(1), v(5)}), out, built), 1u);
  // Eight header bytes, four for the length and 65536 of payload make 65548. Counting the id more
  // than once would show here as well as in the record count.
  EXPECT_EQ(out.GetSize(), 8u + 4u + 65536u);
}

TEST_F(YellopFiles, BadDirectoryKeepsTheBlocksBeforeIt)
{
  const Held yellop = open(Path("baddir.yep"));
  EXPECT_TRUE(yellop->IsDamaged());
  EXPECT_TRUE(proxy.HasErrorStartingWith("CYellop::CDirectory::ReadFrom() Directory read error ("));
  EXPECT_TRUE(proxy.HasErrorStartingWith("This thing is corrupted!"));
  // Damage found in a later directory does not take away blocks that were already listed.
  const DataBlock block = yellop->ReadDataBlock(Id("baddir.before"));
  EXPECT_EQ(Hex(block.payload.Bytes()), manifest.at("baddir.before.payload"));
}

TEST_F(YellopFiles, UnfinishedSessionIsRebuiltUpToTheEndOfTheFile)
{
  {
    const Held yellop = open(Path("unfinished.yep"));
    EXPECT_TRUE(yellop->IsDamaged());
    EXPECT_EQ(yellop->SessionCount(), 2u);
    EXPECT_EQ(Hex(yellop->ReadDataBlock(Id("unfinished.r2")).payload.Bytes()), manifest.at("unfinished.r2.payload"));
    // The wildcard needs a second key, which only r2 has, while the query without one finds r1.
    // The rebuilt entries therefore carry their keys, not just ids and positions.
    EXPECT_EQ(yellop->FindAll(query(314, {v(9), kAny})), std::vector<uint32_t>{Id("unfinished.r2")});
    EXPECT_EQ(yellop->FindUnique(query(314, {v(9)}), true), Id("unfinished.r1"));
  }
  {
    // Here the file ends inside the unfinished session, so r1 cannot be recovered and one session
    // remains.
    const Held cut = open(Path("unfinished_cut.yep"));
    EXPECT_TRUE(cut->IsDamaged());
    EXPECT_EQ(cut->SessionCount(), 1u);
    EXPECT_EQ(failureOf([&] { cut->ReadDataBlock(Id("unfinished.r1")); }), 0xC4000038u);
    EXPECT_EQ(cut->ReadSessions(), false);
  }
  {
    // More than one damaged session is not repaired: the container opens but offers no sessions at
    // all.
    const Held two = open(Path("twodamaged.yep"));
    EXPECT_TRUE(two->IsDamaged());
    EXPECT_EQ(two->SessionCount(), 0u);
    EXPECT_TRUE(proxy.HasErrorStartingWith("yellop in " + Path("twodamaged.yep") + " contains more than one damaged sessions!"));
  }
}

TEST_F(YellopFiles, NonZeroNextSessionWordIsReportedAndReadingGoesOn)
{
  const Held yellop = open(Path("nextword.yep"));
  // The unexpected word marks the container as damaged, yet the block nextword.two can still be
  // read.
  EXPECT_TRUE(yellop->IsDamaged());
  EXPECT_TRUE(proxy.HasErrorStartingWith("CYellop::ReadSessions(): Pointer to next session @ "));
  EXPECT_EQ(Hex(yellop->ReadDataBlock(Id("nextword.two")).payload.Bytes()), manifest.at("nextword.two.payload"));
}

// A reader that needs only a block's header gets it, with its checksum checked, without the
// block being inflated: a block that inflates to 2 MiB reads so under a ceiling of 1 MiB.
TEST_F(YellopFiles, HeadersAreReadWithoutInflatingTheData)
{
  const Held yellop = open(Path("inflates.yep"));
  const uint64_t ceiling = CYellop::InflateCeiling();
  CYellop::SetInflateCeiling(uint64_t{1} << 20);
  const DataBlock header = yellop->ReadDataBlockHeader(Id("inflates.block"));
  // The usual ceiling must be back before the last read, which inflates the data to 2 MiB and
  // would be refused under 1 MiB.
  CYellop::SetInflateCeiling(ceiling);
  EXPECT_EQ(header.id, Id("inflates.block"));
  EXPECT_TRUE(header.checksumOk);
  EXPECT_EQ(header.payload.GetSize(), 0u);
  // The payload is empty because it was not inflated, but the stored length from the header is
  // still filled in.
  EXPECT_GT(header.storedLength, 0u);
  EXPECT_EQ(yellop->ReadDataBlock(Id("inflates.block")).payload.GetSize(), size_t{2} << 20);
}
