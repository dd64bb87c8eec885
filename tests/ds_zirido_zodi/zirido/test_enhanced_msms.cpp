// Enhanced MS/MS data: the stored forms (fixtures written by make_enhanced_msms.py from the
// byte layouts), the column-wise conversion and write-read round trips.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "aida/aida_exceptions.h"
#include "aida/enhanced_msms_data.h"
#include "aida/enhanced_msms_data_ex.h"
#include "zfl/binary.h"
#include "zfl/binary_reader.h"
#include "zfl/zfl_supp_exception.h"
#include "zirido_test_support.h"

using namespace ZDAL::AIDA;
using namespace ZDAL::ZFL::GENERIC;

namespace {

class EnhancedMsmsFixtures : public ::testing::Test {
protected:
  void SetUp() override
  {
    // The generator needs python3 alone, which setup.sh installs: without it the fixtures are
    // missing, a failure rather than a reason to skip.
    ASSERT_TRUE(zirido_test::HasPython()) << "python3 is absent: the fixtures cannot be generated";
    const std::string script = std::string(HALVORN_SOURCE_DIR) + "/tests/ds_zirido_zodi/zirido/make_enhanced_msms.py";
    // The wrapper drops the first entry of sys.argv, so the generator finds its own path first and
    // the output folder second, as if started directly. The run name makes its main block execute.
    ASSERT_TRUE(zirido_test::RunPython("import runpy, sys; sys.argv = sys.argv[1:]; runpy.run_path(sys.argv[0], "
                                       "run_name='__main__')",
                                       {script, m_folder.Path()}));
  }

  // Fixtures are binary, so the length is passed along: bytes of value zero inside them must not
  // end the buffer.
  CBinary fixture(const std::string& name) const
  {
    const std::string bytes = m_folder.Read(name);
    return CBinary(bytes.data(), bytes.size());
  }

