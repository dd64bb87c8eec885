// The stored records of a YEP analysis: versions, date-times, sample and analysis entries,
// parameter tables and their values.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "ntds-core/datastorageservice/structs/generic_var_tab.h"
#include "ntds-core/datastorageservice/structs/record_streams.h"
#include "ntds-core/datastorageservice/structs/sample_data_entry.h"
#include "ntds-core/datastorageservice/structs/variable_val.h"
#include "yep/analysis_data_entry.h"
#include "yep/yep_paths.h"
#include "yep_record_bytes.h"
#include "zfl/version_number.h"
#include "zfl/zfl_supp_exception.h"

using namespace yep_test;
using ZDAL::AIDA::YEP::CAnalysisDataEntry;
using namespace ZDAL::ZFL::GENERIC;

// Feeds hand-built bytes to the readers of stored records and checks the fields, the version rules
// and the errors. Each record starts with a head carrying its version, and that version decides
// which fields follow, so the builders here write exactly the layout of the version they are asked
// for. The helpers readEntry and readTable also require the reader to end on the last byte, which
// catches a field skipped or read twice even when no check names it. Fields that a version lacks
// must keep their defaults. The path tests stand apart and only compare strings.
TEST(YepVersionNumber, ReadsIntoUnsetAndChecksExpected)
{
  // Two 16-bit numbers, low byte first: major 2, then minor 1.
  const uint8_t bytes[] = {2, 0, 1, 0};
  CBinaryReader reader(bytes, sizeof bytes);
  CVersionNumber version;
  reader >> version;
  EXPECT_EQ(version.GetMajorNumber(), 2);
  EXPECT_EQ(version.GetMinorNumber(), 1);

  CBinaryReader again(bytes, sizeof bytes);
  // A version that is already set acts as an expectation: reading into it compares instead of
  // assigning, and 2.1 against 2.2 fails.
  CVersionNumber expected(2, 2);
  try {
    again >> expected;
    FAIL() << "a different version was accepted";
  } catch (const CZflSuppException& error) {
    EXPECT_EQ(error.m_zflErrorCode, 32u);
    EXPECT_NE(error.m_message.find("Found V2.1 but expecting V2.2"), std::string::npos) << error.m_message;
  }
}

TEST(YepVersionNumber, ComparingAnUnsetVersionThrows)
{
  const CVersionNumber unset;
  const CVersionNumber set(1, 0);
  // One unset side is enough to throw, whichever side it is. Equality reports code 30 and ordering
  // code 27; the casts to void only discard the unused result.
  EXPECT_EQ(yep_test::ZflCodeOf([&] { (void)(unset == set); }), 30u);
  EXPECT_EQ(yep_test::ZflCodeOf([&] { (void)(set == unset); }), 30u);
  EXPECT_EQ(yep_test::ZflCodeOf([&] { (void)(unset > set); }), 27u);
  EXPECT_EQ(yep_test::ZflCodeOf([&] { (void)(set > unset); }), 27u);
}

TEST(YepDateTime, StoredFieldsGiveTheTime)
{
  CBinary bytes;
  // The first number holds seconds and milliseconds together: 5250 is 5 s and 250 ms. Minute,
  // hour, day, month and year follow.
  DateTimeForm(bytes, 5250, 4, 15, 7, 3, 2005);
  CBinaryReader reader = ReaderOver(bytes);
  DateTime time;
  ReadDateTimeRecord(reader, time);
  EXPECT_EQ(time.ToIsoString(true), "2005-03-07T15:04:05.250");
  EXPECT_FALSE(time.HasOffset());
}

class SampleEntryBytes : public ::testing::Test {
protected:
  // The layout depends on the minor number alone, so Sample(3, 0) has the body of version 2.0
  // under a different head.
  static CBinary Sample(uint16_t major, uint16_t minor)
  {
    CBinary out;
    Head(out, "CSampleDataEntry", major, minor);
    out << int32_t{1} << int32_t{2};
    Text(out, "sample A");
    if (minor == 1) {
      DateTimeForm(out, 0, 0, 12, 1, 2, 2007);
      Text(out, "second");
    }
    out << int32_t{3} << int32_t{4};
    if (minor == 1) out << int32_t{5} << int32_t{6} << int32_t{7} << int32_t{8};
    out << int32_t{9} << int32_t{10};
    return out;
  }
};

