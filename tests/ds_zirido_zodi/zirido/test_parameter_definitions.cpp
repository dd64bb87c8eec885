// Parameter definition records, their entries, the serialisable value collection and the
// initialisation values.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "aida/aida_exceptions.h"
#include "aida/parameter_definition_entry_impl.h"
#include "aida/parameter_descriptors.h"
#include "aida/parameter_value_collection_ex.h"
#include "zfl/binary.h"
#include "zfl/binary_operators.h"
#include "zfl/binary_reader.h"
#include "zfl/version_number.h"
#include "zfl/zfl_guid.h"

using namespace ZDAL::AIDA;
using namespace ZDAL::ZFL::GENERIC;

namespace {

// Tests parameter definition records, the entries that wrap them, a value collection that is
// written to and read from a binary buffer, and the table of initialisation values. Records note
// in flag bits which optional fields are set, and entries answer queries by value type, so the
// tests compare return codes together with the out-parameters. The collection is also read from
// hand-built buffers to check how stored versions are treated.
TEST(ParameterDefinitions, PermittedValuesTexts)
{
  struct Case {
    const char* text;
    int result;
    std::vector<std::pair<int, std::string>> list;
    bool bitSet;
  };
  // An entry without exactly one colon rejects the whole text with 3 and stores nothing, even if
  // earlier entries were good. A key that is not a number only drops its own entry, and the result
  // stays 0. An empty text is accepted and sets the flag with an empty list.
  const std::vector<Case> cases = {
      {"1:one;2:two", 0, {{1, "one"}, {2, "two"}}, true},
      {"1:one;2", 3, {}, false},
      {"x:one;2:two", 0, {{2, "two"}}, true},
      {";;", 3, {}, false},
      {"", 0, {}, true},
      {"1:a:b", 3, {}, false},
  };
  for (const Case& c : cases) {
    ParameterDefinitionData<int> record(7, "Mode");
    EXPECT_EQ(record.SetPermittedValues(std::string(c.text)), c.result) << c.text;
    EXPECT_EQ((record.GetFlags() & kHasPermittedValues) != 0, c.bitSet) << c.text;
    EXPECT_EQ(record.StoredPermittedValues(), c.list) << c.text;
  }
  ParameterDefinitionData<double> doubles(1, "Mass");
  EXPECT_EQ(doubles.SetPermittedValues(std::string("0.5:half;2:two")), 0);
  std::string text;
  EXPECT_EQ(doubles.GetPermittedValuesText(text), 0);
  EXPECT_EQ(text, "0.5:half;2:two");
  ParameterDefinitionData<int> empty(2, "None");
  empty.SetPermittedValues(std::string(""));
  // Although setting the empty list raised the flag, asking for its text returns 1 because there
  // is nothing to print.
  EXPECT_EQ(empty.GetPermittedValuesText(text), 1);
}

TEST(ParameterDefinitions, FieldsAreSetOnce)
{
  ParameterDefinitionData<int> record(3, "Laser");
  std::string text = "unchanged";
  EXPECT_EQ(record.GetDisplayName(text), 1);
  EXPECT_EQ(text, "unchanged");
  EXPECT_EQ(record.SetDisplayName("Laser power"), 0);
  // A second set returns 2 and leaves the first text in place. Reading a field that was never set
  // returns 1 and does not touch the argument.
  EXPECT_EQ(record.SetDisplayName("Other"), 2);
  EXPECT_EQ(record.GetDisplayName(text), 0);
  EXPECT_EQ(text, "Laser power");
  int kind = 0;
  EXPECT_EQ(record.GetKindCode(kind), 1);

  const ParameterDefinitionData<double> full(4, "Temp", "Temperature", "Source", "C", "t4", 21.5, "1:low;2:high");
  // The six arguments after key and name each set one bit, which gives the six low bits, 0x3F.
  EXPECT_EQ(full.GetFlags(), 0x3F);
  double value = 0;
  EXPECT_EQ(full.GetValue(value), 0);
  EXPECT_EQ(value, 21.5);
}

TEST(ParameterDefinitions, EntriesAnswerForTheirOwnType)
{
  const ParameterDefinitionEntryImpl<int, int> entry(ParameterDefinitionData<int>(9, "Count"));
  EXPECT_EQ(entry.GetType(), 1);
  EXPECT_EQ(entry.GetKey(), 9);
  std::string name;
  EXPECT_EQ(entry.GetName(name), "Count");
  double asDouble = -1;
  // A query in the wrong type returns 3 and leaves the argument alone.
  EXPECT_EQ(entry.GetValue(asDouble), 3);
  EXPECT_EQ(asDouble, -1);
  int asInt = -1;
  // No value was ever set, yet the matching type succeeds and overwrites -1 with 0.
  EXPECT_EQ(entry.GetValue(asInt), 0);
  EXPECT_EQ(asInt, 0);
  // The list starts filled to show that a successful call empties it when the record has no
  // permitted values.
  std::vector<std::pair<int, std::string>> intList = {{5, "x"}};
  EXPECT_EQ(entry.GetPermittedValues(intList), 0);
  EXPECT_TRUE(intList.empty());
  std::vector<std::pair<double, std::string>> doubleList;
  EXPECT_EQ(entry.GetPermittedValues(doubleList), 3);

  ParameterDefinitionData<std::vector<double>> listRecord(10, "Masses");
  listRecord.SetValue({1.0, 2.0});
  const ParameterDefinitionEntryImpl<std::vector<double>, int> listEntry(listRecord);
  EXPECT_EQ(listEntry.GetType(), 32);
  std::vector<double> values;
  EXPECT_EQ(listEntry.GetValue(values), 0);
  EXPECT_EQ(values, (std::vector<double>{1.0, 2.0}));
  // Permitted values of a list parameter go by its element type, so the double query that the int
  // entry refused with 3 succeeds here.
  EXPECT_EQ(listEntry.GetPermittedValues(doubleList), 0);
}

TEST(ParameterDefinitions, ValueCollectionRoundTripAndVersions)
{
  ParameterValueCollectionEx<double> collection;
  collection.emplace_back(1, 0.5);
  collection.emplace_back(7, 2.0);
  CBinary buffer;
  // Tuple markers are switched on to show that Serialize writes without them and still leaves the
  // caller's flags as they were.
  buffer.SetFlags(kBinaryStorage32 | kBinaryTupleMarkers);
  collection.Serialize(buffer);
  EXPECT_EQ(buffer.GetFlags(), uint32_t{kBinaryStorage32 | kBinaryTupleMarkers});
  // Sixteen leading bytes plus two entries of 12 bytes, a 4-byte int and an 8-byte double each,
  // make 40.
  EXPECT_EQ(buffer.GetSize(), 4u + 4u + 4u + 4u + 2 * 12u);  // no tuple markers
  CBinaryReader reader(buffer);
  ParameterValueCollectionEx<double> back;
  back.Deserialize(reader);
  using Pairs = std::vector<std::pair<int, double>>;
  EXPECT_EQ(static_cast<const Pairs&>(back), static_cast<const Pairs&>(collection));
  double found = 0;
  EXPECT_TRUE(back.FindValue(7, found));
  EXPECT_EQ(found, 2.0);
  EXPECT_FALSE(back.FindValue(3, found));

  // Data stored as version 0.9 is not taken over, so the target keeps its entry with key 9.
  // Version 1.1 replaces that entry with the stored key 3.
  for (const auto& [version, kept] : std::vector<std::pair<CVersionNumber, bool>>{{{0, 9}, true}, {{1, 1}, false}}) {
    CBinary stored;
    stored << CMagicNumber("ParameterValueCollectionExReal64") << version << std::vector<std::pair<int, double>>{{3, 1.5}};
    CBinaryReader storedReader(stored);
    ParameterValueCollectionEx<double> target;
    target.emplace_back(9, 9.0);
    target.Deserialize(storedReader);
    ASSERT_EQ(target.size(), 1u);
    EXPECT_EQ(target[0].first, kept ? 9 : 3);
  }
  EXPECT_EQ(ZflGuid::ToString(collection.GetTypeGuid()), "f5ca6623-ab07-4f35-9c53-0461c9140534");
}

TEST(ParameterDefinitions, InitialisationValues)
{
  // Index 7 is the last valid one for ints, as 8 throws below. The float table ends at 3, so index
  // 4, equal to its count, is already out of range, and negative indices are refused too.
  EXPECT_EQ(ParameterDescriptors::InitValueInt(7), -1);
  EXPECT_EQ(ParameterDescriptors::InitValueInt(4), 255);
  EXPECT_EQ(ParameterDescriptors::InitValueFloat(3), -1.0f);
  EXPECT_EQ(ParameterDescriptors::InitValueFloatPair(0), std::make_pair(-1.0f, -1.0f));
  try {
    ParameterDescriptors::InitValueFloat(4);
    FAIL() << "index 4 accepted";
  } catch (const CAIDAInvalidIndexException& error) {
    EXPECT_EQ(error.GetCode(), 32);
    EXPECT_STREQ(error.what(), "invalid index for initialization value: 4 , maximum number of entries : 4");
    EXPECT_EQ(error.GetLine(), 24);
  }
  EXPECT_THROW(ParameterDescriptors::InitValueInt(8), CAIDAInvalidIndexException);
  EXPECT_THROW(ParameterDescriptors::InitValueVector(-1), CAIDAInvalidIndexException);
}

}  // namespace