  zirido_test::TempFolder m_folder;
};

// The three numbers are consecutive, starting at `base`, so a column filled from the wrong member
// would show. The second list of values stays empty.
EnhancedMSMSDataNode makeNode(int32_t base, std::vector<float> values)
{
  EnhancedMSMSDataNode node;
  node.m_number1 = base;
  node.m_values1 = values;
  node.m_number2 = base + 1;
  node.m_number3 = base + 2;
  node.m_values3 = {1.25f};
  return node;
}

TEST_F(EnhancedMsmsFixtures, OlderFormGivesNodesOnly)
{
  const CBinary buffer = fixture("older_form.bin");
  CBinaryReader reader(buffer);
  EnhancedMSMSData data;
  // Filled in beforehand to tell a member that is left alone from one that is cleared.
  data.m_pairs = {{9.0f, 9.0f}};
  data.Deserialize(reader);
  ASSERT_EQ(data.m_nodes.size(), 1u);
  EXPECT_EQ(data.m_nodes[0].m_number3, 3);
  EXPECT_EQ(data.m_nodes[0].m_values3, (std::vector<float>{1.5f, 2.5f}));
  // The older form does not store these five values, so reading it must set them to -1.
  for (const int32_t value : {data.m_value1, data.m_value2, data.m_value3, data.m_value4, data.m_value5}) {
    EXPECT_EQ(value, -1);
  }
  EXPECT_EQ(data.m_pairs.size(), 1u);  // kept: the older form has no pairs
  EXPECT_TRUE(reader.AtEnd());
}

TEST_F(EnhancedMsmsFixtures, StoredFormsRead)
{
  const CBinary old = fixture("node_v10.bin");
  CBinaryReader oldReader(old);
  EnhancedMSMSData fromOld;
  fromOld.Deserialize(oldReader);
  ASSERT_EQ(fromOld.m_nodes.size(), 1u);
  // The two value lists hold different numbers, so reading them in the wrong order would be
  // noticed.
  EXPECT_EQ(fromOld.m_nodes[0].m_values1, (std::vector<float>{0.1f}));
  EXPECT_EQ(fromOld.m_nodes[0].m_values2, (std::vector<float>{0.25f}));

  const CBinary current = fixture("current_form.bin");
  CBinaryReader reader(current);
  // Set to flags other than the default, so the check after the read can show that Deserialize
  // leaves the reader's flags as it found them.
  reader.SetFlags(kBinaryStorage32 | kBinaryTupleMarkers);
  EnhancedMSMSData data;
  data.Deserialize(reader);
  EXPECT_EQ(reader.GetFlags(), uint32_t{kBinaryStorage32 | kBinaryTupleMarkers});
  EXPECT_EQ(data.m_value5, 5);
  ASSERT_EQ(data.m_nodes.size(), 2u);
  EXPECT_EQ(data.m_pairs, (std::vector<std::pair<float, float>>{{0.5f, 1.5f}, {2.5f, 3.5f}}));

  // Conversion turns rows into columns: entry i of each vector comes from node i. The nodes hold
  // 10, 11, 12 and 20, 21, 22, which gives the columns {10, 20}, {11, 21} and {12, 22}.
  const EnhancedMSMSDataEx columns(data);
  std::vector<int32_t> ints;
  std::vector<std::vector<float>> nested;
  columns.GetVector1(ints);
  EXPECT_EQ(ints, (std::vector<int32_t>{10, 20}));
  // The same vector is passed again without being cleared, so the getter has to replace its
  // content.
  columns.GetVector3(ints);
  EXPECT_EQ(ints, (std::vector<int32_t>{11, 21}));
  columns.GetVector5(ints);
  EXPECT_EQ(ints, (std::vector<int32_t>{12, 22}));
  columns.GetVector4(nested);
  // The inner lists keep their own lengths, two and one; they are not joined or padded.
  EXPECT_EQ(nested, (std::vector<std::vector<float>>{{2.0f, 3.0f}, {4.0f}}));
  EXPECT_EQ(columns.m_vector2.size(), 2u);
  EXPECT_EQ(columns.m_vector6.size(), 2u);
  EXPECT_EQ(columns.GetMembers4And5(), std::make_pair(4, 5));

  const CBinary bad = fixture("bad_node_version.bin");
  CBinaryReader badReader(bad);
  EnhancedMSMSData rejected;
  try {
    rejected.Deserialize(badReader);
    // FAIL leaves the test at once, so the handler below is the only way to pass.
    FAIL() << "node version 2.0 accepted";
  } catch (const CAIDAVersionException& error) {
    EXPECT_EQ(error.GetCode(), 304);
    EXPECT_STREQ(error.what(), "EnhancedMSMSDataNode::Deserialize");
    // The exception carries the version that was found, major and then minor number, so the report
    // can name 2.0.
    EXPECT_EQ(error.GetFirst(), 2);
    EXPECT_EQ(error.GetSecond(), 0);
  }
}

TEST_F(EnhancedMsmsFixtures, ColumnFormVersions)
{
  EnhancedMSMSDataEx target;
  // Marks the target, because reading the version 0.9 form is expected to leave these members
  // untouched and not to reset them.
  target.m_value1 = 42;
  target.m_vector1 = {7};
  const CBinary old = fixture("data_ex_v09.bin");
  CBinaryReader oldReader(old);
  target.Deserialize(oldReader);
  EXPECT_EQ(target.m_value1, 42);
  EXPECT_EQ(target.m_vector1, (std::vector<int32_t>{7}));

  const CBinary current = fixture("data_ex_v10.bin");
  CBinaryReader reader(current);
  // The same object is read into again, so the marks set above must now give way to the stored
  // values.
  target.Deserialize(reader);
  EXPECT_EQ(target.GetMember1(), 1);
  EXPECT_EQ(target.m_vector5, (std::vector<int32_t>{5, 6}));
  EXPECT_EQ(target.m_vector6, (std::vector<std::vector<float>>{{2.5f}, {3.5f}}));
  EXPECT_EQ(target.m_vector7, (std::vector<std::pair<float, float>>{{1.0f, 2.0f}}));
  EXPECT_TRUE(reader.AtEnd());
}

TEST(EnhancedMsms, WriteThenReadRestoresExactly)
{
  EnhancedMSMSData data;
  data.m_value1 = 1;
  data.m_value4 = 4;
  // The second node has an empty list, which must come back as an empty list and not be dropped.
  data.m_nodes = {makeNode(10, {0.5f, 0.75f}), makeNode(20, {})};
  data.m_pairs = {{1.0f, 2.0f}};
  CBinary buffer;
  buffer.SetFlags(kBinaryStorage32 | kBinaryTupleMarkers);
  data.Serialize(buffer);
  // Serialize may need other flags while it writes, but the caller's flags have to be in place
  // afterwards.
  EXPECT_EQ(buffer.GetFlags(), uint32_t{kBinaryStorage32 | kBinaryTupleMarkers});
  // No flags are set on this reader: what was written can be read back without repeating the
  // writer's setting.
  CBinaryReader reader(buffer);
  EnhancedMSMSData back;
  back.Deserialize(reader);
  EXPECT_TRUE(back == data);

  // The column form is checked on its own, with a buffer left at its default flags.
  const EnhancedMSMSDataEx columns(data);
  CBinary exBuffer;
  columns.Serialize(exBuffer);
  CBinaryReader exReader(exBuffer);
  EnhancedMSMSDataEx columnsBack;
  columnsBack.Deserialize(exReader);
  EXPECT_TRUE(columnsBack == columns);
}

TEST(EnhancedMsms, TruncatedAndHugeCountsFailCleanly)
{
  EnhancedMSMSData data;
  data.m_nodes = {makeNode(10, {0.5f})};
  CBinary buffer;
  data.Serialize(buffer);
  // Every proper prefix fails with a stream error, never a crash.
  for (size_t length = 0; length < buffer.GetSize(); ++length) {
    // Length 0 is included and the full length is not, so a cut is tried at every byte: inside
    // magic numbers, versions, counts and values. Any field read without a bounds check would show
    // here.
    const CBinary prefix(buffer.Bytes().data(), length);
    CBinaryReader reader(prefix);
    EnhancedMSMSData target;
    EXPECT_THROW(target.Deserialize(reader), CZflSuppException) << length;
  }
  // A node list claiming 4 billion nodes.
  const uint8_t huge[] = {0x01, 0x00, 0xA0, 0xBF, 0xFF, 0xFF, 0xFF, 0xFF, 0xC4, 0xF6, 0xAF, 0xBF};
  // After the magic number comes the count 0xFFFFFFFF, which is 4294967295, with only four bytes
  // behind it. The read must end in a stream error, not in an attempt to make room for that many
  // nodes.
  const CBinary hugeBuffer(huge, sizeof huge);
  CBinaryReader reader(hugeBuffer);
  EnhancedMSMSData target;
  EXPECT_THROW(target.Deserialize(reader), CZflSuppException);
}

}  // namespace
