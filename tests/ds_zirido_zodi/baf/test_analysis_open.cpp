#include <gtest/gtest.h>

#include <sys/stat.h>

#include "aida/aida_content_exception.h"
#include "aida/aida_file_exception.h"
#include "aida/std_file_helper.h"
#include "baf_analysis_bytes.h"
#include "baf_test_files.h"
#include "baflib/analysis_read_impl.h"
#include "zirido_test_support.h"

// Opening a BAF analysis: the position tables from the container index or from the data
// file's own index, the failures of opening, and an analysis that is still being written.

using namespace ZDAL::AIDA;
using namespace ZDAL::AIDA::BAF;
using namespace baf_test;

namespace {

using Table = std::vector<CAnalysisReadImpl::SpectrumPositions>;

// An analysis directory: a data file with a meta information block, written with an index
// of the given entries (the meta information entry added first).
class AnalysisOpen : public ::testing::Test {
protected:
  void SetUp() override
  {
    // The meta information block has to be in place before an index is built, because WriteIndex
    // and Header pass on its position.
    metaPosition = data.Append(MetaInfoBlock(77));
    // The file length limits the identifiers an index may use: 400 / 40 allows 1 to 10.
    data.PadTo(400);
  }

  void WriteData() { folder.Write("analysis.baf", data.Bytes()); }
  void WriteIndex(std::vector<std::string> entries, bool finished = true)
  {
    entries.insert(entries.begin(), IndexEntry(0x3001, 1, metaPosition));
    folder.Write("analysis.baf_idx", IndexFile(entries, finished));
  }
  std::unique_ptr<CAnalysisReadImpl> Open()
  {
    // The constructor does the whole opening and writes the value from the meta information block
    // into metaValue, so a failure shows up as an exception from here.
    return std::make_unique<CAnalysisReadImpl>(metaValue, folder.Path(), waits.Sleeper());
  }
  CAIDAContentException OpenFails()
  {
    return Failure<CAIDAContentException>([&] { Open(); });
  }

  zirido_test::TempFolder folder;
  DataFile data;
  uint64_t metaPosition = 0;
  // A start value that no block here contains, so a test can see whether opening wrote to it.
  int metaValue = -5;
  Waits waits;
};

}  // namespace

TEST_F(AnalysisOpen, ContainerIndexFillsThePositionTables)
{
  WriteData();
  // Identifiers are out of order and 2 appears twice for 0x2002, so the rows must be placed by
  // identifier and the later position, 220, must replace 200. Type 0x7777 is passed over.
  WriteIndex({IndexEntry(0x2002, 5, 1000), IndexEntry(0x2002, 2, 200), IndexEntry(0x2001, 9, 300),
              IndexEntry(0x1001, 2, 210), IndexEntry(0x2001, 1, 310), IndexEntry(0x2002, 2, 220),
              IndexEntry(0x1002, 5, 1010), IndexEntry(0x4004, 5, 1020), IndexEntry(0x0024, 1, 500),
              IndexEntry(0x7777, 3, 1)});
  const auto analysis = Open();
  // Row n - 1 belongs to identifier n, and the columns hold types 0x2002, 0x1002, 0x1001 and
  // 0x4004 in that order. Identifiers 1, 3 and 4 have no entry and keep zero rows, so the table
  // has five rows.
  EXPECT_EQ(analysis->SpectrumTable(), (Table{{}, {220, 0, 210, 0}, {}, {}, {1000, 1010, 0, 1020}}));
  // Segments keep the order of their entries: identifier 9 comes before 1 here, where the in-file
  // index sorts them.
  EXPECT_EQ(analysis->SegmentPositions(), (std::vector<uint64_t>{300, 310}));
  EXPECT_EQ(analysis->InstrumentInfoPosition(), 500u);
  EXPECT_EQ(analysis->MetaInfoPosition(), metaPosition);
  ASSERT_TRUE(analysis->GetMetaInfo());
  EXPECT_EQ(metaValue, 77);
  int count = 0;
  EXPECT_EQ(analysis->GetNumberOfSpectra(count), 5);
  EXPECT_EQ(analysis->GetNumberOfSegments(count), 2);
  std::string guid;
  analysis->GetAnalysisGuid(guid);
  EXPECT_EQ(guid, "13121110-1514-1716-1819-1a1b1c1d1e1f");
  EXPECT_FALSE(analysis->IsAcquisitionRunning());
  EXPECT_EQ(waits.count, 0);
}

