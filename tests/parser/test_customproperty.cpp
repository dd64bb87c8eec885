/*
 * Checks a list that splits lines of text into name, delimiter and value, finds entries by name
 * without regard to case, and can set, delete, uncomment and copy them. Comments and blank lines
 * are entries too, with an empty name and delimiter and their text as the value, so they count in
 * the indexes. The last argument of the adding calls puts a new entry at the front when true and
 * at the end when false.
 */
#include <gtest/gtest.h>

#include <locale.h>

#include <string>

#include "core/pv_customproperty.h"

namespace {

using halvorn::pv_customproperty;

struct Entry {
  std::string name, delimiter, value;
  bool operator==(const Entry& o) const { return name == o.name && delimiter == o.delimiter && value == o.value; }
};

// Lets the test library print the three parts when a comparison fails. It has to be in the
// namespace of Entry to be found.
std::ostream& operator<<(std::ostream& out, const Entry& e) {
  return out << "(\"" << e.name << "\", \"" << e.delimiter << "\", \"" << e.value << "\")";
}

Entry entry(const pv_customproperty& list, int i) {
  return {list.getPropertyName(i), list.getDelimiterByNumber(i), list.getPropValStringByNumber(i)};
}

TEST(PropertyList, RawLinesBecomeEntries) {
  // Leading blanks and line ends are dropped, while a blank at the end of a value stays. The
  // delimiter is kept as written, with its blanks and colons. An equals sign does not split a line
  // here, so "name=value" is all name.
  struct Case {
    const char* line;
    Entry expected;
  } cases[] = {
      {"  #word\r\n", {"", "", "#word"}},
      {"   ", {"", "", ""}},
      {"", {"", "", ""}},
      {"Mass:  12.5 ", {"Mass", ":  ", "12.5 "}},
      {"LONE", {"LONE", "", ""}},
      {"name=value", {"name=value", "", ""}},
      {"\tKey: value with blanks\n", {"Key", ": ", "value with blanks"}},
      {"Key\t\t:: x", {"Key", "\t\t:: ", "x"}},
  };
  for (const Case& c : cases) {
    pv_customproperty list;
    list.appendText(c.line, false);
    ASSERT_EQ(list.getNumberOfProperties(), 1);
    EXPECT_EQ(entry(list, 0), c.expected) << "line \"" << c.line << "\"";
  }
  pv_customproperty list;
  // A null line still adds an entry, an empty one.
  list.appendText(nullptr, false);
  EXPECT_EQ(entry(list, 0), (Entry{"", "", ""}));
}

TEST(PropertyList, SettingByNameFillsOrAppends) {
  pv_customproperty list;
  list.appendText("# comment", false);
  list.appendText("LONE", false);
  // The entry found keeps its own spelling, LONE, and gets the default delimiter, a blank, because
  // it had none.
  list.setPropValStringByName("lone", "filled", false);
  EXPECT_EQ(entry(list, 1), (Entry{"LONE", " ", "filled"}));

  list.setPropValStringByName("New", "front", true);
  EXPECT_EQ(entry(list, 0), (Entry{"New", " ", "front"}));
  list.setDefaultDelimiter("=");
  // Lands at index 3, behind New, the comment and LONE.
  list.setPropValIntByName("Count", -12, false);
  EXPECT_EQ(entry(list, 3), (Entry{"Count", "=", "-12"}));
  list.setPropValInt64ByName("Big", 9000000000LL, false);
  list.setPropValBoolByName("Flag", true, false);
  list.setPropValCharByName("Char", 'Q', false);
  list.setPropValCharByName("Nul", '\0', false);
  EXPECT_EQ(list.getPropValStringByName("BIG"), "9000000000");
  EXPECT_EQ(list.getPropValStringByName("flag"), "1");
  EXPECT_EQ(list.getPropValStringByName("char"), "Q");
  EXPECT_EQ(list.getPropValStringByName("nul"), "");
  // An unknown name gives the same empty text as an empty value, so this call cannot tell the two
  // apart.
  EXPECT_EQ(list.getPropValStringByName("missing"), "");
}

TEST(PropertyList, FloatsUseADecimalPointWhateverTheLocale) {
  pv_customproperty list;
  list.setPropValFloatByName("Tol", 1.5, false);
  EXPECT_EQ(list.getPropValStringByName("Tol"), "1.5000000");
  list.setPropValFloatByName("Neg", -2.0, false);
  EXPECT_EQ(list.getPropValStringByName("Neg"), "-2.0000000");
  // Seven decimals are written without an exponent, so 1e-8 rounds to zero.
  list.setPropValFloatByName("Tiny", 1e-8, false);
  EXPECT_EQ(list.getPropValStringByName("Tiny"), "0.0000000");
}

TEST(PropertyList, FloatsIgnoreALocaleWithADecimalComma) {
  pv_customproperty list;
  const char* commaLocales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"};
  locale_t comma = static_cast<locale_t>(0);
  // Installed locales and their spellings differ between systems, so the first that loads is
  // taken.
  for (const char* name : commaLocales) {
    comma = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(0));
    if (comma != static_cast<locale_t>(0)) break;
  }
  if (comma == static_cast<locale_t>(0)) GTEST_SKIP() << "no locale with a decimal comma is installed";
  const locale_t previous = uselocale(comma);
  list.setPropValFloatByName("Tol", 2.25, false);
  // uselocale acts on the calling thread only. The previous locale must be back before the other
  // is freed, as a locale in use may not be freed.
  uselocale(previous);
  freelocale(comma);
  EXPECT_EQ(list.getPropValStringByName("Tol"), "2.2500000");
}

