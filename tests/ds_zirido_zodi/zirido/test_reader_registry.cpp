// Format ids, the reader registry, opening an analysis, and condition keys.

#include <sys/stat.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "aida/aida_exceptions.h"
#include "aida/condition_key.h"
#include "aida/format_id.h"
#include "aida/read_creator_registry.h"
#include "fake_analysis.h"
#include "zirido_test_support.h"

using namespace ZDAL::AIDA;
using namespace ZDAL::AIDA::READ;

namespace {

std::vector<std::string>& calls()
{
  // Creators are plain functions with no state of their own, so the log has to live outside them.
  // It keeps its entries between tests, and a test that compares it must clear it first.
  static std::vector<std::string> log;
  return log;
}

boost::shared_ptr<IAcquiredData> yepCreator(const std::string& path)
{
  calls().push_back("yep " + path);
  return {};
}

boost::shared_ptr<IAcquiredData> throwingCreator(const std::string&)
{
  // This is not one of the library's exception types, so it shows what Open does with foreign
  // errors.
  throw std::runtime_error("foreign");
}

boost::shared_ptr<IAcquiredData> contentCreator(const std::string&)
{
  throw CAIDAContentException(133, "Baf", 1, " not a BAF analysis");
}

TEST(ReaderRegistry, FormatIdsOfFileNames)
{
  // Letter case is ignored and the text after the last dot decides, so "a.b.csv" counts as csv.
  // "fid" and "1r" count only as whole names, which is why "x.fid" gives -1.
  const std::vector<std::pair<std::string, int>> cases = {
      {"Analysis.Baf", 16}, {"ANALYSIS.BAF", 16}, {"analysis.baf_idx", -1}, {"analysis.yep", 256},
      {"fid", 1},          {"1r", 1},            {"x.fid", -1},          {"data.ms", 259},
      {"data", -1},        {"a.b.csv", 1048576}, {"run.SCS", 257},       {"a.", -1},
  };
  for (const auto& [name, id] : cases) EXPECT_EQ(FormatIdFromFileName(name), id) << name;
}

TEST(ReaderRegistry, OpenFindsTheCreatorOfThePath)
{
  calls().clear();
  YepReadCreatorSlot() = yepCreator;
  XmassReadCreatorSlot() = zirido_fake::CreateFakeAcquiredData;
  ASSERT_TRUE(RegisterYepReader());
  ASSERT_TRUE(TryRegisterXmassReader());
  EXPECT_FALSE(RegisterBafReader());  // an empty slot: BAF is not supported

  const zirido_test::TempFolder folder;
  ::mkdir(folder.File("yep").c_str(), 0700);
  std::ofstream(folder.File("yep/Analysis.YEP")) << "x";
  for (const char* dir : {"xmass", "xmass/1", "xmass/1/pdata", "xmass/1/pdata/1"}) ::mkdir(folder.File(dir).c_str(), 0700);
  std::ofstream(folder.File("xmass/1/fid")) << "x";
  std::ofstream(folder.File("xmass/1/pdata/1/1r")) << "x";

  EXPECT_FALSE(IAcquiredData::Open(folder.File("yep")));  // the creator gives an empty pointer
  // Open was given the directory, but the creator receives the file found inside it, spelled as on
  // disk.
  EXPECT_EQ(calls(), (std::vector<std::string>{"yep " + folder.File("yep/Analysis.YEP")}));

  zirido_fake::ClearFakeCreatorPaths();
  const std::string directory = folder.File("xmass");
  EXPECT_TRUE(IAcquiredData::Open(directory + "/"));  // one trailing slash is dropped
  // Here the creator receives the directory itself, not the fid or 1r file that identified the
  // format.
  EXPECT_EQ(zirido_fake::FakeCreatorPaths(), (std::vector<std::string>{directory}));
}

TEST(ReaderRegistry, OpenFailures)
{
  struct Case {
    std::string path;
    int code;
    int line;
  };
  // The registration is repeated so that this test also works when it runs alone.
  YepReadCreatorSlot() = yepCreator;
  RegisterYepReader();
  const zirido_test::TempFolder folder;
  ::mkdir(folder.File("empty").c_str(), 0700);
  // The named files need not exist, as the name alone decides. Code 51 stands for a known format
  // without a creator, 48 for a path in which no format is recognised, such as an empty directory.
  const std::vector<Case> cases = {
      {"run.csv", 51, 100}, {"run.txt", 48, 96}, {folder.File("empty"), 48, 96}, {folder.File("x.SER"), 51, 100}};
  for (const Case& c : cases) {
    try {
      IAcquiredData::Open(c.path);
      // ADD_FAILURE does not leave the test, so the remaining cases still run.
      ADD_FAILURE() << c.path << " opened";
    } catch (const CAIDAFactoryException& error) {
      EXPECT_EQ(error.GetCode(), c.code) << c.path;
      EXPECT_EQ(error.GetLine(), c.line) << c.path;
      EXPECT_STREQ(error.what(), "READ::IAcquiredData::Open");
    }
  }
}

TEST(ReaderRegistry, CreatorsFailuresAndFirstRegistrationWins)
{
  ReadCreatorRegistry& registry = ReadCreatorRegistry::Instance();
  // These registrations stay in the shared registry after the test, so tests that run later in the
  // same process still find ids 261 and 262 taken.
  registry.Register(throwingCreator, 261);
  registry.Register(contentCreator, 261);  // id present: the first creator stays
  ReadCreator found = nullptr;
  ASSERT_TRUE(registry.Lookup(261, found));
  EXPECT_EQ(found, &throwingCreator);
  EXPECT_FALSE(registry.Lookup(4711, found));
  // The pointer still held throwingCreator from the lookup before, so a failed lookup must reset
  // it.
  EXPECT_EQ(found, nullptr);
  try {
    IAcquiredData::Open("data.cdf");
    FAIL() << "a foreign exception passed";
  } catch (const CAIDABaseException& error) {
    // The foreign runtime_error arrives as a library exception with code 0. A library exception,
    // as thrown by contentCreator below, passes with its own type.
    EXPECT_EQ(error.GetCode(), 0);
    EXPECT_EQ(error.GetLine(), 109);
  }
  registry.Register(contentCreator, 262);
  EXPECT_THROW(IAcquiredData::Open("data.raw"), CAIDAContentException);
}

TEST(ConditionKeys, CombinationValidityAndOrder)
{
  // A field of 254 means any value and gives way to the other side, so 254 with 2 yields 2. Two
  // different values, 3 and 4, yield the conflict mark 255. For msLevel, 0 means any and -1 marks
  // a conflict, as the next line shows with 1 and 2.
  EXPECT_EQ(ConditionKey::Combine(ConditionKey(1, 254, 3, 0), ConditionKey(1, 2, 4, 2)), ConditionKey(1, 2, 255, 2));
  EXPECT_EQ(ConditionKey::Combine(ConditionKey(1, 254, 3, 1), ConditionKey(1, 2, 3, 2)).msLevel, -1);
  EXPECT_TRUE(ConditionKey().IsValid());
  EXPECT_FALSE(ConditionKey(1, 2, 255, 1).IsValid());
  EXPECT_FALSE(ConditionKey(1, 2, 3, -1).IsValid());
  // Fewer any-value fields first, whatever the values.
  EXPECT_TRUE(ConditionKey(9, 254, 9, 9) < ConditionKey(0, 254, 254, 1));
  EXPECT_FALSE(ConditionKey(0, 254, 254, 1) < ConditionKey(9, 254, 9, 9));
  EXPECT_TRUE(ConditionKey(0, 1, 2, 3) < ConditionKey(0, 1, 2, 4));
  EXPECT_TRUE(ConditionKey(1, 2, 3, 4) < ConditionKey());
}

TEST(FakeReader, ServesItsTable)
{
  zirido_fake::FakeAnalysisRecord analysis;
  zirido_fake::FakeSpectrumRecord first;
  first.number = 1;
  first.time = 2.5;
  first.polarity = 0;
  first.intValues = {{4, 10}};
  first.profileMasses = {100.0, 200.0};
  first.profileIntensities = {1.0, 3.0};
  // The copy carries over time, polarity and profile data, so only the differences are set below.
  // Clearing hasProfile is enough to make GetRawData empty, although the copied vectors are still
  // filled.
  zirido_fake::FakeSpectrumRecord second = first;
  second.number = 2;
  second.precursorMasses = {150.0};
  second.hasProfile = false;
  second.hasLines = true;
  second.modeCode = 1;
  second.acquisitionMode = 1;
  analysis.spectra = {first, second};
  analysis.intDefinitions.emplace(4, ParameterDefinitionData<int>(4, "Count"));
  // The table has to be installed before the reader is created. The path "fake" names no real
  // file.
  zirido_fake::SetFakeAnalysis(analysis);

  const auto data = zirido_fake::CreateFakeAcquiredData("fake");
  SpectrumList spectra;
  EXPECT_EQ(data->GetSpectra(spectra), kTimeSeries);
  ASSERT_EQ(spectra.size(), 2u);
  SpectrumTimes times;
  EXPECT_EQ(data->GetSpectrumTimes(times), 2);
  EXPECT_EQ(times.count(2.5), 2u);  // equal times are all kept
  EXPECT_TRUE(spectra[0].second->GetRawData());
  EXPECT_FALSE(spectra[0].second->GetReducedData());
  EXPECT_FALSE(spectra[1].second->GetRawData());
  double total = 0;
  spectra[0].second->GetRawData()->GetTotalIntensity(total);
  // The total is the sum of the profile intensities, 1.0 + 3.0.
  EXPECT_EQ(total, 4.0);
  ConditionKey key;
  EXPECT_EQ(spectra[1].second->GetParameter()->GetSpectrumKey(key), 2);
  // Polarity 0 comes from the copied record, both mode fields are 1, and the single precursor mass
  // makes the level 2.
  EXPECT_EQ(key, ConditionKey(0, 1, 1, 2));
  DefinitionEntries entries;
  EXPECT_EQ(data->GetMetaInfo()->GetParameterDefinitions(entries), 2);
  EXPECT_EQ(entries.at(4)->GetType(), 1);
}

}  // namespace