TEST_F(AnalysisOpen, InFileIndexIsSortedAndMatchedByIdentifier)
{
  const uint64_t quickInfo = data.Append(QuickInfoBlock({QuickInfo{}.Bytes(), QuickInfo{}.Bytes()}));
  // The lists are segments, then the positions for columns 0, 2 and 1, then an empty list, then
  // column 3. They are unsorted and of different length, so a reader that paired them by place
  // instead of identifier would mix up spectra.
  const uint64_t index = data.Append(InFileIndex({{{2, 320}, {1, 310}},
                                                  {{3, 130}, {1, 110}, {2, 120}},
                                                  {{1, 111}, {3, 133}},
                                                  {{2, 122}},
                                                  {},
                                                  {{3, 144}}}));
  // With no analysis.baf_idx written, the reader depends on the three positions in this header.
  data.Header(metaPosition, quickInfo, index);
  WriteData();
  const auto analysis = Open();
  EXPECT_EQ(analysis->SegmentPositions(), (std::vector<uint64_t>{310, 320}));
  // Spectrum 2 shows the matching: 120 comes from the third pair of its list and 122 from the sole
  // pair of another.
  EXPECT_EQ(analysis->SpectrumTable(), (Table{{110, 0, 111, 0}, {120, 122, 0, 0}, {130, 0, 133, 144}}));
  EXPECT_EQ(analysis->GetQuickInfoCollection()->GetCount(), 2);
  EXPECT_EQ(metaValue, 77);
}

TEST_F(AnalysisOpen, DataFileFailures)
{
  struct Case {
    const char* name;
    uint64_t meta, quickInfo;
    bool index;
    int line;
    std::string message;
  };
  const uint64_t quickInfo = data.Append(QuickInfoBlock({}));
  const uint64_t index = data.Append(InFileIndex({}));
  // The order of the checks is index, quick information, meta information. The first case lacks
  // both of the first two and must report the index.
  const std::vector<Case> cases = {
      {"no in-file index (checked before the quick information)", metaPosition, 0, false, 128, " missing index"},
      {"no quick information", metaPosition, 0, true, 137, " missing q-information"},
      {"no meta information", 0, quickInfo, true, 146, " missing analysis header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Header is written again for each case over the same blocks, so the cases differ in nothing
    // but the positions it holds.
    data.Header(c.meta, c.quickInfo, c.index ? index : 0);
    WriteData();
    const CAIDAContentException error = OpenFails();
    EXPECT_EQ(error.GetCode(), 133);
    EXPECT_EQ(error.GetLine(), c.line);
    EXPECT_EQ(error.GetSourceFile(), "AnalysisReadImpl");
    EXPECT_EQ(error.GetMessage(), NormalizePath(folder.Path()) + "/analysis.baf" + c.message);
  }

  // Without its first 36 bytes the file no longer starts with its identification, which is refused
  // before the index is looked for.
  folder.Write("analysis.baf", data.Bytes().substr(36));
  EXPECT_EQ(OpenFails().GetLine(), 99);
  EXPECT_NE(OpenFails().GetMessage().find(" not a BAF analysis"), std::string::npos);
}

TEST_F(AnalysisOpen, IndexOfAnotherAnalysisIsRefused)
{
  WriteData();
  // The entries are well formed and nothing but the GUID differs from the data file's, so the
  // mismatch alone has to stop the opening.
  folder.Write("analysis.baf_idx", IndexFile({IndexEntry(0x2002, 1, 100)}, true, std::string(16, '\x42')));
  const CAIDAContentException error = OpenFails();
  EXPECT_EQ(error.GetCode(), 131);
  EXPECT_EQ(error.GetLine(), 652);
  EXPECT_EQ(error.GetMessage(), "container index guid mismatch");
}

TEST_F(AnalysisOpen, DamagedEntriesOfAFinishedIndexFail)
{
  std::string damaged = IndexFile({IndexEntry(0x3001, 1, 0), IndexEntry(0x2002, 1, 100)});
  // Flipping one bit leaves the record's length intact, so the damage can be noticed by its
  // checksum alone.
  damaged[damaged.size() - 12 - 12 - 3] ^= 0x01;  // inside the last entry's payload
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"identifier 0", IndexFile({IndexEntry(0x3001, 1, metaPosition), IndexEntry(0x2002, 0, 100)})},
      {"identifier beyond the data file", IndexFile({IndexEntry(0x3001, 1, metaPosition), IndexEntry(0x1001, 11, 100)})},
      {"huge identifier", IndexFile({IndexEntry(0x3001, 1, metaPosition), IndexEntry(0x2002, 0xFFFFFFFFu, 100)})},
      {"checksum", damaged},
      {"cut record", IndexFile({IndexEntry(0x3001, 1, metaPosition), IndexEntry(0x2002, 1, 100)}).substr(0, 152 + 42 + 30) +
                         EndIdentifier()},
  };
  WriteData();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    folder.Write("analysis.baf_idx", c.second);
    const CAIDAContentException error = OpenFails();
    EXPECT_EQ(error.GetCode(), 164);
    EXPECT_EQ(error.GetMessage(), NormalizePath(folder.Path()) + "/analysis.baf_idx");
  }
  // The largest identifier the data file can hold (400 / 40) is taken.
  WriteIndex({IndexEntry(0x2002, 10, 100)});
  EXPECT_EQ(Open()->SpectrumTable().size(), 10u);
}

