// The YEP analysis behind the READ interfaces: the creator and its errors, the spectra and
// their times, the meta information and its record lookups.

#include <gtest/gtest.h>

#include "aida/aida_content_exception.h"
#include "aida/aida_file_exception.h"
#include "aida/aida_zfl_exception.h"
#include "aida/read_creator_registry.h"
#include "ntds-core/datastorageservice/structs/method_data_entry.h"
#include "yellop_test_support.h"
#include "yep/yep_meta_lookups.h"
#include "yep/yep_read_analysis.h"
#include "yep/yep_read_spectrum_impl.h"
#include "yep_record_bytes.h"
#include "zfl/zfl_supp_exception.h"

using namespace ZDAL::AIDA;
using namespace ZDAL::AIDA::YEP;

// Opens generated analyses through CYepReadAnalysis::Create and follows the objects it hands out:
// spectra, times, quick information and meta information. Failures are checked by exception type
// and often by code and line, because the layers below report a missing path, a damaged container
// and a wrong record differently. Several cases depend on state that outlives one call, such as
// the spectrum kept by an analysis, the container shared between analyses and the process-wide
// count of block reads. The last test needs no analysis and decodes method entries built byte by
// byte.
class YepReadAnalysis : public YellopFiles {
protected:
  boost::shared_ptr<READ::IAcquiredData> Open(const std::string& name) { return CYepReadAnalysis::Create(Path(name)); }
  boost::shared_ptr<READ::IAcquiredDataMetaInfo> Meta(const std::string& name) { return Open(name)->GetMetaInfo(); }
};

TEST_F(YepReadAnalysis, MissingPathFailsBeforeAnyContainer)
{
  try {
    Open("no-such.d");
    FAIL() << "a missing path was opened";
  } catch (const CAIDAFileException& error) {
    EXPECT_EQ(error.GetCode(), 120);
    EXPECT_EQ(error.GetSourceFile(), "YepReadAnalysis");
    // The line is a fixed value that belongs to the error, so it has to stay 60 however the source
    // around the throw moves.
    EXPECT_EQ(error.GetLine(), 60);
    EXPECT_EQ(error.GetMessage(), "opening YEP analysis error");
  }
}

TEST_F(YepReadAnalysis, FileOrFolderPathOpensTheFolder)
{
  std::string name;
  // Both forms must give the folder as the analysis name, so the file name is cut off before the
  // name is taken.
  for (const char* path : {"run1.d", "run1.d/analysis.yep"}) {
    const auto analysis = Open(path);
    ASSERT_TRUE(analysis) << path;
    ASSERT_EQ(analysis->GetMetaInfo()->GetAnalysisName(name), 2);
    EXPECT_EQ(name, "run1.d") << path;
  }
}

TEST_F(YepReadAnalysis, FolderWithoutTheFileAndDamagedContainers)
{
  try {
    Open("nofile.d");
    FAIL() << "a folder without analysis.yep was opened";
  } catch (const CAIDAZflException& error) {
    // Here the folder exists and only the file is missing, so the failure comes from the container
    // with its own code in the message, and not as the CAIDAFileException of a missing path.
    EXPECT_EQ(error.GetCode(), 6);
    EXPECT_NE(error.GetMessage().find("C4000063"), std::string::npos) << error.GetMessage();
  }
  try {
    Open("badhead.d");
    FAIL() << "a damaged file header was opened";
  } catch (const CAIDAContentException& error) {
    EXPECT_EQ(error.GetCode(), 133);
  }
  try {
    Open("badentry.d");
    FAIL() << "a damaged analysis entry was read";
  } catch (const CAIDAZflException& error) {
    EXPECT_EQ(error.GetLine(), 123);
    // rfind with position 0 checks the beginning only; what follows the prefix in the message is
    // left open.
    EXPECT_EQ(error.GetMessage().rfind("CYepAnalysis::CYepAnalysis ", 0), 0u);
  }
  try {
    Open("badmagic.d");
    FAIL() << "a wrong magic was read";
  } catch (const CAIDAContentException& error) {
    EXPECT_EQ(error.GetCode(), 7);
    EXPECT_EQ(error.GetLine(), 115);
  }
}

