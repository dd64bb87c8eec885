// The Unimod element classes read and written through a Unimod file object's text form.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xml/pv_umod_configfile.h"
#include "umod_support.h"
#include "xmlconf_support.h"

using halvorn::pv_umod_configfile;
using halvorn::pv_umod_modification;
using halvorn::pv_umod_specificity;

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A modification titled "X" holding the given specificities.
std::string modification(const std::string& specificities, const char* title = "X") {
  // Title and specificities are pasted in as they are, so a caller has to escape special XML
  // characters itself.
  return std::string("<umod:mod title=\"") + title + "\">" + specificities + "</umod:mod>";
}

// Reads a document with a single modification and returns its names for the given selection. An
// empty result when the count is not 1 avoids using a missing entry. EXPECT is used for the read
// because gtest's fatal assertions cannot stand in a function that returns a value.
std::vector<std::string> modFileNames(const std::string& specificities, unsigned flags) {
  pv_umod_configfile file;
  file.read_buffer(umod_test::document(nullptr, modification(specificities).c_str(), nullptr, nullptr).c_str());
  EXPECT_TRUE(file.isValid()) << file.getLastErrorString();
  if (file.getNumberOfModifications() != 1) return {};
  return file.getModificationByNumber(0)->getModFileList(flags);
}

}  // namespace

TEST(UmodElements, MassesAndNumbersAreWrittenInTheirFormats) {
  pv_umod_configfile file;
  file.read_buffer(umod_test::document(
                       "<umod:elem title=\"H\" avge_mass=\"1.00794\" mono_mass=\"1.007825035\"/>"
                       "<umod:elem title=\"Q\" avge_mass=\"abc\" mono_mass=\"5x\"/>",
                       nullptr,
                       "<umod:aa title=\"Z\" avge_mass=\"12.345678\" mono_mass=\"1.5\">"
                       "<umod:element symbol=\"C\" number=\"2.5\"/></umod:aa>",
                       nullptr)
                       .c_str());
  ASSERT_TRUE(file.isValid()) << file.getLastErrorString();
  // The lookup ignores case: "q" finds the element titled "Q".
  const halvorn::pv_umod_element* q = file.getElementByName("q");
  ASSERT_NE(q, nullptr);
  // "abc" does not start with a number, so the mass counts as absent and reads as "0.0". "5x"
  // starts with one and is kept as text, including the x.
  EXPECT_FALSE(q->haveAvgeMass());
  EXPECT_EQ(q->getAvgeMass(), "0.0");
  EXPECT_EQ(q->getAvgeMassAsNumber(), 0.0);
  EXPECT_TRUE(q->haveMonoMass());
  EXPECT_EQ(q->getMonoMass(), "5x");
  // Element counts are whole numbers, and the fraction of 2.5 is cut off rather than refused. The
  // save below writes the 2.
  EXPECT_EQ(file.getAminoAcidByNumber(0)->getElemRef(0)->getNumber(), 2);

  const std::string text = file.save_buffer();
  // Amino acid masses are numbers and go through the output formats: 12.345678 becomes 12.3457
  // with four decimals and 1.5 becomes 1.500000 with six. Element masses are written back as the
  // text that was read, such as 1.00794.
  EXPECT_TRUE(contains(text, "avge_mass=\"12.3457\"")) << text;
  EXPECT_TRUE(contains(text, "mono_mass=\"1.500000\""));
  EXPECT_TRUE(contains(text, "avge_mass=\"1.00794\""));
  EXPECT_TRUE(contains(text, "mono_mass=\"1.007825035\""));
  EXPECT_TRUE(contains(text, "number=\"2\""));
  EXPECT_FALSE(contains(text, "abc"));

  halvorn::pv_umod_element element;
  halvorn::pv_errs errs;
  // Called directly, the setter returns false and reports the field and the text. The document
  // read above met "abc" in the same attribute and stayed valid.
  EXPECT_FALSE(element.setAvgeMass("heavy", &errs));
  EXPECT_EQ(errs.getLastErrorString(), "Field 'avge_mass' contains data in wrong format: heavy");
  // The error list may be null. Text after the leading number is kept in the string form and
  // ignored in the numeric one, so "12.5 Da" counts as 12.5.
  EXPECT_TRUE(element.setMonoMass("12.5 Da", nullptr));
  EXPECT_EQ(element.getMonoMass(), "12.5 Da");
  EXPECT_DOUBLE_EQ(element.getMonoMassAsNumber(), 12.5);
}

