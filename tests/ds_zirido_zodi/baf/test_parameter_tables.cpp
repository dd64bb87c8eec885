/*
 * These tests build description and value blocks byte by byte in memory and check what the table
 * readers make of them. An EntrySpec becomes bytes in Entry, Description wraps the entries in a
 * block and reads it back, and VarTabDefinitionHelper then sorts the definitions into maps. The
 * value tables are spelled out field by field, so sizes and counts can also be made wrong on
 * purpose. The last test joins a value table with a type list, which decides how each value is
 * converted.
 */
#include <gtest/gtest.h>

#include "aida/aida_content_exception.h"
#include "baf_test_bytes.h"
#include "aida/parameter_definition_entry_impl.h"
#include "baflib/parameter_table_converter.h"
#include "baflib/var_tab_definition_helper.h"
#include "baflib/typed_var_tab_value_block.h"
#include "baflib/var_tab_string_block.h"
#include "baflib/var_tab_value_block.h"

#include <cstring>

using namespace ZDAL::AIDA;
using namespace ZDAL::AIDA::BAF;
using namespace baf_test;

namespace {

// The texts must number six: the head is 8 bytes of fields plus six 2-byte offsets, and Entry
// counts on the resulting 20.
struct EntrySpec {
  uint16_t key;
  uint8_t type;
  uint8_t flag;
  std::vector<std::string> texts;  // six texts in offset order; "" = absent
  // Declared last with a default so that the braces can leave it out, although Entry writes it
  // between type and flag.
  uint8_t classByte = 1;
};

// An entry: 20-byte head, then the present texts back to back, each followed by one NUL.
std::string Entry(const EntrySpec& e)
{
  std::string texts;
  std::string offsets;
  for (const std::string& text : e.texts) {
    // Offsets count from the start of the entry. For "Name", "Group", "", "1:one;2:two" they are
    // 20, 25, 0 and 31. An absent text can use 0 because the head fills bytes 0 to 19.
    offsets += U16(text.empty() ? 0 : static_cast<uint16_t>(20 + texts.size()));
    if (!text.empty()) texts += text + std::string(1, '\0');
  }
  return U16(static_cast<uint16_t>(20 + texts.size())) + U16(e.key) + std::string(1, char(e.type)) +
         std::string(1, char(e.classByte)) + std::string(1, char(e.flag)) + std::string(1, '\0') + offsets + texts;
}

std::shared_ptr<VarTabDescBlock> Description(const std::vector<EntrySpec>& entries)
{
  std::string body;
  for (const EntrySpec& e : entries) body += Entry(e);
  // The leading 12 is 8 plus the 4 bytes of this head, the place of the first entry. The 16 and 20
  // that open the value tables below come out the same way, from heads of 8 and 12 bytes.
  MemorySource source(Block(0x3002, U16(12) + U16(static_cast<uint16_t>(entries.size())) + body));
  auto block = std::make_shared<VarTabDescBlock>();
  block->Read(source);
  // The read has to use up the whole block. EXPECT is needed here, since ASSERT cannot be used in
  // a function that returns a value.
  EXPECT_EQ(source.Tell(), source.Length());
  return block;
}

// Gives 0 when nothing is thrown, so an expected 0 means success. Exceptions of other types pass
// through and fail the test.
template <typename F>
int FailureCode(F&& action)
{
  try {
    action();
  } catch (const CAIDAContentException& e) {
    return e.GetCode();
  }
  return 0;
}

}  // namespace

TEST(BafParameterTables, TextsOfAnEntry)
{
  auto block = Description({{1, 10, 0, {"Name", "Group", "", "1:one;2:two", "Four", "Unit"}},
                            {2, 10, 0, {"Bare", "", "", "", "", ""}}});
  std::map<int, ParameterDefinitionData<double>> out;
  VarTabDefinitionHelper::GetDoubleParameterDefinitions(block.get(), out);
  std::string text;
  // The display name comes out empty although the first text is "Name", and the call still reports
  // 0.
  EXPECT_EQ(out.at(1).GetDisplayName(text), 0);
  EXPECT_EQ(text, "");
  out.at(1).GetGroup(text);
  EXPECT_EQ(text, "Group");  // runs up to the permitted-values text
  out.at(1).GetUnit(text);
  EXPECT_EQ(text, "Unit");
  // The text "1:one;2:two" is split at the semicolon into two permitted values.
  EXPECT_EQ(out.at(1).StoredPermittedValues().size(), 2u);
  EXPECT_TRUE(out.at(2).StoredPermittedValues().empty());
  out.at(2).GetGroup(text);
  EXPECT_EQ(text, "");
}