TEST_F(SampleEntryBytes, Version20LacksDateTextAndFourWords)
{
  const CBinary bytes = Sample(2, 0);
  const uint64_t textSize = 4 + 4 + 9;  // magic, count, "sample A" and its zero
  // 8 bytes of head, 8 for words 1 and 2, 17 for the text and 16 for words 3, 4, 9 and 10, 49 in
  // all.
  EXPECT_EQ(bytes.GetSize(), 4u + 4 + 4 + 4 + textSize + 16);
  CBinaryReader reader = ReaderOver(bytes);
  CSampleDataEntry entry;
  entry.Read(reader);
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ(entry.sampleName, "sample A");
  EXPECT_FALSE(entry.dateTime.IsValid());
  EXPECT_EQ(entry.text2, "");
  // Words that version 2.0 does not store read as -1, which keeps them apart from a stored 0.
  EXPECT_EQ(entry.words5to8[0], -1);
  EXPECT_EQ(entry.words5to8[3], -1);
  // The last word sits directly behind the gap, so a wrong skip of words 5 to 8 would show here.
  EXPECT_EQ(entry.word10, 10);
}

TEST_F(SampleEntryBytes, Version21ReadsEveryField)
{
  const CBinary bytes = Sample(2, 1);
  CBinaryReader reader = ReaderOver(bytes);
  CSampleDataEntry entry;
  entry.Read(reader);
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ(entry.dateTime.Value().Year(), 2007);
  EXPECT_EQ(entry.text2, "second");
  EXPECT_EQ(entry.words5to8[0], 5);
  EXPECT_EQ(entry.word9, 9);
}

TEST_F(SampleEntryBytes, Version30IsAnIllegalMagic)
{
  // The body is a valid 2.0 body, so the version in the head is the only reason for a refusal.
  const CBinary bytes = Sample(3, 0);
  CBinaryReader reader = ReaderOver(bytes);
  CSampleDataEntry entry;
  try {
    entry.Read(reader);
    FAIL() << "version 3.0 was accepted";
  } catch (const CZflSuppException& error) {
    EXPECT_EQ(error.m_zflErrorCode, 25u);
    EXPECT_NE(error.m_message.find("Found illegal magic number while reading SampleDataEntry"), std::string::npos);
    // The source name and line carried by the error are compared too, so changing either in the
    // reader breaks this test.
    EXPECT_EQ(error.m_file, "DMgrDataStructSamples");
    EXPECT_EQ(error.m_line, 103);
  }
}

namespace {

// An analysis entry of `major`.`minor` whose word n holds 100 + n.
CBinary analysisEntry(uint16_t major, uint16_t minor, int32_t kind = 2)
{
  // With major in the upper half, one integer comparison orders versions: 1.1 is 0x10001 and lies
  // below 2.0, 0x20000.
  const uint32_t version = uint32_t{major} << 16 | minor;
  CBinary out;
  Head(out, "CAnalysisDataEntry", major, minor);
  // Below 1.0 the record is nothing but its head.
  if (version < 0x10000) return out;
  auto words = [&](int first, int last) {
    for (int n = first; n <= last; ++n) out << int32_t{100 + n};
  };
  words(1, 2);
  Text(out, "one");
  words(3, 16);
  if (version >= 0x20000) words(17, 17);
  // Version 1.0 stores the bare date. Later versions wrap it in a record with its own head and add
  // a flag and an offset, here 60 minutes.
  if (version == 0x10000) {
    DateTimeForm(out, 5250, 4, 15, 7, 3, 2005);
  } else {
    Head(out, "CDateTimeTZI", 1, 0);
    DateTimeForm(out, 5250, 4, 15, 7, 3, 2005);
    out << true << int16_t{60};
  }
  Text(out, "two");
  out << true;
  Text(out, "three");
  words(18, 18);
  out << false << true << false << true;
  words(19, 22);
  if (version >= 0x20000) words(23, 24);
  // The kind is stored from 2.1 on; for older entries the reader has to supply 10.
  if (version >= 0x20001) out << kind;
  return out;
}

CAnalysisDataEntry readEntry(const CBinary& bytes)
{
  CBinaryReader reader = ReaderOver(bytes);
  CAnalysisDataEntry entry;
  entry.Read(reader);
  // Using the layout of another version would leave bytes over or run short.
  EXPECT_TRUE(reader.AtEnd());
  return entry;
}

}  // namespace

