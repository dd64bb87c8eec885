// Peptide matches: construction, copies, ambiguity substitution and comparison.

#include <gtest/gtest.h>

#include "results/pv_peptide.h"

using halvorn::pv_peptide;

namespace {

// Only the sequence varies between the tests. The nine zeros stand for seven residues plus the two
// ends, so a sequence passed here should have seven letters. The 1000.5 and -0.02 add up to the
// 1000.48 expected as the experimental mass.
pv_peptide make(const char* sequence) {
  return pv_peptide(3, 1, 0, 1000.5, -0.02, 501.25, 2, 5, sequence, 7, "000000000", 42.5, "0001", 1, 2);
}

}  // namespace

TEST(Peptide, DefaultHasNoMatch) {
  pv_peptide none;
  EXPECT_FALSE(none.getAnyMatch());
  EXPECT_EQ(none.getMissedCleavages(), -1);
  EXPECT_EQ(none.getPeptideStr(true), "");
  EXPECT_EQ(none.getProtein(1), nullptr);
  EXPECT_EQ(none.getAmbiguityString(), "");
}

TEST(Peptide, FullConstructorAndCopies) {
  pv_peptide match = make("PEPTIDE");
  EXPECT_TRUE(match.getAnyMatch());
  EXPECT_DOUBLE_EQ(match.getMrExperimental(), 1000.48);
  EXPECT_EQ(match.getPrettyRank(), 1);
  match.setPrimaryNlStr("0010");
  match.setComponentStr("comp");
  const pv_peptide copy(match);
  EXPECT_EQ(copy.getPrimaryNlStr(), "0010");
  EXPECT_EQ(copy.getComponentStr(), "comp");
  EXPECT_EQ(copy.getSeriesUsedStr(), "0001");
  EXPECT_EQ(copy.getPeaksUsedFromIons3(), 2);
  // Clearing the source after the copy was taken shows that the two hold separate strings: match
  // now reads "" while copy keeps "0010".
  match.setPrimaryNlStr("");
  EXPECT_EQ(match.getPrimaryNlStr(), "");
  EXPECT_EQ(copy.getPrimaryNlStr(), "0010");
  // The primary neutral-loss strings differ by now, so this also shows that they play no part in
  // comparing the variable modifications.
  EXPECT_TRUE(copy.isSameVarModsStr(&match));
}

TEST(Peptide, AmbiguitySubstitution) {
  const struct {
    const char* substitutions;
    bool applies;
    const char* unambiguous;  // getPeptideStr(true) afterwards
  } cases[] = {
      {"3,X,L", true, "PELTIDE"},
      {" 3 , X , L ", true, "PELTIDE"},
      {"3,X,L,1,P,Q", true, "QELTIDE"},
      {"", true, "PEXTIDE"},
      {"0,X,L", false, "PEXTIDE"},
      {"8,X,L", false, "PEXTIDE"},
      {"-1,X,L", false, "PEXTIDE"},
      {"3,Y,L", false, "PEXTIDE"},
      {"3", false, "PEXTIDE"},
      {"3,X", false, "PEXTIDE"},
  };
  // Substitutions are triples of 1-based position, old residue and new residue. "3,X,L,1,P,Q"
  // turns PEXTIDE into PELTIDE and then QELTIDE. Positions 0, 8 and -1 lie outside 1 to 7, "3,Y,L"
  // names a residue that is not at position 3, and the last two rows are incomplete triples.
  for (const auto& c : cases) {
    pv_peptide match = make("PEXTIDE");
    EXPECT_EQ(match.setAmbiguityString(c.substitutions), c.applies) << c.substitutions;
    EXPECT_EQ(match.getPeptideStr(true), c.unambiguous) << c.substitutions;
    EXPECT_EQ(match.getPeptideStr(false), "PEXTIDE");
    // The text is stored as given even when it is refused, so the return value alone tells whether
    // it took effect.
    EXPECT_EQ(match.getAmbiguityString(), c.substitutions);
  }
}

TEST(Peptide, ComparisonWithSubstitution) {
  pv_peptide ambiguous = make("PEXTIDE");
  ASSERT_TRUE(ambiguous.setAmbiguityString("3,X,L"));
  const pv_peptide plain = make("PELTIDE");
  EXPECT_TRUE(plain.isSamePeptideStr(&ambiguous, true));
  EXPECT_FALSE(plain.isSamePeptideStr(&ambiguous, false));
  EXPECT_TRUE(ambiguous.isSamePeptideStr(&plain, true));
  // A failed substitution keeps the earlier one.
  EXPECT_FALSE(ambiguous.setAmbiguityString("9,X,L"));
  EXPECT_EQ(ambiguous.getPeptideStr(true), "PELTIDE");
}
