// The records of a YEP analysis read through its container: the module id, the parameter
// table and its definitions, the ion source, the instrument name and version, and the
// checked block read.

#include <gtest/gtest.h>

#include <boost/lexical_cast.hpp>
#include <stdexcept>

#include "aida/aida_content_exception.h"
#include "aida/aida_zfl_exception.h"
#include "ntds-core/datastorageservice/structs/dss_exception.h"
#include "yep/yep_analysis_records.h"
#include "yep/yep_exception_translation.h"
#include "yellop_test_support.h"

using namespace ZDAL::AIDA;
using namespace ZDAL::AIDA::YEP;

// Opens generated containers for the tests. Open goes only as far as the analysis entry; a test
// that needs the parameter table calls FillVarTab itself, which lets it check failures of that
// step separately.
class YepAnalysisRecords : public YellopFiles {
protected:
  std::unique_ptr<CYepAnalysisRecords> Open(const std::string& name)
  {
    // The custom deleter matters: the container must be given back through YellopDeleter, not
    // through a plain delete.
    std::shared_ptr<Yellop::CYellop> container(Yellop::CYellop::GetYellop(Path(name), true), Yellop::YellopDeleter());
    auto records = std::make_unique<CYepAnalysisRecords>(container);
    records->ReadAnalysisEntry();
    return records;
  }

  // Runs a call under the YEP exception translation and passes its result on. Without it a test
  // sees the exception as the lower layers threw it.
  template <typename Operation>
  static auto Translated(Operation&& operation)
  {
    return WithYepTranslation(std::forward<Operation>(operation));
  }
};

TEST_F(YepAnalysisRecords, ModuleIdFromAnyOfTheThreeEntryKinds)
{
  struct Case {
    const char* file;
    int32_t moduleId;
  };
  // The last file has no module id and is expected to give 0. Word 1 of the entry is 11 in all
  // four, which shows that the entry itself was read there too.
  for (const Case& c : {Case{"records_full.yep", 7}, Case{"records_param.yep", 8}, Case{"records_entry.yep", 9},
                        Case{"records_nomodule.yep", 0}}) {
    const auto records = Open(c.file);
    EXPECT_EQ(records->GetModuleID(), c.moduleId) << c.file;
    EXPECT_EQ(records->Entry().Word(1), 11) << c.file;
  }
}

TEST_F(YepAnalysisRecords, ParameterTableFoundDirectlyOrThroughTheOlderBlock)
{
  for (const char* file : {"records_full.yep", "records_nomodule.yep"}) {
    const auto records = Open(file);
    records->FillVarTab();
    EXPECT_EQ(records->Parameters().Table().Entries().size(), 5u) << file;
  }
}

TEST_F(YepAnalysisRecords, MissingParameterTableIs144)
{
  const auto records = Open("records_notable.yep");
  // FillVarTab raises this exception itself, so no translation wrapper is needed. The source name
  // and line expected below are values carried by the exception, not a position in this test. FAIL
  // returns from the test when nothing is thrown.
  try {
    records->FillVarTab();
    FAIL() << "no table was accepted";
  } catch (const CAIDAContentException& error) {
    EXPECT_EQ(error.GetCode(), 144);
    EXPECT_EQ(error.GetSourceFile(), "YepReadAnalysis_Helper");
    EXPECT_EQ(error.GetLine(), 497);
    EXPECT_EQ(error.GetMessage(), "CYepReadAnalysis::FillVarTab");
  }
}

TEST_F(YepAnalysisRecords, DefinitionsAndNameMap)
{
  const auto records = Open("records_full.yep");
  records->FillVarTab();
  CYepParameterDefinitions& parameters = records->Parameters();
  // The table must be filled before its definitions are built. Of its five entries the one of type
  // 7 is left out, so two integer and two double definitions make four types.
  parameters.FillIfEmpty();
  EXPECT_EQ(parameters.Ints().size(), 2u);
  EXPECT_EQ(parameters.Doubles().size(), 2u);
  EXPECT_EQ(parameters.Types()->size(), 4u);
  EXPECT_EQ(parameters.Types()->count(103), 0u) << "type 7 makes no definition";
  EXPECT_EQ(parameters.Types()->at(100), kParameterInt);
  EXPECT_EQ(parameters.Types()->at(102), kParameterDouble);

  std::string permitted;
  EXPECT_EQ(parameters.Ints().at(100).GetPermittedValuesText(permitted), 0);
  EXPECT_EQ(permitted, "1:ESI;2:APCI");
  std::string moduleName;
  parameters.Doubles().at(104).GetGroup(moduleName);
  EXPECT_EQ(moduleName, "acquisition");

  // The map starts with a foreign entry to prove that the call replaces the contents instead of
  // adding to them.
  std::map<std::string, int> names{{"stale", 1}};
  parameters.GetParameterNameMap(names);
  EXPECT_EQ(names.count("stale"), 0u);
  EXPECT_EQ(names.at("iSourceType"), 100) << "an empty display text gives the short name";
  EXPECT_EQ(names.at("Capillary"), 102) << "the first of two equal names stays";
}