TEST_F(YepReadAnalysis, SpectraAndTheirTimes)
{
  struct Case {
    const char* name;
    // The value GetSpectra returns is not the 2 or 0 of the other queries: it is 256 for run1.d
    // and also for none.d, which has no spectra, but 1 for one.d. An empty analysis shows in the
    // size of the list.
    int layout;
    size_t count;
    int timesStatus;
  };
  for (const Case& c : {Case{"run1.d", 256, 6, 2}, Case{"one.d", 1, 1, 2}, Case{"none.d", 256, 0, 0}}) {
    const auto analysis = Open(c.name);
    READ::SpectrumList spectra;
    EXPECT_EQ(analysis->GetSpectra(spectra), c.layout) << c.name;
    EXPECT_EQ(spectra.size(), c.count) << c.name;
    // Holds a made-up entry beforehand. It must be gone afterwards even for none.d, where the call
    // returns 0, so the list is cleared before the call finds that there is nothing to add.
    READ::SpectrumTimes times{{9.0, 9}};
    EXPECT_EQ(analysis->GetSpectrumTimes(times), c.timesStatus) << c.name;
    EXPECT_EQ(times.size(), c.count) << c.name;
  }
  const auto run = Open("run1.d");
  READ::SpectrumTimes times;
  run->GetSpectrumTimes(times);
  EXPECT_EQ(times.begin()->first, 1.0);
  EXPECT_EQ(times.begin()->second, 1);
  // The entry put in beforehand has to survive: GetNewSpectra returns 0 and leaves the list as it
  // was, in contrast to GetSpectrumTimes above.
  READ::SpectrumList second{{1, nullptr}};
  EXPECT_EQ(run->GetNewSpectra(second), 0);
  EXPECT_EQ(second.size(), 1u);
}

// One fetch asks a spectrum whether it has a profile and then for the profile, each time
// through a view it releases: the analysis keeps the spectrum it was asked for last, so the
// profile block is read and decoded once per fetch, and once more only after another
// spectrum was asked for.
TEST_F(YepReadAnalysis, SpectrumIsReadOncePerFetch)
{
  const auto analysis = Open("run1.d");
  READ::SpectrumList spectra;
  analysis->GetSpectra(spectra);
  ASSERT_EQ(spectra.size(), 6u);
  // The counter is static and may already have moved through other tests in the process, so only
  // the difference from this start value is compared.
  const uint64_t start = CYepReadSpectrumImpl::BlockReadCount();
  std::vector<double> first;
  for (int ask = 0; ask < 3; ++ask) {
    // The view is released at the end of each pass. If the decoded profile belonged to the view,
    // three passes would count three reads instead of one.
    const auto raw = spectra[0].second->GetRawData();
    ASSERT_TRUE(raw);
    std::vector<double> intensities;
    raw->GetIntensities(intensities);
    if (ask == 0) first = intensities;
    EXPECT_EQ(intensities, first);
  }
  EXPECT_EQ(CYepReadSpectrumImpl::BlockReadCount(), start + 1);
  EXPECT_TRUE(spectra[1].second->GetRawData());
  EXPECT_TRUE(spectra[0].second->GetRawData());
  // One read from the loop, one for spectrum 1, which takes the place of spectrum 0, and one more
  // as spectrum 0 is asked for again: 1 + 1 + 1 = 3. A store for two spectra would stop at 2.
  EXPECT_EQ(CYepReadSpectrumImpl::BlockReadCount(), start + 3);
}

TEST_F(YepReadAnalysis, EqualTimesKeepEverySpectrumInListOrder)
{
  READ::SpectrumTimes times;
  Open("sametime.d")->GetSpectrumTimes(times);
  std::vector<std::pair<double, int>> listed(times.begin(), times.end());
  // Two spectra share the time 1.0. A map with unique keys would lose one of them, and the pair
  // order also fixes that equal times stay in list order.
  EXPECT_EQ(listed, (std::vector<std::pair<double, int>>{{1.0, 1}, {1.0, 2}, {2.0, 3}}));
}

TEST_F(YepReadAnalysis, RefreshBuildsANewQuickInfoOverTheSameList)
{
  const auto analysis = Open("run1.d");
  const auto before = analysis->GetQuickInfo();
  // Between refreshes the same object is returned, so the comparison after Refresh means
  // something.
  EXPECT_EQ(analysis->GetQuickInfo(), before);
  EXPECT_EQ(analysis->Refresh(), 2);
  const auto after = analysis->GetQuickInfo();
  // The old object is still held by before, so the new one cannot land at the same address and the
  // pointers differ for certain.
  EXPECT_NE(after, before);
  EXPECT_EQ(after->GetCount(), 6);
  // A caller that kept the quick information from before the refresh can go on using it.
  EXPECT_EQ(before->GetCount(), 6);
}