TEST_F(AnalysisOpen, IndexThatDoesNotOpenDuringAcquisitionFailsAfterTwentyWaits)
{
  WriteData();
  // The writer on the data file is what makes the missing index worth waiting for. Without it the
  // reader would go straight to the in-file index.
  Writer writer(folder.File("analysis.baf"));
  const CAIDAContentException error = OpenFails();
  EXPECT_EQ(error.GetCode(), 1796);
  EXPECT_EQ(error.GetLine(), 91);
  EXPECT_EQ(error.GetMessage(), NormalizePath(folder.Path()) + "/analysis.baf reading during acquistion not possible");
  EXPECT_EQ(waits.count, 20);
}

// A damaged companion file that no writer holds fails at once, and the quick-information
// table's failure is kept: a later call fails the same way without reading the file again.
TEST_F(AnalysisOpen, DamagedCompanionFilesFailAtOnceAndStayFailed)
{
  WriteData();
  folder.Write("analysis.baf_idx", "x");
  const CAIDAContentException index = OpenFails();
  EXPECT_EQ(index.GetCode(), 164);
  EXPECT_EQ(waits.count, 0);

  WriteIndex({IndexEntry(0x2002, 1, 100)});
  folder.Write("analysis.baf_xtr", "x");
  // Opening succeeds although the table file is damaged; the failure surfaces when the quick
  // information is asked for.
  const auto analysis = Open();
  for (int call = 0; call < 2; ++call) {
    const auto table = Failure<CAIDAContentException>([&] { analysis->GetQuickInfoCollection(); });
    EXPECT_EQ(table.GetCode(), 164) << call;
    EXPECT_EQ(table.GetMessage(), NormalizePath(folder.Path()) + "/analysis.baf_xtr") << call;
    // A good table replaces the damaged file after the first failure, so the second call would
    // succeed if it read the file again.
    folder.Write("analysis.baf_xtr", TableFile({}));
  }
  EXPECT_EQ(waits.count, 0);
}

TEST_F(AnalysisOpen, RefreshReadsWhatTheWriterAppended)
{
  WriteData();
  const std::string whole = IndexFile({IndexEntry(0x3001, 1, metaPosition), IndexEntry(0x2002, 1, 100),
                                       IndexEntry(0x2002, 2, 200)}, false);
  // Cutting 20 bytes leaves the last record incomplete, as when the writer is in the middle of
  // appending it.
  const size_t cut = whole.size() - 20;
  folder.Write("analysis.baf_idx", whole.substr(0, cut));
  Writer dataWriter(folder.File("analysis.baf"));
  Writer indexWriter(folder.File("analysis.baf_idx"));
  const auto analysis = Open();
  EXPECT_TRUE(analysis->IsAcquisitionRunning());
  EXPECT_EQ(analysis->SpectrumTable(), (Table{{100, 0, 0, 0}}));
  // Nothing has been appended yet, so this refresh must neither fail on the partial record nor add
  // a row for it.
  analysis->Refresh();
  EXPECT_EQ(analysis->SpectrumTable().size(), 1u);
  // The rest of the record arrives. The reader has to take it up from the record's start, not from
  // where the file ended before.
  indexWriter.Append(whole.substr(cut));
  analysis->Refresh();
  EXPECT_EQ(analysis->SpectrumTable(), (Table{{100, 0, 0, 0}, {200, 0, 0, 0}}));
  EXPECT_EQ(waits.count, 0);
}

