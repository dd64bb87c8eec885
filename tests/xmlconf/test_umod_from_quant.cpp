// Unimod modifications, compositions and specificities built from quantitation definitions,
// with the element table of the public Unimod file.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "xml/pv_quant_configfile.h"
#include "xml/pv_umod_configfile.h"
#include "xml/pv_xml_dom_helper.h"
#include "quant_support.h"
#include "umod_support.h"
#include "xmlconf_support.h"

using namespace halvorn;
using xmlconf_test::TempFolder;

namespace {

// Mono mass of carbon 13. Six of them weigh 78.02012898, which is 6.02012898 more than six carbons
// of mass 12; both figures are used in the tests below.
const double kC13 = 13.00335483;

// Gives each test a freshly read element table and a set of quantitation definitions. A skip or a
// fatal failure in SetUp keeps the test body from running, so the tests can use both objects
// without checking them again.
class UmodFromQuant : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(umod_test::kPublicFile)) {
      GTEST_SKIP() << "the public Unimod file of openms-common is not installed";
    }
    unimod_.setFileName(umod_test::kPublicFile);
    unimod_.setSchemaFileName(umod_test::copySchema(folder_).c_str());
    unimod_.read_file();
    ASSERT_TRUE(unimod_.isValid()) << unimod_.getLastErrorString();
    quant_.read_buffer(quant_test::fixture().c_str());
    ASSERT_TRUE(quant_.isValid()) << quant_.getLastErrorString();
  }

  // These helpers return references into quant_ and use the looked-up pointers directly, so they
  // depend on the fixture having this method, component and group. The references hold as long as
  // quant_ is not read again.
  const pv_quant_component& heavy() const { return *quant_.getMethodByNumber(1)->getComponentByName("heavy"); }
  const pv_quant_component& light() const { return *quant_.getMethodByNumber(1)->getComponentByName("light"); }
  const pv_quant_localdef& localDefinition() const {
    return *heavy().getModificationGroupByNumber(0)->getLocalDefinition(0);
  }

  static pv_quant_composition composition(const char* symbol, int number) {
    pv_quant_composition result;
    pv_quant_element element;
    element.setSymbol(symbol);
    element.setNumber(number);
    result.appendElement(&element);
    return result;
  }

  // Members are destroyed in reverse order, so the folder with the schema copy outlives the
  // objects declared after it.
  TempFolder folder_;
  pv_umod_configfile unimod_;
  pv_quant_configfile quant_;
};

}  // namespace

TEST_F(UmodFromQuant, CompositionMassesFollowTheIsotopesOfAComponent) {
  // The masses are worked out on construction: six C of 12 make 72. The composition string is not
  // filled in.
  const pv_umod_composition carbon(composition("C", 6), unimod_);
  EXPECT_TRUE(carbon.haveMonoMass());
  EXPECT_FALSE(carbon.haveCompositionString());
  EXPECT_DOUBLE_EQ(carbon.getMonoMass(), 72.0);

  pv_umod_composition labelled(carbon);
  labelled.updateMasses(unimod_, heavy());
  EXPECT_NEAR(labelled.getMonoMass(), 6 * kC13, 1e-9);
  // Applying the light component afterwards does not lead back to 72; the mass stays at that of
  // six carbon 13 atoms.
  labelled.updateMasses(unimod_, light());
  EXPECT_NEAR(labelled.getMonoMass(), 6 * kC13, 1e-9);

  pv_quant_component lowerCase;
  pv_quant_isotope isotope;
  // The isotope's old symbol is matched with exact case. "c" does not replace "C", so the mass
  // comes out as 72 again.
  isotope.setOld("c");
  isotope.setNew("13C");
  lowerCase.appendIsotope(&isotope);
  pv_umod_composition unchanged(carbon);
  // Dropping the mass first shows that updateMasses fills in the value without marking it as
  // present.
  unchanged.dropMonoMass();
  unchanged.updateMasses(unimod_, lowerCase);
  EXPECT_DOUBLE_EQ(unchanged.getMonoMass(), 72.0);
  EXPECT_FALSE(unchanged.haveMonoMass());

  // A symbol that is not in the element table adds nothing and raises no failure here, so three
  // unknown atoms weigh 0.
  const pv_umod_composition unknown(composition("Xx", 3), unimod_);
  EXPECT_EQ(unknown.getMonoMass(), 0.0);
  EXPECT_EQ(unknown.getAvgeMass(), 0.0);
  const pv_umod_composition empty(pv_quant_composition(), unimod_);
  EXPECT_TRUE(empty.haveAvgeMass());
  EXPECT_EQ(empty.getAvgeMass(), 0.0);
}