TEST(BafParameterTables, SelectionByTypeAndFlag)
{
  auto block = Description({{1, 5, 1, {"IntArray", "", "", "", "", ""}},
                            {2, 7, 0, {"Other", "", "", "", "", ""}},
                            {3, 11, 0, {"Text", "", "", "", "", ""}}});
  std::map<int, ParameterDefinitionData<std::vector<int>>> arrays;
  VarTabDefinitionHelper::GetIntArrayParameterDefinitions(block.get(), arrays);
  // Type 5 counts as an int array when its flag is 1. The plain int query below therefore finds
  // nothing, although key 1 has type 5.
  EXPECT_EQ(arrays.size(), 1u);
  EXPECT_EQ(arrays.count(1), 1u);
  std::map<int, ParameterDefinitionData<int>> ints;
  VarTabDefinitionHelper::GetIntParameterDefinitions(block.get(), ints);
  EXPECT_TRUE(ints.empty());
  VarTabDefinitionHelper::EntryMap entries;
  VarTabDefinitionHelper::GetParameterDefinitionEntries(block.get(), entries);
  ASSERT_EQ(entries.size(), 2u);  // type 7 skipped
  // The entry map does not follow the array flag: key 1 gets the type of a plain int entry.
  EXPECT_EQ(entries.at(1)->GetType(), ParameterDefinitionEntryImpl<int>(ParameterDefinitionData<int>(1, "x")).GetType());

  const auto types = block->GetVariableTypes();
  // The type list keeps every entry in block order, including type 7, which the entry map leaves
  // out.
  EXPECT_EQ(*types, (VarTabDescBlock::TypeList{{1, 5}, {2, 7}, {3, 11}}));
}

TEST(BafParameterTables, InvalidAndDuplicateEntries)
{
  auto duplicate = Description({{4, 5, 0, {"A", "", "", "", "", ""}}, {4, 10, 0, {"B", "", "", "", "", ""}}});
  VarTabDefinitionHelper::EntryMap entries;
  // The entry map takes both types, so the second key 4 collides and fails with 25, while the
  // first stays in the map. The int query after it passes over the type 10 entry and meets no
  // duplicate.
  EXPECT_EQ(FailureCode([&] { VarTabDefinitionHelper::GetParameterDefinitionEntries(duplicate.get(), entries); }), 25);
  EXPECT_EQ(entries.size(), 1u);
  std::map<int, ParameterDefinitionData<int>> ints;
  EXPECT_EQ(FailureCode([&] { VarTabDefinitionHelper::GetIntParameterDefinitions(duplicate.get(), ints); }), 0);
  std::map<std::string, int> names{{"old", 9}};
  VarTabDefinitionHelper::GetParameterNameMap(duplicate.get(), names);
  // The name map is emptied first, so "old" is gone. It is keyed by name, so two names may lead to
  // the same key 4.
  EXPECT_EQ(names, (std::map<std::string, int>{{"A", 4}, {"B", 4}}));

  // Key 0xFFFF and an absent first text are each enough to make an entry invalid.
  for (const EntrySpec& bad : {EntrySpec{0xFFFF, 5, 0, {"A", "", "", "", "", ""}}, EntrySpec{5, 5, 0, {"", "", "", "", "", ""}}}) {
    auto block = Description({bad});
    EXPECT_EQ(FailureCode([&] { VarTabDefinitionHelper::GetIntParameterDefinitions(block.get(), ints); }), 18);
  }

  std::map<int, ParameterDefinitionData<int>> kept{{1, ParameterDefinitionData<int>(1, "kept")}};
  // A null block leaves a definition map as it was, but empties the name map below.
  VarTabDefinitionHelper::GetIntParameterDefinitions(nullptr, kept);
  EXPECT_EQ(kept.size(), 1u);
  VarTabDefinitionHelper::GetParameterNameMap(nullptr, names);
  EXPECT_TRUE(names.empty());
}

TEST(BafParameterTables, EntryOutsideItsBlockIsAShortRead)
{
  std::string entry = Entry({1, 5, 0, {"Name", "", "", "", "", ""}});
  // The true size is 20 + 5 = 25. The block is built around the altered entry, so only the entry's
  // own size is wrong.
  entry[0] = static_cast<char>(200);  // entry size beyond the block
  MemorySource source(Block(0x3002, U16(12) + U16(1) + entry));
  VarTabDescBlock block;
  EXPECT_EQ(FailureCode([&] { block.Read(source); }), 100);
}