TEST_F(YepReadAnalysis, TwoLetterCasesShareOneContainer)
{
  const auto lower = boost::dynamic_pointer_cast<CYepReadAnalysis>(Open("run1.d"));
  const auto upper = boost::dynamic_pointer_cast<CYepReadAnalysis>(Open("RUN1.D"));
  Yellop::CYellop* shared = Yellop::CYellop::GetYellop(lower->ContainerPath(), true);
  // One reference each for the two analyses and one for the GetYellop call just above. Had the
  // letter case led to two containers, this one would count only 2.
  EXPECT_EQ(shared->ReferenceCount(), 3);
  // Gives back the reference taken for the check; without it the container would stay counted
  // after both analyses are gone.
  Yellop::CYellop::ReleaseYellop(shared, true, false);
}

TEST_F(YepReadAnalysis, MetaInformation)
{
  const auto analysis = Open("run1.d");
  const auto meta = analysis->GetMetaInfo();
  int rate = 0;
  EXPECT_EQ(meta->GetAcquisitionRate(rate), 2);
  EXPECT_EQ(rate, 10000);
  READ::InstrumentTypeRecord type;
  // Set beforehand to show that GetInstrumentType leaves this field alone although it returns 2
  // and fills the other two.
  type.furtherValue = 9.0f;
  EXPECT_EQ(meta->GetInstrumentType(type), 2);
  EXPECT_EQ(type.typeCode, 768);
  EXPECT_FLOAT_EQ(type.instrumentId, 3.1f);
  EXPECT_FLOAT_EQ(type.furtherValue, 9.0f);
  std::string text = "untouched";
  EXPECT_EQ(analysis->GetAcquisitionGuid(text), 0);
  // A query that returns 0 does not touch its argument, so a caller must look at the result before
  // using the text.
  EXPECT_EQ(text, "untouched");
  READ::SegmentList segments;
  EXPECT_EQ(analysis->GetSegments(segments), 0);
  EXPECT_EQ(analysis->GetSegmentList(segments), 0);
  EXPECT_EQ(meta->GetInstrumentName(text), 2);
  EXPECT_EQ(text, "ABC");
  EXPECT_EQ(meta->GetAcquisitionDateTime(text), 2);
  EXPECT_EQ(text, "2005-03-07T16:04:05.250+01:00");
  EXPECT_EQ(meta->GetOperatorName(text), 2);
  EXPECT_EQ(text, "first operator") << "the first of two entries with the key";
  EXPECT_EQ(meta->GetAcquisitionSoftware(text), 2);
  EXPECT_EQ(text, "Control 3.1");
  EXPECT_EQ(meta->GetAcquisitionSoftwareVersion(text), 2);
  EXPECT_EQ(text, "Build 42");
  EXPECT_EQ(meta->GetSampleName(text), 2);
  EXPECT_EQ(text, "sample A");
  EXPECT_EQ(meta->GetAcquisitionMethod(text), 2);
  EXPECT_EQ(text, "Standard.m");
  unsigned code = 0;
  EXPECT_EQ(meta->GetAdditionalCode(code), 2);
  EXPECT_EQ(code, 1u) << "ion source ESI";
  EXPECT_EQ(meta->GetAdditionalNumber(code), 2);
  EXPECT_EQ(code, 11u);
  EXPECT_EQ(meta->GetAdditionalFlag(), 1);
}

TEST_F(YepReadAnalysis, DefinitionQueries)
{
  const auto meta = Meta("run1.d");
  ParameterDefinitionMap<std::string> strings;
  // Strings give 1 where the int and double definitions give 2, so a test for nonzero would not
  // tell the two apart.
  EXPECT_EQ(meta->GetParameterDefinitions(strings), 1);
  ParameterDefinitionMap<double> doubles;
  ParameterDefinitionMap<int> ints;
  EXPECT_EQ(meta->GetParameterDefinitions(doubles), 2);
  EXPECT_EQ(meta->GetParameterDefinitions(ints), 2);
  EXPECT_EQ(doubles.size(), 2u);
  EXPECT_EQ(ints.size(), 2u);
  READ::DefinitionEntries entries;
  EXPECT_EQ(meta->GetParameterDefinitions(entries), 2);
  // The combined map holds both kinds under their ids: two doubles and two ints make four.
  EXPECT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries.at(100)->GetType(), 1) << "an int entry";
  EXPECT_EQ(entries.at(102)->GetType(), 2) << "a double entry";
  ParameterIdMap names;
  EXPECT_EQ(meta->GetParameterIds(names), 2);
  EXPECT_EQ(names.at("Capillary"), 102);
}

TEST_F(YepReadAnalysis, AcquisitionRunningOnlyForKind2From21)
{
  EXPECT_TRUE(Open("run1.d")->IsAcquisitionRunning());
  EXPECT_FALSE(Open("one.d")->IsAcquisitionRunning());
  EXPECT_FALSE(Open("none.d")->IsAcquisitionRunning()) << "version 2.0 stores kind 2 yet reads as 10";
}

