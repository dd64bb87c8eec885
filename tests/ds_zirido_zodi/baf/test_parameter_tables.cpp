#include <gtest/gtest.h>

#include "aida/aida_content_exception.h"
#include "baf_test_bytes.h"
#include "aida/parameter_definition_entry_impl.h"
#include "baflib/var_tab_definition_helper.h"

using namespace ZDAL::AIDA;
using namespace ZDAL::AIDA::BAF;
using namespace baf_test;

namespace {

struct EntrySpec {
  uint16_t key;
  uint8_t type;
  uint8_t flag;
  std::vector<std::string> texts;  // six texts in offset order; "" = absent
  uint8_t classByte = 1;
};

// An entry: 20-byte head, then the present texts back to back, each followed by one NUL.
std::string Entry(const EntrySpec& e)
{
  std::string texts;
  std::string offsets;
  for (const std::string& text : e.texts) {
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
  MemorySource source(Block(0x3002, U16(12) + U16(static_cast<uint16_t>(entries.size())) + body));
  auto block = std::make_shared<VarTabDescBlock>();
  block->Read(source);
  EXPECT_EQ(source.Tell(), source.Length());
  return block;
}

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
  EXPECT_EQ(out.at(1).GetDisplayName(text), 0);
  EXPECT_EQ(text, "");
  out.at(1).GetGroup(text);
  EXPECT_EQ(text, "Group");  // runs up to the permitted-values text
  out.at(1).GetUnit(text);
  EXPECT_EQ(text, "Unit");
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
  EXPECT_EQ(arrays.size(), 1u);
  EXPECT_EQ(arrays.count(1), 1u);
  std::map<int, ParameterDefinitionData<int>> ints;
  VarTabDefinitionHelper::GetIntParameterDefinitions(block.get(), ints);
  EXPECT_TRUE(ints.empty());
  VarTabDefinitionHelper::EntryMap entries;
  VarTabDefinitionHelper::GetParameterDefinitionEntries(block.get(), entries);
  ASSERT_EQ(entries.size(), 2u);  // type 7 skipped
  EXPECT_EQ(entries.at(1)->GetType(), ParameterDefinitionEntryImpl<int>(ParameterDefinitionData<int>(1, "x")).GetType());

  const auto types = block->GetVariableTypes();
  EXPECT_EQ(*types, (VarTabDescBlock::TypeList{{1, 5}, {2, 7}, {3, 11}}));
}

TEST(BafParameterTables, InvalidAndDuplicateEntries)
{
  auto duplicate = Description({{4, 5, 0, {"A", "", "", "", "", ""}}, {4, 10, 0, {"B", "", "", "", "", ""}}});
  VarTabDefinitionHelper::EntryMap entries;
  EXPECT_EQ(FailureCode([&] { VarTabDefinitionHelper::GetParameterDefinitionEntries(duplicate.get(), entries); }), 25);
  EXPECT_EQ(entries.size(), 1u);
  std::map<int, ParameterDefinitionData<int>> ints;
  EXPECT_EQ(FailureCode([&] { VarTabDefinitionHelper::GetIntParameterDefinitions(duplicate.get(), ints); }), 0);
  std::map<std::string, int> names{{"old", 9}};
  VarTabDefinitionHelper::GetParameterNameMap(duplicate.get(), names);
  EXPECT_EQ(names, (std::map<std::string, int>{{"A", 4}, {"B", 4}}));

  for (const EntrySpec& bad : {EntrySpec{0xFFFF, 5, 0, {"A", "", "", "", "", ""}}, EntrySpec{5, 5, 0, {"", "", "", "", "", ""}}}) {
    auto block = Description({bad});
    EXPECT_EQ(FailureCode([&] { VarTabDefinitionHelper::GetIntParameterDefinitions(block.get(), ints); }), 18);
  }

  std::map<int, ParameterDefinitionData<int>> kept{{1, ParameterDefinitionData<int>(1, "kept")}};
  VarTabDefinitionHelper::GetIntParameterDefinitions(nullptr, kept);
  EXPECT_EQ(kept.size(), 1u);
  VarTabDefinitionHelper::GetParameterNameMap(nullptr, names);
  EXPECT_TRUE(names.empty());
}

TEST(BafParameterTables, EntryOutsideItsBlockIsAShortRead)
{
  std::string entry = Entry({1, 5, 0, {"Name", "", "", "", "", ""}});
  entry[0] = static_cast<char>(200);  // entry size beyond the block
  MemorySource source(Block(0x3002, U16(12) + U16(1) + entry));
  VarTabDescBlock block;
  EXPECT_EQ(FailureCode([&] { block.Read(source); }), 100);
}