TEST(YepAnalysisEntry, FieldsFollowTheStoredVersion)
{
  const CAnalysisDataEntry v20 = readEntry(analysisEntry(2, 0));
  EXPECT_EQ(v20.Word(16), 116);
  EXPECT_EQ(v20.Word(17), 117);
  EXPECT_EQ(v20.Word(23), 123);
  EXPECT_EQ(v20.Word(24), 124);
  EXPECT_EQ(v20.Kind(), 10);
  EXPECT_TRUE(v20.Date().HasOffset());

  const CAnalysisDataEntry v21 = readEntry(analysisEntry(2, 1, 2));
  EXPECT_EQ(v21.Kind(), 2);
  EXPECT_EQ(v21.Text(3), "three");

  const CAnalysisDataEntry v11 = readEntry(analysisEntry(1, 1));
  // Version 1.1 lacks word 17 but has 18 to 22, so a missing word must not shift the numbering of
  // those after it.
  EXPECT_EQ(v11.Word(17), -1);
  EXPECT_EQ(v11.Word(22), 122);
  EXPECT_EQ(v11.Word(23), -1);
  EXPECT_TRUE(v11.Date().HasOffset());
  EXPECT_EQ(v11.Date().OffsetMinutes(), 60);

  const CAnalysisDataEntry v10 = readEntry(analysisEntry(1, 0));
  EXPECT_FALSE(v10.Date().HasOffset());
  EXPECT_EQ(v10.Date().ToIsoString(true), "2005-03-07T15:04:05.250");
  // Word 18 comes after the date, so its value shows that the bare date form took the right number
  // of bytes.
  EXPECT_EQ(v10.Word(18), 118);
}

TEST(YepAnalysisEntry, VersionBelow10ReadsOnlyTheHead)
{
  // No field is present, so every check below looks at a default: -1 for words, empty texts, false
  // flags, no date and kind 10.
  const CAnalysisDataEntry v09 = readEntry(analysisEntry(0, 9));
  EXPECT_EQ(v09.Word(1), -1);
  EXPECT_EQ(v09.Word(24), -1);
  EXPECT_EQ(v09.Text(1), "");
  EXPECT_FALSE(v09.Flag(1));
  EXPECT_FALSE(v09.Date().IsValid());
  EXPECT_EQ(v09.Kind(), 10);
}

TEST(YepPaths, JoinCollapseAndNormalize)
{
  using namespace ZDAL::AIDA::YEP;
  // Exactly one separator ends up at the joint, whether the folder, the name, both or neither
  // bring one. An empty folder leaves the name as it is, leading slash included.
  EXPECT_EQ(JoinPath("/data/run1.d", "analysis.yep"), "/data/run1.d/analysis.yep");
  EXPECT_EQ(JoinPath("/data/", "/analysis.yep"), "/data/analysis.yep");
  EXPECT_EQ(JoinPath("/data/run1.d/", "analysis.yep"), "/data/run1.d/analysis.yep");
  EXPECT_EQ(JoinPath("", "/analysis.yep"), "/analysis.yep");
  // A '\\' is part of a name, never a separator.
  EXPECT_EQ(JoinPath("/data/a\\", "\\analysis.yep"), "/data/a\\/\\analysis.yep");
  // Runs of slashes become a single backslash. NormalizeSeparators does the same but keeps the
  // leading pair of a network share, without which the path would no longer name a server.
  EXPECT_EQ(CollapsePath("c://a///b"), "c:\\a\\b");
  EXPECT_EQ(NormalizeSeparators("\\\\server\\share\\a.yep"), "\\\\server\\share\\a.yep");
  EXPECT_EQ(NormalizeSeparators("c:/a//b"), "c:\\a\\b");
}

namespace {

// A parameter table of `version` with the given module names and one entry per module
// index.
CBinary varTab(uint16_t major, uint16_t minor, const std::vector<std::string>& modules,
               const std::vector<int16_t>& moduleIndexes)
{
  CBinary out;
  Head(out, "CGenericVarTab", major, minor);
  StringArray(out, modules);
  out << static_cast<int32_t>(moduleIndexes.size());
  int32_t key = 1;
  for (const int16_t index : moduleIndexes) {
    out << key++ << int32_t{2};
    // Display names start with version 1.1; writing one for 1.0 would shift everything behind it.
    if ((uint32_t{major} << 16 | minor) >= 0x10001) Text(out, "display");
    Text(out, "name");
    out << index;
    Text(out, "t1");
    Text(out, "t2");
    Text(out, "t3");
    StringArray(out, {"1"});
    StringArray(out, {"one"});
    // An entry has four values. Type 5 is written without a value and type 4 is left out, since
    // CVariableVal refuses to read it.
    VariableVal(out, 1, 0x3FC00000);
    VariableVal(out, 2, 7);
    VariableVal(out, 3, 8);
    VariableVal(out, 5);
  }
  return out;
}

CGenericVarTab readTable(const CBinary& bytes)
{
  CBinaryReader reader = ReaderOver(bytes);
  CGenericVarTab table;
  table.Read(reader);
  EXPECT_TRUE(reader.AtEnd());
  return table;
}

}  // namespace