TEST(PropertyList, LookupsTakeTheFirstOfEqualNames) {
  pv_customproperty list;
  list.appendText("Name first", false);
  list.appendText("Other x", false);
  list.appendText("NAME second", false);
  EXPECT_EQ(list.getPropValStringByName("name"), "first");
  // The second argument is the index to search from: from 1 the match is at 2, from 3 there is
  // none.
  EXPECT_EQ(list.findProperty("name", 1), 2);
  EXPECT_EQ(list.findProperty("name", 3), -1);
  EXPECT_EQ(list.findPropertyBeginning("OTH", 0), 1);
  // An empty beginning matches the first entry looked at.
  EXPECT_EQ(list.findPropertyBeginning("", 0), 0);
  // Removes both Name and NAME, not just the first match, which leaves one entry of three.
  list.delProp("nAmE");
  ASSERT_EQ(list.getNumberOfProperties(), 1);
  EXPECT_EQ(list.getPropertyName(0), "Other");
}

TEST(PropertyList, Deletions) {
  pv_customproperty list;
  list.appendText("# one", false);
  list.appendText("RULE_1 a", false);
  list.appendText("", false);
  list.appendText("RULE_2 b", false);
  list.appendText("Keep c", false);

  pv_customproperty prefix(list);
  // Takes out RULE_1 and RULE_2; the comment, the blank line and Keep remain.
  prefix.delPropStart("rule_");
  EXPECT_EQ(prefix.getNumberOfProperties(), 3);

  pv_customproperty everything(list);
  // An empty beginning matches nameless entries as well, so the list is cleared.
  everything.delPropStart("");
  EXPECT_EQ(everything.getNumberOfProperties(), 0);

  pv_customproperty comments(list);
  // Deletes the entries that have a name. The comment and the blank line stay, and a second call
  // finds nothing more to delete.
  comments.delNonEmpty();
  ASSERT_EQ(comments.getNumberOfProperties(), 2);
  EXPECT_EQ(comments.getPropValStringByNumber(0), "# one");
  comments.delNonEmpty();
  EXPECT_EQ(comments.getNumberOfProperties(), 2);

  // The later entries move up by one: the blank line from 2 to 1, RULE_2 from 3 to 2.
  list.delPropByNumber(1);
  EXPECT_EQ(list.getPropertyName(1), "");
  EXPECT_EQ(list.getPropertyName(2), "RULE_2");
  // An index out of range is ignored.
  list.delPropByNumber(99);
  EXPECT_EQ(list.getNumberOfProperties(), 4);
}

TEST(PropertyList, Uncommenting) {
  pv_customproperty list;
  list.appendText("#  Mass: 12.5", false);
  list.appendText("# nothing here", false);
  // The comment sign and the blanks after it are dropped, and the rest is split at the delimiter
  // given.
  EXPECT_TRUE(list.uncommentProp(0, ": "));
  EXPECT_EQ(entry(list, 0), (Entry{"Mass", ": ", "12.5"}));
  // The text holds no such delimiter, so the call reports false and the entry stays a comment.
  EXPECT_FALSE(list.uncommentProp(1, "="));
  EXPECT_EQ(entry(list, 1), (Entry{"", "", "# nothing here"}));
  // With null the split is at the first blank, which is also the list's default delimiter here.
  EXPECT_TRUE(list.uncommentProp(1, nullptr));
  EXPECT_EQ(entry(list, 1), (Entry{"nothing", " ", "here"}));
}

TEST(PropertyList, DefaultsCopiesAndOutOfRangeIndexes) {
  pv_customproperty list;
  // An empty delimiter would run name and value together, so a blank is used in its place.
  list.setDefaultDelimiter("");
  EXPECT_EQ(list.getDefaultDelimiter(), " ");
  list.setDefaultDelimiter("\t");
  // The order here is name, value, delimiter, unlike that of Entry.
  list.appendProperty("A", "1", ":", false);
  list.appendProperty("B", "2", ":", true);

  pv_customproperty copy;
  copy.appendText("old", false);
  // Replaces what the target held: "old" is gone, and the default delimiter comes along with the
  // entries.
  copy.copyFrom(&list);
  EXPECT_EQ(copy.getNumberOfProperties(), 2);
  EXPECT_EQ(copy.getPropertyName(0), "B");
  EXPECT_EQ(copy.getDefaultDelimiter(), "\t");

  list.defaultValues();
  EXPECT_EQ(list.getNumberOfProperties(), 0);
  EXPECT_EQ(list.getDefaultDelimiter(), " ");
  // The copy has entries of its own, so clearing the source does not touch them.
  EXPECT_EQ(copy.getNumberOfProperties(), 2);

  // Only 0 and 1 are valid indexes. Outside them reads give an empty text, setters do nothing and
  // uncommenting reports false.
  EXPECT_EQ(copy.getPropValStringByNumber(-1), "");
  EXPECT_EQ(copy.getDelimiterByNumber(2), "");
  copy.setPropValStringByNumber(5, "x");
  copy.setPropertyName(-3, "x");
  EXPECT_FALSE(copy.uncommentProp(9, ":"));
  EXPECT_EQ(copy.getNumberOfProperties(), 2);
}

}  // namespace
