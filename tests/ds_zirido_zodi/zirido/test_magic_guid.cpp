// Magic numbers of names, their name table, and the GUID helpers.

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "zfl/binary.h"
#include "zfl/binary_operators.h"
#include "zfl/binary_reader.h"
#include "zfl/magic_number.h"
#include "zfl/zfl_base_exception.h"
#include "zfl/zfl_guid.h"
#include "zfl/zfl_supp_exception.h"
#include "zirido_test_support.h"

using namespace ZDAL::ZFL::GENERIC;

namespace {

// Tests the numbers computed from names, their lookup back to names, the checks made when such
// numbers are read from a binary buffer, and GUID parsing, printing and ordering. In the buffer
// test each read consumes one number even when it does not match, so the order of writing fixes
// what each later check sees. The GUID order is compared with the one Python's uuid module gives.
TEST(MagicNumbers, ValuesAndNames)
{
  struct Case {
    const char* name;
    uint32_t computed;
    uint32_t registered;
    const char* tableName;
  };
  // The computed and registered values are separate columns because they can differ: CArray
  // computes to 0xBFA1D266 but is registered as 0xBFA00001. The std_string_ascii number is in use
  // but has no entry in the name table.
  const std::vector<Case> cases = {
      {"CString-ASCII", 0xBFAB271D, MagicCString().Value(), "CString-ASCII"},
      {"std_string_ascii", 0xBFA29610, MagicStdString().Value(), "<unknown number>"},
      {"Tuple_2", 0xBFA3DB07, MagicTuple().Value(), "Tuple_2"},
      {"CArray", 0xBFA1D266, 0xBFA00001, "CArray"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CMagicNumber::Compute(c.name), c.computed) << c.name;
    EXPECT_EQ(CMagicNumber::NameOf(c.registered), c.tableName) << c.name;
  }
  EXPECT_EQ(MagicCArray().Value(), 0xBFA00001u);
  EXPECT_EQ(MagicStdString().Value(), 0xBFA29610u);
  EXPECT_EQ(CMagicNumber("same name").Value(), CMagicNumber("same name").Value());
  EXPECT_EQ(CMagicNumber::NameOf(0x12345678), "<unknown number>");
}

TEST(MagicNumbers, ReadingChecksAndReportsBothSides)
{
  const CMagicNumber block("Block");
  const CMagicNumber other("Other");
  CBinary buffer;
  // The plain 5 takes the place of a third magic number, so ReadMagic below reports it as found,
  // without a known name.
  buffer << block << other << uint32_t{5};
  CBinaryReader reader(buffer);
  // The result tells which of the two matched: true for the first argument, false for the second.
  EXPECT_TRUE(ReadEither(reader, block, other));
  EXPECT_FALSE(ReadEither(reader, block, other));
  try {
    ReadMagic(reader, block);
    FAIL() << "wrong magic accepted";
  } catch (const CZflSuppException& error) {
    std::ostringstream expected;
    expected << "CZflSuppException::Reading wrong CMagicNumber from CBinaryReader (Found 0x5 (<unknown number>) "
                "but expected 0x"
             << std::hex << block.Value() << " (Block)) in line 243 of file Zfl\\ZFLGeneric\\Magic";
    EXPECT_EQ(error.what(), expected.str());
  }
  CBinary empty;
  // A default-constructed magic number must not reach a buffer, so writing it throws.
  EXPECT_THROW(empty << CMagicNumber(), CZflSuppException);
}

TEST(ZflGuids, TextFormsAndErrors)
{
  GUID guid{};
  ZflGuid::FromString(guid, "7F5B1FE6-8386-46A9-AF97-EB79CA9CC248");
  EXPECT_EQ(ZflGuid::ToString(guid), "7f5b1fe6-8386-46a9-af97-eb79ca9cc248");
  EXPECT_TRUE(ZflGuid::IsNotNil(guid));
  // Refused are braces, a last group one digit short, a blank in place of a hyphen, and the empty
  // text.
  for (const char* bad : {"{7F5B1FE6-8386-46A9-AF97-EB79CA9CC248}", "7F5B1FE6-8386-46A9-AF97-EB79CA9CC24",
                          "7F5B1FE6 8386-46A9-AF97-EB79CA9CC248", ""}) {
    EXPECT_THROW(ZflGuid::FromString(guid, bad), GuidGenerationException) << bad;
  }
  GUID nil{};
  ZflGuid::CreateNil(nil);
  EXPECT_FALSE(ZflGuid::IsNotNil(nil));
  GUID a{};
  GUID b{};
  ZflGuid::Create(a);
  ZflGuid::Create(b);
  EXPECT_TRUE(ZflGuid::IsNotNil(a));
  EXPECT_FALSE(ZflGuid::Equal(a, b));
}

TEST(ZflGuids, OrderAgreesWithPythonUuidIntegers)
{
  if (!zirido_test::HasPython()) GTEST_SKIP() << "python3 is absent";
  // The values make different groups decide the order. For instance, 80000000 must sort after
  // 7fffffff, which a signed comparison of the first group would reverse, and two texts differ
  // only in their last byte.
  const std::vector<std::string> texts = {
      "ffffffff-0000-0000-0000-000000000000", "00000001-ffff-0000-0000-000000000000",
      "00000001-0000-ffff-0000-000000000000", "00000001-0000-0001-8000-000000000000",
      "00000001-0000-0001-0000-000000000001", "80000000-0000-0000-0000-000000000000",
      "7fffffff-ffff-ffff-ffff-ffffffffffff", "00000001-0000-0001-0000-000000000000",
  };
  std::vector<GUID> guids(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) ZflGuid::FromString(guids[i], texts[i]);
  std::sort(guids.begin(), guids.end(), ZflGuid::Less);
  std::string ours;
  for (const GUID& guid : guids) ours += ZflGuid::ToString(guid) + "\n";

  const zirido_test::TempFolder folder;
  std::string input;
  for (const std::string& text : texts) input += text + "\n";
  folder.Write("in.txt", input);
  // Python compares UUIDs as 128-bit integers and prints them in lower case, the form ToString
  // gives, so both lists can be compared as plain text with one GUID per line.
  ASSERT_TRUE(zirido_test::RunPython("import sys, uuid\n"
                                     "u = sorted(uuid.UUID(t) for t in open(sys.argv[1]).read().split())\n"
                                     "open(sys.argv[2], 'w').write(''.join(str(x) + '\\n' for x in u))\n",
                                     {folder.File("in.txt"), folder.File("out.txt")}));
  EXPECT_EQ(ours, folder.Read("out.txt"));
}

}  // namespace
