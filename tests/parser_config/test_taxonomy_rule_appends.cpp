// Appending per-database source rules (RULE_ lines) to a Taxonomy section costs each append its
// line, whatever the size of the section: told as the growth of the work counted (the heap
// allocations made) from 500 to 2,000 appends in one run, never as a time. The appends still
// refuse a rule that a read would not give back, and every rule reads back after a save.
#include <gtest/gtest.h>

#include <string>

#include "config/pv_section_read_back.h"
#include "config/pv_section_source.h"
#include "counted_allocations.h"
#include "taxonomy/pv_parserule_plus.h"
#include "taxonomy/pv_taxonomyrules.h"

namespace {

using halvorn::pv_parserule;
using halvorn::pv_parserule_plus;
using halvorn::pv_taxonomyrules;

pv_parserule_plus ruleFor(const std::string& database)
{
  pv_parserule rule;
  rule.setRuleStr(">\\([^ ]*\\)");
  pv_parserule_plus plus;
  plus.setFileTypeToSearch(halvorn::TAX_SPECIES_SWISSPROT);
  plus.setChopSource(5);
  plus.setRule(&rule);
  plus.setNameOfDB(database.c_str());
  return plus;
}

void appendRules(pv_taxonomyrules& section, std::size_t count)
{
  for (std::size_t n = 0; n < count; ++n) {
    const pv_parserule_plus rule = ruleFor("DB_" + std::to_string(n));
    ASSERT_TRUE(section.appendPerDbSrcRule(&rule));
  }
}

}  // namespace

TEST(TaxonomyRuleAppends, EachAppendCostsAboutTheSameAtAnySize)
{
  constexpr std::size_t kAppends = 2000;
  const double growth = counted_allocations::allocationGrowth(kAppends / 4, kAppends, [](std::size_t count) {
    pv_taxonomyrules section;
    appendRules(section, count);
    ASSERT_EQ(section.getNumberOfPerDbSrcRules(), static_cast<int>(count));
  });
  // Four times the appends make about four times the allocations (sixteen when each append
  // copied or re-read the whole section).
  EXPECT_LT(growth, 6.0) << "allocations grew " << growth << " times for four times the appends";
}

TEST(TaxonomyRuleAppends, AppendedRulesReadBackAndABadOneIsRefused)
{
  pv_taxonomyrules section;
  appendRules(section, 3);
  const pv_parserule_plus colon = ruleFor("IPI:human");
  ASSERT_TRUE(section.appendPerDbSrcRule(&colon));
  pv_parserule_plus unnamed = ruleFor("two words");
  EXPECT_FALSE(section.appendPerDbSrcRule(&unnamed));
  pv_parserule_plus empty;
  EXPECT_FALSE(section.appendPerDbSrcRule(&empty));
  EXPECT_FALSE(section.appendPerDbSrcRule(nullptr));
  ASSERT_EQ(section.getNumberOfPerDbSrcRules(), 4);

  const std::string text = halvorn::pv_section_read_back::propertyText(section);
  pv_taxonomyrules read;
  halvorn::pv_section_read_back::readText(text, [&read](halvorn::pv_section_source& in) { read.readSection(in); });
  ASSERT_EQ(read.getNumberOfPerDbSrcRules(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(read.getPerDbSrcRule(i)->getNameOfDB(), section.getPerDbSrcRule(i)->getNameOfDB());
    EXPECT_EQ(read.getPerDbSrcRule(i)->getStringValue(), section.getPerDbSrcRule(i)->getStringValue());
  }
  EXPECT_EQ(read.getPerDbSrcRule(3)->getNameOfDB(), "IPI:human");
  EXPECT_EQ(halvorn::pv_section_read_back::propertyText(read), text);
}