TEST_F(YepAnalysisRecords, IonSourceAndInstrument)
{
  struct Case {
    const char* file;
    int ionSource;
    const char* instrument;
  };
  // Code 2 is what IonSourceCode gives for "APCI"; 0 is its answer for a name it does not know.
  for (const Case& c : {Case{"records_full.yep", 2, "Brand X 9000"}, Case{"records_param.yep", 0, "MegaTrap"},
                        Case{"records_entry.yep", 0, "Trap"}}) {
    const auto records = Open(c.file);
    records->FillVarTab();
    EXPECT_EQ(records->GetIonSourceType(), c.ionSource) << c.file;
    EXPECT_EQ(records->GetInstrumentName(), c.instrument) << c.file;
  }
}

TEST_F(YepAnalysisRecords, InstrumentVersionFromTheComponentText)
{
  // The version is read without FillVarTab, since it does not depend on the parameter table.
  EXPECT_FLOAT_EQ(Open("records_full.yep")->GetInstrumentVersion(), 3.1f);
  const auto records = Open("records_entry.yep");
  // lexical_cast demands that the whole text be a number, so the trailing x makes it fail where a
  // prefix parser would stop at 3.1. The translation lets this standard-derived exception through
  // unchanged.
  try {
    Translated([&] { return records->GetInstrumentVersion(); });
    FAIL() << "3.1x was read as a number";
  } catch (const boost::bad_lexical_cast& error) {
    EXPECT_STREQ(error.what(), "bad lexical cast: source type value could not be interpreted as target");
  }
}

TEST_F(YepAnalysisRecords, InstrumentInformationOfVersion2Is304)
{
  // The table fills normally; the failure belongs to GetInstrumentName alone. Code 304 is what the
  // translation makes of a CInstrumentInformationException.
  const auto records = Open("records_badinfo.yep");
  records->FillVarTab();
  try {
    Translated([&] { return records->GetInstrumentName(); });
    FAIL() << "version 2 was accepted";
  } catch (const CAIDAContentException& error) {
    EXPECT_EQ(error.GetCode(), 304);
    EXPECT_EQ(error.GetMessage(), "unable to interpret instrument information data");
  }
}

TEST_F(YepAnalysisRecords, NoValueRecordFailsAsAnEmptyRead)
{
  // This file passes FillVarTab with five entries, so the two throws below come from the missing
  // values and not from a missing table.
  const auto records = Open("records_nomodule.yep");
  records->FillVarTab();
  EXPECT_THROW(Translated([&] { return records->GetIonSourceType(); }), CAIDAZflException);
  EXPECT_THROW(Translated([&] { return records->GetInstrumentName(); }), CAIDAZflException);
}

TEST_F(YepAnalysisRecords, BlockWithAFailedChecksumIsRefused)
{
  const auto records = Open("records_badsum.yep");
  // The first call is left untranslated to see the storage code itself. The second repeats the
  // fill under translation, which turns the same failure into a CAIDAZflException and shows that a
  // failed fill does not pass as done.
  try {
    records->FillVarTab();
    FAIL() << "a block with a wrong checksum was decoded";
  } catch (const ZDAL::ZFL::GENERIC::CDSSException& error) {
    EXPECT_EQ(error.Code(), 0xC400003Du);
  }
  EXPECT_THROW(Translated([&] {
                 records->FillVarTab();
                 return 0;
               }),
               CAIDAZflException);
}

// An underscore wins over a space even when the space comes later: "ABC_12 X" is cut to "ABC", not
// "ABC_12". Only the last underscore counts, so "a_b_c d" keeps "a_b". Text with neither stays
// whole.
TEST(YepInstrumentText, CutAtTheLastUnderscoreElseSpace)
{
  EXPECT_EQ(CutInstrumentText("ABC_12 X"), "ABC");
  EXPECT_EQ(CutInstrumentText("Trap Plus"), "Trap");
  EXPECT_EQ(CutInstrumentText("Whole"), "Whole");
  EXPECT_EQ(CutInstrumentText("a_b_c d"), "a_b");
}

// The whole name has to match, case included. "CAESIUM" contains the letters ESI and would give 1
// under a substring search, and "esi" gives 0 as well.
TEST(YepIonSource, NameCodes)
{
  const std::pair<const char*, int> cases[] = {
      {"ESI", 1},  {"APCI", 2}, {"NanoESI, off-line", 3}, {"CAESIUM", 0}, {"NONE", 0},
      {"NanoESI, on-line", 4}, {"APPI", 5}, {"AP MALDI", 6}, {"esi", 0}, {"", 0},
  };
  for (const auto& [name, code] : cases) EXPECT_EQ(IonSourceCode(name), code) << name;
}