TEST(UmodElements, UnreadableNumbersFailTheRead) {
  // Unlike the masses in the element table, a bad number in these attributes makes the whole read
  // fail.
  const struct {
    std::string modifications;
    std::string aminoAcids;
    const char* message;
  } cases[] = {
      {"", "<umod:aa title=\"Z\"><umod:element symbol=\"C\" number=\"x\"/></umod:aa>",
       "Field 'number' contains data in wrong format: x"},
      {"", "<umod:aa title=\"Z\" mono_mass=\"light\"/>", "Field 'mono_mass' contains data in wrong format: light"},
      {modification("<umod:specificity site=\"S\" spec_group=\"one\"/>"), "",
       "Field 'spec_group' contains data in wrong format: one"},
  };
  for (const auto& c : cases) {
    pv_umod_configfile file;
    file.read_buffer(umod_test::document(nullptr, c.modifications.c_str(), c.aminoAcids.c_str(), nullptr).c_str());
    const halvorn::pv_errs& errs = *file.getErrorHandler();
    // At least two errors are needed: the field message as number 1 and the closing 5376 as the
    // last one. The assertion comes first so that number 1 exists.
    ASSERT_GE(errs.getNumberOfErrors(), 2) << c.message;
    EXPECT_EQ(errs.getErrorString(1), c.message);
    EXPECT_EQ(file.getLastError(), 5376);
    EXPECT_EQ(file.getNumberOfModifications() + file.getNumberOfAminoAcids(), 0);
  }
}

TEST(UmodElements, BooleansReadTrueForTrueOneAndYesAndAreWrittenAsWords) {
  // TRUE and Yes show that case is ignored. The words 0, no and off read as false but still count
  // as present, which the have checks below rely on.
  const struct {
    const char* text;
    bool value;
  } cases[] = {{"TRUE", true}, {"Yes", true}, {"1", true}, {"0", false}, {"no", false}, {"off", false}};
  for (const auto& c : cases) {
    // The same word goes into approved and hidden, so one document covers both the modification
    // and the specificity.
    const std::string mod = std::string("<umod:mod title=\"X\" approved=\"") + c.text +
                            "\"><umod:specificity hidden=\"" + c.text + "\"/></umod:mod>";
    pv_umod_configfile file;
    file.read_buffer(umod_test::document(nullptr, mod.c_str(), nullptr, nullptr).c_str());
    ASSERT_EQ(file.getNumberOfModifications(), 1) << file.getLastErrorString();
    const pv_umod_modification* read = file.getModificationByNumber(0);
    EXPECT_TRUE(read->haveApproved());
    EXPECT_EQ(read->isApproved(), c.value) << c.text;
    EXPECT_TRUE(read->getSpecificity(0)->haveHidden());
    EXPECT_EQ(read->getSpecificity(0)->isHidden(), c.value) << c.text;
    // The spelling that was read is not kept: 1 and Yes come out as "true", 0 and off as "false".
    const std::string word = c.value ? "\"true\"" : "\"false\"";
    const std::string text = file.save_buffer();
    EXPECT_TRUE(contains(text, "approved=" + word)) << text;
    EXPECT_TRUE(contains(text, "hidden=" + word));
  }
}

