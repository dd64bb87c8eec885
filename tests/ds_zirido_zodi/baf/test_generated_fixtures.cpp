/*
 * Before each test a Python script writes binary files and a manifest of expected values into a
 * temporary folder. SetUp checks for Python and crcmod first, then runs the script and loads the
 * manifest, so a test body starts with everything in place. The tests open the files with the
 * readers, going from the checksum through single blocks, tables and framed records up to whole
 * companion files. Expected offsets, keys and texts come from the manifest, while error codes
 * stand in the tests as literals.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "aida/aida_content_exception.h"
#include "aida/aida_version_exception.h"
#include "aida/std_file_helper.h"
#include "aidacontainer/file_access_low_stdio.h"
#include "baf_test_files.h"
#include "baflib/acquisition_readable_file.h"
#include "baflib/anonymous_data_impl.h"
#include "baflib/baf_util.h"
#include "baflib/framed_reader.h"
#include "baflib/typed_var_tab_value_block.h"
#include "baflib/var_tab_string_block.h"
#include "run_program.h"
#include "zfl/zfl_guid.h"
#include "zirido_test_support.h"

// Files written by the independent generator make_baf_fixtures.py, read back with the reader
// and checked against the values its manifest names.

using namespace ZDAL::AIDA;
using namespace ZDAL::AIDA::BAF;

namespace {

class GeneratedFixtures : public ::testing::Test {
protected:
  void SetUp() override
  {
    // A fatal failure in SetUp keeps GoogleTest from running the test body, so no test works on an
    // empty manifest.
    ASSERT_TRUE(zirido_test::HasPython()) << "/usr/bin/python3 is not installed; setup.sh installs it";
    ASSERT_TRUE(zirido_test::RunPython("import crcmod.predefined", {}))
        << "python3-crcmod is not installed; setup.sh installs it";
    const std::string generator = std::string(HALVORN_SOURCE_DIR) + "/tests/ds_zirido_zodi/baf/make_baf_fixtures.py";
    ASSERT_EQ(runProgram({zirido_test::PythonPath(), generator, folder.Path()}), 0) << "generator failed";
    manifest = baf_test::LoadManifest(folder.File("manifest.json"));
    ASSERT_FALSE(manifest.empty()) << "empty manifest";
  }

  // A key absent from the manifest throws std::out_of_range, which fails the test. stoull reads
  // base 10, so the manifest has to give its numbers in decimal: "0x10" would come out as 0.
  uint64_t Number(const std::string& key) const { return std::stoull(manifest.at(key)); }
  const std::string& Text(const std::string& key) const { return manifest.at(key); }

  // The helper is void because ASSERT_TRUE leaves by a plain return. It leaves only the helper, so
  // the calling test goes on after a failed open.
  void OpenFile(CONTAINER::CFileAccessLOWSTDIO& file, const std::string& name) const
  {
    ASSERT_TRUE(file.Open(folder.File(name), 0)) << name;
  }

  static std::string DataText(const CAnonymousDataImpl& record)
  {
    // The local keeps the buffer alive until it is copied, and the explicit size keeps NUL bytes
    // inside the data.
    const ZDAL::ZFL::GENERIC::CBinary data = record.GetData();
    return std::string(reinterpret_cast<const char*>(data.GetData()), data.GetSize());
  }

  zirido_test::TempFolder folder;
  std::map<std::string, std::string> manifest;
};

TEST_F(GeneratedFixtures, ChecksumMatchesTheGeneratorsCrc)
{
  const std::string check = Text("check.text");
  EXPECT_EQ(Crc32Mpeg2(check.data(), check.size()), Number("check.crc"));
  // The literal is the well-known check value of CRC-32/MPEG-2 for the text 123456789. It ties the
  // generator to the standard, not just to agreement with Crc32Mpeg2.
  EXPECT_EQ(Number("check.crc"), 0x0376E6E7u);
  const std::string record = folder.Read("framed/intact.bin");
  // The payload starts 12 bytes into the frame, and the checksum covers the payload alone.
  EXPECT_EQ(Crc32Mpeg2(record.data() + 12, Number("framed.payload_length")), Number("framed.crc"));
}

TEST_F(GeneratedFixtures, WrongTypeAndWrongVersionFailTheCheck)
{
  CONTAINER::CFileAccessLOWSTDIO file;
  OpenFile(file, "blocks/profile.bin");
  CBafBlock block;
  try {
    ReadBlock(file, block, 0x2002);
    // FAIL returns from the test instead of throwing, so the catch below cannot swallow it.
    FAIL() << "a profile spectrum read as a spectrum condition";
  } catch (const CAIDAContentException& e) {
    EXPECT_EQ(e.GetCode(), 8);
    // Types and versions are printed in decimal: 0x2002 is 2 * 4096 + 2 = 8194. The message names
    // both checks even though the versions agree and only the type differs.
    EXPECT_EQ(e.GetMessage(), "BAF: expected resource type: 8194, got: " + Text("profile.type") +
                                  " current offset: 40; expected version: 49056, got: 49056");
  }
  file.Seek(0);
  // A different type is a plain false that puts the position back to 0. The next call relies on
  // that: it reads the same block as 0x1001 without another Seek, and only this success moves the
  // file on.
  EXPECT_FALSE(TryReadBlock(file, block, 0x2002));
  EXPECT_EQ(file.Tell(), 0u);
  EXPECT_TRUE(TryReadBlock(file, block, 0x1001));
  EXPECT_EQ(file.Tell(), Number("profile.fixed"));

  CONTAINER::CFileAccessLOWSTDIO wrong;
  OpenFile(wrong, "blocks/bad_version.bin");
  try {
    // Unlike a different type, a wrong version throws even from TryReadBlock.
    TryReadBlock(wrong, block, 0x2002);
    FAIL() << "a wrong version passed";
  } catch (const CAIDAContentException& e) {
    EXPECT_EQ(e.GetCode(), 8);
    EXPECT_NE(e.GetMessage().find("got: " + Text("bad_version.version")), std::string::npos) << e.GetMessage();
  }
}

TEST_F(GeneratedFixtures, RegionWalkFindsTheBlocksAndEndsAtAZeroSize)
{
  CONTAINER::CFileAccessLOWSTDIO file;
  OpenFile(file, "blocks/region.bin");
  BlockMap blocks = ScanBlocks(file, 0, Number("region.end"), {{0x2001, 0x2002}, {0x0006}});
  EXPECT_EQ(FindBlock(blocks, 0x2001), std::optional<uint64_t>(Number("region.second")));
  // Type 0x0006 occurs twice, and TakeAll has to give both offsets in ascending order.
  EXPECT_EQ(TakeAll(blocks, 0x0006), (std::vector<uint64_t>{0, Number("region.third")}));
  // A block of size 0 gives the walk no step to the next one, so nothing may be recorded beyond
  // it.
  for (const auto& entry : blocks) EXPECT_LE(entry.second, Number("region.stalled"));
}

TEST_F(GeneratedFixtures, DescriptionStringsFollowTheirOffsets)
{
  CONTAINER::CFileAccessLOWSTDIO file;
  OpenFile(file, "blocks/description.bin");
  CBafBlock block;
  ReadBlock(file, block, 0x3003);
  std::vector<uint32_t> offsets;
  // The ten offsets are 4 bytes each, from byte 8 to the last one at 8 + 4 * 9 = 44.
  for (size_t i = 0; i < 10; ++i) offsets.push_back(block.U32(8 + 4 * i));
  const std::vector<std::string> texts = ReadImpliedStrings(file, block.start, block.Size(), offsets);
  ASSERT_EQ(texts.size(), 10u);
  for (size_t i = 0; i < texts.size(); ++i)
    EXPECT_EQ(texts[i], Text("description." + std::to_string(i))) << "string " << i;
}

TEST_F(GeneratedFixtures, TablesGiveTheirRecords)
{
  CONTAINER::CFileAccessLOWSTDIO stringFile;
  OpenFile(stringFile, "tables/strings.bin");
  VarTabStringBlock strings;
  strings.Read(stringFile, 0x0002);
  ASSERT_EQ(strings.Texts().size(), Number("strings.count"));
  for (size_t i = 0; i < strings.Texts().size(); ++i) {
    const std::string prefix = "strings." + std::to_string(i);
    EXPECT_EQ(strings.Texts()[i].first, Number(prefix + ".key"));
    EXPECT_EQ(strings.Texts()[i].second, Text(prefix + ".text"));
  }

  CONTAINER::CFileAccessLOWSTDIO doubleFile;
  OpenFile(doubleFile, "tables/doubles.bin");
  TypedVarTabValueBlock<double> doubles;
  doubles.Read(doubleFile, 0x0012);
  ASSERT_EQ(doubles.Entries().size(), Number("doubles.count"));
  EXPECT_EQ(doubles.Entries()[0].key, Number("doubles.0.key"));
  ASSERT_EQ(doubles.Entries()[0].values.size(), 3u);
  // The comparison is exact, so the manifest has to print each double with enough digits to parse
  // back to the same value.
  for (size_t i = 0; i < 3; ++i)
    EXPECT_EQ(doubles.Entries()[0].values[i], std::stod(Text("doubles.0.value." + std::to_string(i))));
  EXPECT_EQ(doubles.Entries()[1].key, Number("doubles.1.key"));
  // An entry without values is kept with its key and not dropped.
  EXPECT_TRUE(doubles.Entries()[1].values.empty());

  CONTAINER::CFileAccessLOWSTDIO listFile;
  OpenFile(listFile, "tables/string_lists.bin");
  TypedVarTabValueBlock<std::string> lists;
  lists.Read(listFile, 0x0013);
  ASSERT_EQ(lists.Entries().size(), 2u);
  EXPECT_EQ(lists.Entries()[0].values, (std::vector<std::string>{Text("string_lists.0.0"), Text("string_lists.0.1")}));
  EXPECT_EQ(lists.Entries()[1].values.size(), Number("string_lists.1.count"));
}

TEST_F(GeneratedFixtures, CountPastItsBlockIsAShortRead)
{
  CONTAINER::CFileAccessLOWSTDIO file;
  OpenFile(file, "tables/oversized.bin");
  TypedVarTabValueBlock<double> doubles;
  try {
    doubles.Read(file, 0x0012);
    FAIL() << "a list running past its block was read";
  } catch (const CAIDAContentException& e) {
    EXPECT_EQ(e.GetCode(), 100);
    EXPECT_EQ(e.GetMessage(), "reading incomplete");
  }
}

TEST_F(GeneratedFixtures, FramedRecordsGiveTheirResults)
{
  struct Case {
    const char* name;
    int result;
  };
  const Case cases[] = {
      {"framed/intact.bin", CFramedReader::kRead},
      {"framed/altered.bin", CFramedReader::kDamaged},
      {"framed/truncated.bin", CFramedReader::kIncomplete},
      {"framed/short_length.bin", CFramedReader::kIncomplete},
  };
  for (const Case& c : cases) {
    CONTAINER::CFileAccessLOWSTDIO file;
    OpenFile(file, c.name);
    CFramedReader reader;
    CAnonymousDataImpl record;
    const int result = reader.Read(file, [&](CONTAINER::CRCBufferAccess& payload) { record.Read(payload); });
    EXPECT_EQ(result, c.result) << c.name;
    // Damaged and incomplete frames differ in their result, but both leave the position at the
    // start of the frame, so the same frame can be tried again. The record is looked at only after
    // kRead.
    if (result != CFramedReader::kRead) {
      EXPECT_EQ(file.Tell(), 0u) << c.name;
      continue;
    }
    EXPECT_EQ(file.Tell(), Number("framed.intact.bin.length"));
    EXPECT_EQ(record.GetRecordNumber(), Number("framed.record_number"));
    EXPECT_EQ(DataText(record), Text("framed.data"));
    EXPECT_EQ(ZDAL::ZFL::GENERIC::ZflGuid::ToString(record.GetGuid()), Text("framed.guid"));
  }
}

TEST_F(GeneratedFixtures, FinishedCompanionFileOpensAndReadsItsRecords)
{
  const std::string dir = NormalizePath(folder.File("good"));
  CAcquisitionReadableFile file(dir, "extension.baf", [](int) { FAIL() << "waited on a finished file"; });
  EXPECT_EQ(ZDAL::ZFL::GENERIC::ZflGuid::ToString(file.GetGuid()), Text("good.guid"));
  EXPECT_EQ(file.FirstRecordOffset(), Number("good.first_record"));
  // Opening leaves the file at the first record, so ReadFramed can start without a seek.
  EXPECT_EQ(file.File().Tell(), Number("good.first_record"));
  for (uint64_t i = 0; i < Number("good.records"); ++i) {
    CAnonymousDataImpl record;
    ASSERT_EQ(file.ReadFramed([&](CONTAINER::CRCBufferAccess& payload) { record.Read(payload); }), CFramedReader::kRead);
    EXPECT_EQ(DataText(record), Text("good.data." + std::to_string(i)));
  }
  // Reading the records one after the other has to end exactly here, with no bytes left over or
  // skipped.
  EXPECT_EQ(file.File().Tell(), Number("good.end"));
  EXPECT_TRUE(file.IsAtFileEnd());

  // The second way to open: the constructor only takes the kind of file, and Open reports success
  // as 0. The index has to carry the same GUID as the data file.
  CAcquisitionReadableFile index(CAcquisitionReadableFile::kIndexFile);
  EXPECT_EQ(index.Open(NormalizePath(folder.File("index")), "analysis.baf_idx"), 0);
  EXPECT_EQ(index.FirstRecordOffset(), Number("index.first_record"));
  EXPECT_EQ(ZDAL::ZFL::GENERIC::ZflGuid::ToString(index.GetGuid()), Text("good.guid"));
}

TEST_F(GeneratedFixtures, DamagedCompanionFilesFailAsTheyShould)
{
  try {
    CAcquisitionReadableFile file(NormalizePath(folder.File("noend")), "extension.baf");
    FAIL() << "a file without end identifier opened";
  } catch (const CAIDAContentException& e) {
    EXPECT_EQ(e.GetCode(), 133);
    // Only part of the message is compared.
    EXPECT_NE(e.GetMessage().find(" : missing file end identifier"), std::string::npos) << e.GetMessage();
  }
  try {
    CAcquisitionReadableFile file(NormalizePath(folder.File("oldversion")), "extension.baf");
    FAIL() << "an old header version opened";
  } catch (const CAIDAVersionException& e) {
    EXPECT_EQ(e.GetCode(), 304);
    // The version is printed as a signed 32-bit number: -1080033275 has the bits 0xBFA00005. The
    // manifest has to give the found version in the same signed form.
    EXPECT_EQ(e.GetMessage(), "expected version : -1080033275 got : " + Text("oldversion.version"));
  }
}

}  // namespace