TEST(BafParameterTables, ValueTables)
{
  // Extended value table: key bytes 1, 2, 3 (MS level), 4 (third code); records 7 -> int 42,
  // 8 -> double 0.5.
  double half = 0.5;
  uint64_t bits;
  // Copying the bytes gives the bit pattern of the double without breaking the aliasing rules.
  std::memcpy(&bits, &half, 8);
  MemorySource values(Block(0x000D, U32(20) + U16(2) + U16(0) + std::string("\x01\x02\x03\x04", 4) + U16(7) +
                                        U32(42) + U32(0) + U16(8) + U64(bits)));
  VarTabValueBlock valueTable;
  valueTable.Read(values, 0x000D);
  // The last two arguments are swapped against the bytes: byte 4 comes before byte 3.
  EXPECT_EQ(valueTable.Header().key, READ::ConditionKey(1, 2, 4, 3));
  ASSERT_EQ(valueTable.Values().size(), 2u);
  // A record is a key and eight bytes with no type, so the caller has to choose between AsInt and
  // AsDouble. An int fills only the first four bytes.
  EXPECT_EQ(valueTable.Values()[0].AsInt(), 42);
  EXPECT_EQ(valueTable.Values()[1].AsDouble(), 0.5);

  MemorySource texts(Block(0x0002, U32(16) + U16(2) + U16(0) + U16(13) + U16(3) + U16(5) + U16(0) +
                                       std::string("abc\0\0", 5) + U16(8) + U16(4) + U16(0) + U16(0)));
  VarTabStringBlock textTable;
  textTable.Read(texts, 0x0002);
  // The 13-byte entry is an 8-byte head and 5 bytes of text, and the text ends at its first NUL.
  // The 8-byte entry is all head and gives an empty text.
  EXPECT_EQ(textTable.Texts(), (std::vector<std::pair<uint16_t, std::string>>{{3, "abc"}, {4, ""}}));

  // The length is needed because the literal would otherwise end at its first NUL.
  const std::string threeTexts("a\0b\0c\0", 6);
  MemorySource typedTexts(Block(0x0013, U32(16) + U16(2) + U16(0) + U16(14) + U16(1) + U16(2) + U16(0) + threeTexts +
                                            U16(14) + U16(2) + U16(3) + U16(1) + threeTexts));
  TypedVarTabValueBlock<std::string> typedTable;
  typedTable.Read(typedTexts, 0x0013);
  ASSERT_EQ(typedTable.Entries().size(), 2u);
  // This entry states 2 values with array flag 0 and comes out empty, although text bytes follow
  // its head.
  EXPECT_TRUE(typedTable.Entries()[0].values.empty());
  EXPECT_EQ(typedTable.Entries()[1].values, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(typedTable.Entries()[1].arrayFlag, 1);

  MemorySource ints(Block(0x0011, U32(16) + U16(1) + U16(0) + U16(16) + U16(9) + U16(2) + U16(1) + U32(5) + U32(6)));
  TypedVarTabValueBlock<int32_t> intTable;
  intTable.Read(ints, 0x0011);
  // The entry size 16 is the 8-byte head plus two values of 4 bytes.
  EXPECT_EQ(intTable.Entries()[0].values, (std::vector<int32_t>{5, 6}));

  // A count beyond the entry, and an entry size beyond the table, are short reads.
  MemorySource tooMany(Block(0x0011, U32(16) + U16(1) + U16(0) + U16(16) + U16(9) + U16(3) + U16(1) + U32(5) + U32(6)));
  // Three values need 12 bytes, but the 16-byte entry has only 8 after its head.
  EXPECT_EQ(FailureCode([&] { TypedVarTabValueBlock<int32_t>().Read(tooMany, 0x0011); }), 100);
  MemorySource tooLong(Block(0x0011, U32(16) + U16(1) + U16(0) + U16(80) + U16(9) + U16(2) + U16(1) + U32(5) + U32(6)));
  EXPECT_EQ(FailureCode([&] { TypedVarTabValueBlock<int32_t>().Read(tooLong, 0x0011); }), 100);
}

// A key that the analysis's type list does not describe is skipped: the parameters after it
// are still converted by their type.
TEST(BafParameterTables, UndescribedKeyLeavesTheOtherValuesConverted)
{
  double half = 0.5;
  uint64_t bits;
  std::memcpy(&bits, &half, 8);
  const auto record = [](uint16_t key, const std::string& bytes) { return U16(key) + bytes; };
  // Key 5 is the one without a type. It stands between described keys, so losing step with the
  // 10-byte records would spoil the values after it.
  const std::string body = record(9, U32(9) + U32(0)) + record(5, U32(55) + U32(0)) + record(8, U64(bits)) +
                           record(7, U32(42) + U32(0)) + record(12, U32(12) + U32(0));
  MemorySource source(Block(0x000D, U32(20) + U16(5) + U16(0) + std::string("\x01\x02\x03\x04", 4) + body));
  VarTabValueBlock table;
  table.Read(source, 0x000D);
  const ParameterTableConverter::TypeList types = {{7, 5}, {8, 10}, {9, 5}, {10, 5}, {12, 5}};
  ParameterValues<int> ints;
  ParameterTableConverter::ToParameters(&table, &types, ints);
  // Type 5 converts to int and type 10 to double. Key 10 is described but has no record, so it
  // gives no value in either result.
  EXPECT_EQ(ints, (ParameterValues<int>{{7, 42}, {9, 9}, {12, 12}}));
  ParameterValues<double> doubles;
  ParameterTableConverter::ToParameters(&table, &types, doubles);
  EXPECT_EQ(doubles, (ParameterValues<double>{{8, 0.5}}));
}