TEST_F(AnalysisOpen, DamagedEntryDuringAcquisitionWaitsForTheNextRefresh)
{
  WriteData();
  // Identifier 0 makes a finished index fail with code 164. Here the index is unfinished and held
  // by a writer, so the rows before the bad entry are kept and no error is raised.
  folder.Write("analysis.baf_idx", IndexFile({IndexEntry(0x3001, 1, metaPosition), IndexEntry(0x2002, 1, 100),
                                              IndexEntry(0x2002, 0, 100)}, false));
  Writer indexWriter(folder.File("analysis.baf_idx"));
  const auto analysis = Open();
  EXPECT_EQ(analysis->SpectrumTable(), (Table{{100, 0, 0, 0}}));
  analysis->Refresh();
  EXPECT_EQ(analysis->SpectrumTable().size(), 1u);
}

TEST_F(AnalysisOpen, IndexWithoutMetaInformationWaitsThenOpensWithout)
{
  WriteData();
  // Written directly, because WriteIndex would add the meta information entry that has to be
  // absent.
  folder.Write("analysis.baf_idx", IndexFile({IndexEntry(0x2002, 1, 100)}));
  const auto analysis = Open();
  EXPECT_EQ(waits.count, 20);
  EXPECT_FALSE(analysis->GetMetaInfo());
  // Still the start value: without a meta information block the constructor leaves the caller's
  // variable alone.
  EXPECT_EQ(metaValue, -5);
  EXPECT_EQ(analysis->SpectrumTable().size(), 1u);
}

TEST_F(AnalysisOpen, AnalysisPathMayNameTheDataFile)
{
  WriteData();
  WriteIndex({IndexEntry(0x2002, 1, 100)});
  // The path names the file instead of its folder, and in a different case than on disk; the index
  // beside it must still be found.
  const auto analysis = std::make_unique<CAnalysisReadImpl>(metaValue, folder.File("Analysis.BAF"), waits.Sleeper());
  EXPECT_EQ(analysis->SpectrumTable().size(), 1u);
  EXPECT_EQ(analysis->MetaInfoPosition(), metaPosition);
}

TEST_F(AnalysisOpen, CompressorTableWithoutKnownCompressorGivesNone)
{
  const std::string fake = "\x3c\x2d\x1e\x0f\x5a\x4b\x78\x69\x87\x96\xa5\xb4\xc3\xd2\xe1\xf0";
  // The entry size counts 24 fixed bytes, of which 16 are the identifier, and the 4 characters of
  // the name.
  const std::string entry = U16(24 + 4) + U16(4) + U16(0x1001) + U16(0) + fake + Zeros(0) + "fake";
  for (bool withTable : {false, true}) {
    SCOPED_TRACE(withTable);
    DataFile file(DataIdentification(AnalysisGuid(), 2));
    // The leading 12 is where the entry starts: 8 bytes of block head and 4 bytes of table head.
    if (withTable) file.Append(Block(0x4003, U16(12) + std::string(1, '\1') + std::string(1, '\0') + entry));
    // The position is taken anew, since the table block in front moves the meta information; the
    // fixture's metaPosition does not apply to this file.
    const uint64_t meta = file.Append(MetaInfoBlock());
    file.PadTo(400);
    folder.Write("analysis.baf", file.Bytes());
    folder.Write("analysis.baf_idx", IndexFile({IndexEntry(0x3001, 1, meta)}));
    EXPECT_FALSE(Open()->ProfileCompressor());
  }
}