TEST(YepParameterTable, DisplayNamesFromVersion11On)
{
  struct Case {
    uint16_t major, minor;
    const char* display;
  };
  // Version 2.0 has minor 0 and still stores display names, so the reader must compare the whole
  // version, not the minor number.
  for (const Case& c : {Case{1, 0, ""}, Case{1, 1, "display"}, Case{2, 0, "display"}}) {
    const CGenericVarTab table = readTable(varTab(c.major, c.minor, {"m"}, {0}));
    ASSERT_EQ(table.Entries().size(), 1u) << c.major << "." << c.minor;
    EXPECT_EQ(table.Entries()[0].displayName, c.display) << c.major << "." << c.minor;
    EXPECT_EQ(table.Entries()[0].name, "name");
    EXPECT_EQ(table.Entries()[0].values[1].type, 2);
    // The last value of the entry has the right type only if all the texts and values before it
    // were read at their proper sizes.
    EXPECT_EQ(table.Entries()[0].values[3].type, 5);
  }
}

TEST(YepParameterTable, EqualModuleNamesShareTheFirstIndex)
{
  // Index 2 names the second "a" and is moved to 0, where that name first occurs; 0 and 1 stay.
  // The list of names itself keeps its duplicate.
  const CGenericVarTab table = readTable(varTab(1, 1, {"a", "b", "a"}, {2, 0, 1}));
  EXPECT_EQ(table.ModuleNames(), (std::vector<std::string>{"a", "b", "a"}));
  EXPECT_EQ(table.Entries()[0].moduleIndex, 0);
  EXPECT_EQ(table.Entries()[1].moduleIndex, 0);
  EXPECT_EQ(table.Entries()[2].moduleIndex, 1);
}

TEST(YepParameterTable, ModuleIndexOutOfRangeIsAnInvalidArgument)
{
  // With two modules the valid indexes are 0 and 1, so these lie just outside on either side. The
  // first entry is valid, so the table fails on its second.
  for (const int16_t index : {int16_t{2}, int16_t{-1}}) {
    const CBinary bytes = varTab(1, 1, {"a", "b"}, {0, index});
    CBinaryReader reader = ReaderOver(bytes);
    CGenericVarTab table;
    EXPECT_THROW(table.Read(reader), std::invalid_argument) << index;
  }
}

TEST(YepParameterTable, AnEntryCountBeyondTheBytesIsAShortRead)
{
  CBinary bytes;
  Head(bytes, "CGenericVarTab", 1, 1);
  StringArray(bytes, {"m"});
  // The largest positive count, with no entry behind it. It must end as a short read, not as a
  // failed attempt to make room for that many entries.
  bytes << int32_t{0x7FFFFFFF};
  CBinaryReader reader = ReaderOver(bytes);
  CGenericVarTab table;
  EXPECT_EQ(yep_test::ZflCodeOf([&] { table.Read(reader); }), 21u);

  CBinary names;
  // The same is asked of a list of texts that ends after these two words.
  names << uint32_t{0xBFA00003} << uint32_t{0x40000000};
  CBinaryReader namesReader = ReaderOver(names);
  std::vector<std::string> texts;
  EXPECT_EQ(yep_test::ZflCodeOf([&] { ReadStringArray(namesReader, texts); }), 21u);
}

TEST(YepVariableVal, StreamSizeByType)
{
  struct Case {
    int32_t type;
    uint64_t size;
  };
  // Type 5 takes 12 bytes, 4 fewer than the others. A reader that took 16 for every type would eat
  // into the next value.
  for (const Case& c : {Case{1, 16}, Case{2, 16}, Case{3, 16}, Case{5, 12}}) {
    CBinary bytes;
    VariableVal(bytes, c.type, 42);
    bytes << uint32_t{0xDEADBEEF};  // what follows stays unread
    CBinaryReader reader = ReaderOver(bytes);
    CVariableVal value;
    value.Read(reader);
    EXPECT_EQ(reader.GetPosition(), c.size) << c.type;
    EXPECT_EQ(value.type, c.type);
  }
}

TEST(YepVariableVal, TypeFourIsInvalid)
{
  CBinary bytes;
  // The types on both sides of 4 are readable, so a plain range check from 1 to 5 would wrongly
  // let this one through.
  VariableVal(bytes, 4, 42);
  CBinaryReader reader = ReaderOver(bytes);
  CVariableVal value;
  try {
    value.Read(reader);
    FAIL() << "type 4 was accepted";
  } catch (const CZflSuppException& error) {
    EXPECT_EQ(error.m_zflErrorCode, 1u);
    EXPECT_EQ(error.m_message, "Trying to read a CVariableVal of type INVALID");
  }
}