TEST_F(YepReadAnalysis, MetaInfoOfAnObjectMadeOutsideTheCreator)
{
  CYepReadAnalysis analysis(Path("run1.d"));
  // The object stands on the stack and did not come from Create. It then gives an empty pointer,
  // not an exception, so code that builds one directly must check for that.
  EXPECT_FALSE(analysis.GetMetaInfo());
}

TEST_F(YepReadAnalysis, MethodNameFromTheFolderOrTheEntry)
{
  struct Case {
    const char* folder;
    const char* method;
  };
  std::string method;
  // Three folders for three ways to a name: the first two yield names of their own, and m3.d
  // yields Standard.m, the same as run1.d.
  for (const Case& c : {Case{"m1.d", "x.ms"}, Case{"m2.d", "z.m"}, Case{"m3.d", "Standard.m"}}) {
    EXPECT_EQ(Meta(c.folder)->GetAcquisitionMethod(method), 2) << c.folder;
    EXPECT_EQ(method, c.method) << c.folder;
  }
  try {
    // Opening the analysis and getting its meta information succeed; the method entry is read and
    // refused only when its name is asked for.
    Meta("badmethod.d")->GetAcquisitionMethod(method);
    FAIL() << "method entry 3.2 was read";
  } catch (const CAIDAContentException& error) {
    EXPECT_EQ(error.GetCode(), 7);
  }
}

TEST_F(YepReadAnalysis, MissingEntries)
{
  const auto meta = Meta("sparse.d");
  std::string text = "kept";
  // Missing entries are not treated alike: the operator name gives 0, while the sample name and
  // the software throw. In both cases the text keeps its old value.
  EXPECT_EQ(meta->GetOperatorName(text), 0);
  EXPECT_EQ(text, "kept");
  EXPECT_THROW(meta->GetSampleName(text), CAIDAZflException);
  EXPECT_THROW(meta->GetAcquisitionSoftware(text), CAIDAZflException);
  EXPECT_EQ(text, "kept");
}

TEST_F(YepReadAnalysis, CreatorIsRegisteredForFormat256)
{
  ASSERT_TRUE(RegisterYepReader());
  // Goes through the general Open of the interface, which can find the YEP creator only after the
  // registration above.
  const auto analysis = READ::IAcquiredData::Open(Path("run1.d/analysis.yep"));
  ASSERT_TRUE(analysis);
  READ::SpectrumList spectra;
  EXPECT_EQ(analysis->GetSpectra(spectra), 256);
}

TEST(YepMethodEntry, Version30HasNoFourthFlagAnd32IsRefused)
{
  using namespace yep_test;
  auto entry = [](uint16_t minor) {
    CBinary out;
    Head(out, "CMethodDataEntry", 3, minor);
    out << int32_t{1} << int32_t{2} << int32_t{3};
    Text(out, "one");
    Text(out, "Method.m");
    DateTimeForm(out, 0, 0, 9, 1, 1, 2006);
    out << int32_t{4} << int32_t{5} << int32_t{6} << int32_t{7};
    Text(out, "three");
    out << int32_t{8} << true << true << true;
    // Only minor version 1 stores the fourth flag. The flag after it is written for all versions,
    // so in a 3.0 entry the fourth stored bool belongs to flag5.
    if (minor == 1) out << true;
    out << true;
    // Writes the six words 9 to 14, so the last one, at index 5, must read back as 14.
    for (int32_t w = 9; w <= 14; ++w) out << w;
    return out;
  };
  const CBinary v30 = entry(0);
  CBinaryReader reader = ReaderOver(v30);
  ZDAL::ZFL::GENERIC::CMethodDataEntry method;
  method.Read(reader);
  // A reader that expected the fourth flag in 3.0 would take one byte too many and shift the words
  // behind it; ending exactly at the end shows that the layout fits.
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_FALSE(method.flag4);
  EXPECT_TRUE(method.flag5);
  EXPECT_EQ(method.methodName, "Method.m");
  EXPECT_EQ(method.words9to14[5], 14);

  const CBinary v32 = entry(2);
  // The refused entry has its own reader but is read into the same method object, which already
  // holds the 3.0 values; only the error is checked after that.
  CBinaryReader refused = ReaderOver(v32);
  try {
    method.Read(refused);
    FAIL() << "3.2 was read";
  } catch (const ZDAL::ZFL::GENERIC::CZflSuppException& error) {
    EXPECT_EQ(error.m_zflErrorCode, 25u);
    EXPECT_EQ(error.m_file, "DMgrDataStructMethod");
    EXPECT_EQ(error.m_line, 151);
  }
}