TEST_F(UmodFromQuant, ALocalDefinitionBecomesAModification) {
  const pv_umod_modification mod(localDefinition(), unimod_);
  EXPECT_EQ(mod.getTitle(), "Heavy K");
  EXPECT_EQ(mod.getFullName(), "Heavy K");
  ASSERT_TRUE(mod.haveDelta());
  EXPECT_NEAR(mod.getDelta()->getMonoMass(), 6.02012898, 1e-9);
  ASSERT_EQ(mod.getNumberOfSpecificities(), 1);
  const pv_umod_specificity* specificity = mod.getSpecificity(0);
  EXPECT_EQ(specificity->getSite(), "K");
  // The group is marked as set, with value 0, while hidden and classification stay unset. The
  // written text below must show exactly this difference.
  EXPECT_TRUE(specificity->haveSpecGroup());
  EXPECT_FALSE(specificity->haveHidden() || specificity->haveClassification());
  EXPECT_TRUE(specificity->getNeutralLoss(0)->haveFlag());
  EXPECT_FALSE(specificity->getNeutralLoss(0)->isFlag());

  pv_errs errs;
  pv_xml_dom_helper helper(&errs);
  // The specificity is written under a bare root element, so its attributes can be checked without
  // a whole Unimod document.
  const pv_xml_element root = helper.createDocumentNoNamespace("x", "");
  ASSERT_TRUE(specificity->writeElement(helper, root));
  std::string text;
  helper.saveBuffer(text);
  EXPECT_NE(text.find("spec_group=\"0\""), std::string::npos) << text;
  EXPECT_EQ(text.find("hidden"), std::string::npos);
  EXPECT_EQ(text.find("classification"), std::string::npos);

  pv_quant_localdef withoutDelta(localDefinition());
  // Without a delta in the definition the modification has none either, rather than one with mass
  // 0.
  withoutDelta.dropDelta();
  const pv_umod_modification bare(withoutDelta, unimod_);
  EXPECT_FALSE(bare.haveDelta());
  EXPECT_EQ(bare.getDelta(), nullptr);
  EXPECT_EQ(bare.getFullName(), "Heavy K");

  pv_umod_modification updated(mod);
  // A component without isotopes replaces nothing, so the recalculated delta equals the first one.
  updated.updateMasses(unimod_, pv_quant_component());
  EXPECT_NEAR(updated.getDelta()->getMonoMass(), 6.02012898, 1e-9);
}

TEST_F(UmodFromQuant, AnUnmodifiedEntryBecomesAModificationWithoutMass) {
  const pv_umod_modification mod(*heavy().getModificationGroupByNumber(0)->getUnmodified(0));
  EXPECT_EQ(mod.getTitle(), "unmodified");
  ASSERT_EQ(mod.getNumberOfSpecificities(), 1);
  EXPECT_EQ(mod.getSpecificity(0)->getSite(), "K");
  // In contrast to a definition without a delta, an unmodified entry does get one, with both
  // masses 0.
  EXPECT_EQ(mod.getDelta()->getMonoMass(), 0.0);
  EXPECT_EQ(mod.getDelta()->getAvgeMass(), 0.0);
  // The braces matter: with parentheses this line would declare a function instead of an object.
  // Even an empty entry yields one specificity, with neither site nor position set.
  const pv_umod_modification bare{pv_quant_unmodified()};
  ASSERT_EQ(bare.getNumberOfSpecificities(), 1);
  EXPECT_FALSE(bare.getSpecificity(0)->haveSite() || bare.getSpecificity(0)->havePosition());
  EXPECT_TRUE(bare.haveDelta());
}

TEST_F(UmodFromQuant, PeptideNeutralLossesKeepTheirRequiredSwitch) {
  pv_quant_pepneutralloss loss;
  // The required switch of the quantitation loss arrives as the flag of the Unimod loss. The plain
  // loss below has nothing set, so its flag stays absent instead of becoming false.
  loss.setRequired(true);
  const pv_umod_neutralloss converted(loss, unimod_);
  EXPECT_TRUE(converted.haveFlag());
  EXPECT_TRUE(converted.isFlag());
  pv_quant_neutralloss plain;
  EXPECT_FALSE(pv_umod_neutralloss(plain, unimod_).haveFlag());
}