TEST(UmodElements, SpecificitiesKeepTheirLossesAndCrossReferencesTheirFirstTexts) {
  // Delta, url and misc_notes appear twice with different values to show which one is kept, while
  // both alternative names have to stay. The second specificity has no attributes at all.
  const std::string mod =
      "<umod:mod title=\"X\"><umod:specificity site=\"S\" spec_group=\"2\">"
      "<umod:NeutralLoss flag=\"true\" mono_mass=\"97.976896\"><umod:element symbol=\"H\" number=\"3\"/>"
      "</umod:NeutralLoss><umod:PepNeutralLoss required=\"1\"/></umod:specificity>"
      "<umod:specificity/><umod:delta mono_mass=\"1\"/><umod:delta mono_mass=\"2\"/>"
      "<umod:alt_name>first</umod:alt_name><umod:alt_name>second \xE2\x80\x93 dash</umod:alt_name>"
      "<umod:xref><umod:text>t</umod:text><umod:url>u1</umod:url><umod:url>u2</umod:url></umod:xref>"
      "<umod:misc_notes>n1</umod:misc_notes><umod:misc_notes>n2</umod:misc_notes></umod:mod>";
  pv_umod_configfile file;
  file.read_buffer(umod_test::document(nullptr, mod.c_str(), nullptr, nullptr).c_str());
  ASSERT_TRUE(file.isValid()) << file.getLastErrorString();
  const pv_umod_modification* read = file.getModificationByNumber(0);
  const pv_umod_specificity* first = read->getSpecificity(0);
  EXPECT_EQ(first->getSpecGroup(), 2);
  EXPECT_TRUE(first->getNeutralLoss(0)->isFlag());
  EXPECT_EQ(first->getNeutralLoss(0)->getElemRef(0)->getSymbol(), "H");
  // A peptide neutral loss stores its required attribute in the same switch that a neutral loss
  // uses for flag, hence the call to isFlag.
  EXPECT_TRUE(first->getPepNeutralLoss(0)->isFlag());
  const pv_umod_specificity* empty = read->getSpecificity(1);
  EXPECT_FALSE(empty->haveHidden() || empty->haveSite() || empty->haveSpecGroup());
  // An absent group reads as 0, so haveSpecGroup is needed to tell it from a group that was given
  // as 0.
  EXPECT_EQ(empty->getSpecGroup(), 0);
  // The first delta wins; the second, with mass 2, is dropped. The url and the notes below follow
  // the same rule.
  EXPECT_DOUBLE_EQ(read->getDelta()->getMonoMass(), 1.0);
  EXPECT_EQ(read->getAltName(1), "second \xE2\x80\x93 dash");
  EXPECT_EQ(read->getXref(0)->getUrl(), "u1");
  EXPECT_FALSE(read->getXref(0)->haveSource());
  EXPECT_EQ(read->getMiscNotes(), "n1");

  pv_umod_modification copy(*read);
  // An index outside the list is refused with false. That holds for -1 and also for 0 on the
  // ignore list, which is empty here.
  EXPECT_FALSE(copy.updateSpecificity(-1, read->getSpecificity(0)));
  EXPECT_FALSE(copy.updateIgnore(0, read->getDelta()));
  // The argument points into the object that is being changed. Updating an entry with itself, and
  // setting the delta to itself, must not lose the data before it has been taken over.
  EXPECT_TRUE(copy.updateSpecificity(0, copy.getSpecificity(0)));
  copy.setDelta(copy.getDelta());
  EXPECT_TRUE(copy.haveDelta());
  // A null pointer removes the delta, after which getDelta returns null.
  copy.setDelta(nullptr);
  EXPECT_FALSE(copy.haveDelta());
  EXPECT_EQ(copy.getDelta(), nullptr);

  const std::string text = file.save_buffer();
  // On writing, the shared switch goes back to its own attribute name: required for the peptide
  // loss, flag for the neutral loss.
  EXPECT_TRUE(contains(text, "required=\"true\"")) << text;
  EXPECT_TRUE(contains(text, "flag=\"true\""));
  EXPECT_TRUE(contains(text, "<umod:url>u1</umod:url>"));
  EXPECT_FALSE(contains(text, "u2"));
  EXPECT_FALSE(contains(text, "n2"));
}

TEST(UmodElements, ModFileNamesFollowPositionsGroupsAndSelection) {
  // Hidden, so flag 1 passes it over. Its classification is what flag 4 selects by and flag 2 does
  // not.
  const std::string hiddenSubstitution =
      "<umod:specificity site=\"Q\" position=\"Anywhere\" classification=\"AA substitution\" hidden=\"1\" "
      "spec_group=\"1\"/>";
  // Sites of one group are sorted, so T and S give "(ST)". A terminal position stands before the
  // site, as in "(N-term Q)", and stands alone for the site "-". A site named N-term gets its own
  // name even when it shares a group with K. A missing position gives empty parentheses, and flags
  // 0 select nothing. In the last case the visible C selects the group, and the hidden A is then
  // listed with it as "(AC)".
  const struct {
    std::string specificities;
    unsigned flags;
    std::vector<std::string> names;
  } cases[] = {
      {"<umod:specificity site=\"T\" position=\"Anywhere\" spec_group=\"1\"/>"
       "<umod:specificity site=\"S\" position=\"Anywhere\" spec_group=\"1\"/>",
       1, {"X (ST)"}},
      {"<umod:specificity site=\"T\" position=\"Anywhere\" spec_group=\"1\"/>", 0, {}},
      {"<umod:specificity site=\"Q\" position=\"Any N-term\" spec_group=\"1\"/>", 1, {"X (N-term Q)"}},
      {"<umod:specificity site=\"-\" position=\"Protein N-term\" spec_group=\"1\"/>", 1, {"X (Protein N-term)"}},
      {"<umod:specificity site=\"N-term\" position=\"Anywhere\" spec_group=\"1\"/>"
       "<umod:specificity site=\"K\" position=\"Anywhere\" spec_group=\"1\"/>",
       1, {"X (K)", "X (N-term)"}},
      {"<umod:specificity site=\"K\"/>", 1, {"X ()"}},
      {"<umod:specificity site=\"K\" position=\"Anywhere\" hidden=\"1\" spec_group=\"1\"/>", 1, {}},
      {hiddenSubstitution, 4, {"X (Q)"}},
      {hiddenSubstitution, 2, {}},
      {"<umod:specificity site=\"C\" position=\"Anywhere\" spec_group=\"1\"/>"
       "<umod:specificity site=\"A\" position=\"Anywhere\" hidden=\"1\" spec_group=\"1\"/>",
       1, {"X (AC)"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(modFileNames(c.specificities, c.flags), c.names) << c.specificities << " flags " << c.flags;
  }

  pv_umod_configfile file;
  // Neither specificity has a spec_group, which does not keep them from getting names. Site and
  // position both say C-term here, and the name holds it once.
  const std::string mods = modification("<umod:specificity site=\"C-term\" position=\"Any C-term\"/>", "Amidated") +
                           modification("<umod:specificity site=\"K\" position=\"Anywhere\"/>", "acetyl");
  file.read_buffer(umod_test::document(nullptr, mods.c_str(), nullptr, nullptr).c_str());
  // The list is sorted without regard to case: "acetyl" comes before "Amidated" although it stands
  // second in the document and a plain byte comparison would put the capital first.
  EXPECT_EQ(file.getModFileList(1), (std::vector<std::string>{"acetyl (K)", "Amidated (C-term)"}));
  // File names are matched with exact case, while findModification ignores it. The 1 returned
  // below is the position in the document, not in the sorted list.
  EXPECT_EQ(file.findModFileName("Acetyl (K)"), -1);
  EXPECT_EQ(file.findModFileName("acetyl (K)"), 1);
  EXPECT_EQ(file.findModification(nullptr), -1);
  EXPECT_EQ(file.findModification("AMIDATED"), 0);
}

TEST(UmodElements, MassesComeFromTheElementTable) {
  pv_umod_configfile file;
  // The element C appears twice with different masses, so the results show which entry each
  // operation uses.
  file.read_buffer(umod_test::document(
                       "<umod:elem title=\"H\" avge_mass=\"1.5\" mono_mass=\"1\"/>"
                       "<umod:elem title=\"C\" avge_mass=\"12.5\" mono_mass=\"12\"/>"
                       "<umod:elem title=\"C\" avge_mass=\"20.5\" mono_mass=\"20\"/>",
                       "<umod:mod title=\"NoDelta\"/><umod:mod title=\"D\"><umod:specificity>"
                       "<umod:NeutralLoss><umod:element symbol=\"H\" number=\"2\"/></umod:NeutralLoss>"
                       "</umod:specificity><umod:delta><umod:element symbol=\"C\" number=\"1\"/></umod:delta>"
                       "</umod:mod>",
                       "<umod:aa title=\"Empty\" avge_mass=\"5\" mono_mass=\"5\"/>"
                       "<umod:aa title=\"Lower\"><umod:element symbol=\"h\" number=\"2\"/>"
                       "<umod:element symbol=\"C\" number=\"1\"/></umod:aa>",
                       nullptr)
                       .c_str());
  ASSERT_TRUE(file.isValid()) << file.getLastErrorString();
  EXPECT_EQ(file.getElementByName("h")->getTitle(), "H");
  // A lookup by name returns the first C, with mass 12.
  EXPECT_EQ(file.getElementByName("C")->getMonoMass(), "12");
  // The recalculation works from the last entry of a symbol, so C counts as 20 and not 12 in the
  // sums below.
  file.updateMasses();
  const halvorn::pv_umod_aminoacid* empty = file.getAminoAcidByName("Empty");
  // Without element references the sum is 0, and it replaces the stated mass of 5.
  EXPECT_EQ(empty->getMonoMass(), 0.0);
  EXPECT_EQ(empty->getAvgeMass(), 0.0);
  const halvorn::pv_umod_aminoacid* lower = file.getAminoAcidByName("lower");
  // Symbols are matched with exact case in the recalculation, unlike titles in lookups. The two
  // "h" add nothing, and the one C gives 20 mono and 20.5 average.
  EXPECT_DOUBLE_EQ(lower->getMonoMass(), 20.0);
  EXPECT_DOUBLE_EQ(lower->getAvgeMass(), 20.5);
  // updateMasses changes the value but does not mark the mass as present when it was absent
  // before.
  EXPECT_FALSE(lower->haveMonoMass());
  const pv_umod_modification* d = file.getModificationByName("D");
  EXPECT_DOUBLE_EQ(d->getDelta()->getMonoMass(), 20.0);
  // The recalculation reaches the losses inside specificities as well: two H of 1.5 each give 3.0.
  EXPECT_DOUBLE_EQ(d->getSpecificity(0)->getNeutralLoss(0)->getAvgeMass(), 3.0);
  // A modification without a delta does not get one from the recalculation.
  EXPECT_FALSE(file.getModificationByName("NoDelta")->haveDelta());
}
