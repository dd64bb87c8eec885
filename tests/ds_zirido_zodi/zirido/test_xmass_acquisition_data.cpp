/*
 * Writes small spectrum directories below a test folder and reads them back, either as a whole
 * data set through Open or as one spectrum through CXmassReadAcquSpectrum::Create. A case usually
 * starts from TofSpectrum, has With replace some ACQUS entries, and is stored by Write before
 * anything is opened. The checks look at the returned status as well as the output argument,
 * because the status alone does not tell whether a value was delivered: GetGuid returns 2 even
 * when there is no ID entry. Objects handed out by a proxy are shared while someone holds them, so
 * the order of writing, releasing and reading matters in the first test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "aida/aida_content_exception.h"
#include "aida/read_interfaces.h"
#include "ntb/calibrator.h"
#include "test_folder.h"
#include "xmass/xmass_read_acqu_spectrum.h"
#include "xmass/xmass_read_acquisition_data.h"
#include "xmass_fixture.h"
#include "zfl/zfl_base_exception.h"
#include "zfl/zfl_guid.h"

using namespace ZDAL::AIDA;
using namespace ZDAL::AIDA::XMASS;
using zirido_test::TofSpectrum;
using zirido_test::WriteXmassSpectrum;
using zirido_test::XmassSpectrumFiles;

namespace {

// Both are kept without enclosing characters; the tests add the braces or angle brackets their
// case needs.
const char* const kGuidA = "0f8fad5b-d9cb-469f-a165-70867728950e";
const char* const kGuidB = "7c9e6679-7425-40de-944b-e07fc1f90ae7";

class XmassAcquisitionData : public ::testing::Test {
protected:
  void SetUp() override { m_root = makeTestFolderWithRegistry("zirido_xmass_data"); }

  // Returns the full path for CXmassReadAcquSpectrum::Create, whereas Open takes the relative one.
  std::string Write(const std::string& relative, const XmassSpectrumFiles& files)
  {
    WriteXmassSpectrum(m_root + "/" + relative, files);
    return m_root + "/" + relative;
  }
  // The files with these ACQUS entries added, replacing those of the same names.
  static XmassSpectrumFiles With(XmassSpectrumFiles files, const std::vector<std::string>& entries)
  {
    for (const std::string& entry : entries) {
      // The prefix includes the '=', so "Parent= 99" replaces an entry starting with "Parent=" and
      // not one whose name merely begins with Parent. An entry must therefore contain an '='.
      const std::string name = entry.substr(0, entry.find('=') + 1);
      auto& acqus = files.acqus;
      // rfind with position 0 is a starts-with test. Erasing before appending means that the last
      // of several entries with one name wins.
      acqus.erase(std::remove_if(acqus.begin(), acqus.end(), [&](const std::string& e) { return e.rfind(name, 0) == 0; }),
                  acqus.end());
      acqus.push_back(entry);
    }
    return files;
  }
  boost::shared_ptr<READ::IAcquiredData> Open(const std::string& relative)
  {
    return CXmassReadAcquisitionData::Create(m_root + "/" + relative);
  }

  std::string m_root;
};

}  // namespace

TEST_F(XmassAcquisitionData, SpectraAndTheirProxies)
{
  const std::vector<std::string> segment = {"SPType= 3", "Parent= 1234.5", "POLARI= 0", "RefFull= 20", "Urefl= 18",
                                            std::string("ID= <{") + kGuidA + "}>"};
  for (const char* name : {"F/1/1SRef", "F/1/2SRef", "F/1/10SRef"}) Write(name, With(TofSpectrum({1, 2, 3}), segment));
  // Opening one SRef directory brings in its siblings as well, hence the three spectra below.
  const auto data = Open("F/1/2SRef");
  READ::SpectrumList spectra;
  EXPECT_EQ(16, data->GetSpectra(spectra));
  ASSERT_EQ(3u, spectra.size());
  // The number paired with a spectrum counts from 0, so the third one carries 2.
  EXPECT_EQ(2, spectra[2].first);

  const auto proxy = spectra[0].second;
  auto parameter = proxy->GetParameter();
  EXPECT_EQ(parameter.get(), dynamic_cast<READ::IMSSpectrumParameter*>(proxy->GetParameter().get()));
  auto raw = proxy->GetRawData();
  // Parameter and raw data are two interfaces of one object. Both are cast to the concrete class
  // because interface pointers to the same object need not have equal addresses.
  EXPECT_EQ(dynamic_cast<CXmassReadAcquSpectrum*>(parameter.get()), dynamic_cast<CXmassReadAcquSpectrum*>(raw.get()));
  std::vector<double> precursors;
  EXPECT_EQ(2, parameter->GetPrecursorMasses(precursors));
  EXPECT_EQ((std::vector<double>{1234.5}), precursors);
  GUID guid;
  EXPECT_EQ(2, parameter->GetGuid(guid));
  EXPECT_EQ(kGuidA, ZDAL::ZFL::GENERIC::ZflGuid::ToString(guid));
  int value = 0;
  EXPECT_EQ(2, parameter->GetPolarity(value));
  EXPECT_EQ(1, value);
  EXPECT_EQ(2, parameter->GetAcquisitionMode(value));
  EXPECT_EQ(4, value);
  // Starting with an element shows that GetIntensities empties the vector rather than leaving it
  // alone.
  std::vector<int> third = {1};
  raw->GetIntensities(third);
  EXPECT_TRUE(third.empty());
  unsigned count = 0;
  EXPECT_EQ(1, raw->GetRawCount(count));
  // While a face is held the same spectrum is returned; once released, the files are read again.
  Write("F/1/1SRef", With(With(TofSpectrum({1, 2, 3}), segment), {"Parent= 99"}));
  precursors.clear();
  proxy->GetParameter()->GetPrecursorMasses(precursors);
  EXPECT_EQ((std::vector<double>{1234.5}), precursors);
  // Either pointer would keep the spectrum alive, so both must go before the new Parent value can
  // appear. The proxy is still held here, which shows that it does not keep the spectrum alive
  // itself.
  parameter.reset();
  raw.reset();
  precursors.clear();
  proxy->GetParameter()->GetPrecursorMasses(precursors);
  EXPECT_EQ((std::vector<double>{99}), precursors);

  // Braces are no GUID text for the identifier map.
  READ::SpectrumGuids guids;
  // GetGuid accepted the same braced ID above; the map is stricter and raises an exception.
  EXPECT_THROW(data->GetSpectrumGuids(guids), ZDAL::ZFL::GENERIC::GuidGenerationException);
}

TEST_F(XmassAcquisitionData, ParameterFaceCodes)
{
  struct Case {
    std::vector<std::string> entries;
    int type;
    int precursorStatus;
    int polarityStatus;
    int polarity;
    int modeStatus;
    int mode;
  };
  // Type 16 reports no precursor even with a Parent of 1234.5. POLARI 1 gives polarity 0, while 2
  // is unknown and gives 255 with status 0. Without AQOP_m the mode is 1, with AQOP_m= 1 it is 2.
  const std::vector<Case> cases = {
      {{"Parent= 1234.5", "POLARI= 1", "AQOP_m= 1"}, 16, 0, 2, 0, 2, 2},
      {{"Parent= 0", "POLARI= 2"}, 16, 0, 0, 255, 2, 1},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string directory = Write("P/" + std::to_string(n++), With(TofSpectrum({1, 2}), c.entries));
    const auto spectrum = CXmassReadAcquSpectrum::Create(NormalizePath(directory), c.type, nullptr);
    std::vector<double> precursors;
    EXPECT_EQ(c.precursorStatus, spectrum->GetPrecursorMasses(precursors));
    // The odd start value shows that GetPolarity writes its output even when it returns 0, as in
    // the second row.
    int value = -7;
    EXPECT_EQ(c.polarityStatus, spectrum->GetPolarity(value));
    EXPECT_EQ(c.polarity, value);
    EXPECT_EQ(c.modeStatus, spectrum->GetAcquisitionMode(value));
    EXPECT_EQ(c.mode, value);
    GUID guid;
    EXPECT_EQ(2, spectrum->GetGuid(guid));  // no "ID": untouched
  }
  XmassSpectrumFiles pasted = With(TofSpectrum({1, 2}), {"DataTyp= 2", "ID= xyz"});
  pasted.sptype = "psd";
  const auto linear = CXmassReadAcquSpectrum::Create(NormalizePath(Write("P/lin", pasted)), 16, nullptr);
  int mode = 0;
  EXPECT_EQ(2, linear->GetAcquisitionMode(mode));
  EXPECT_EQ(6, mode);
  GUID guid;
  // An ID that is no GUID text gives 0 and a nil GUID, unlike a missing ID, which gives 2.
  EXPECT_EQ(0, linear->GetGuid(guid));
  EXPECT_FALSE(ZDAL::ZFL::GENERIC::ZflGuid::IsNotNil(guid));
}

TEST_F(XmassAcquisitionData, IdentifiersAndMetaData)
{
  Write("G/1", With(TofSpectrum({1}), {std::string("ID= <") + kGuidA + ">"}));
  Write("G/2", With(TofSpectrum({1}), {std::string("ID= <") + kGuidA + ">"}));
  Write("G/3", With(TofSpectrum({1}), {std::string("ID= <") + kGuidB + ">"}));
  const auto data = Open("G");
  READ::SpectrumGuids guids;
  EXPECT_EQ(2, data->GetSpectrumGuids(guids));
  ASSERT_EQ(2u, guids.size());
  GUID a;
  ZDAL::ZFL::GENERIC::ZflGuid::FromString(a, kGuidA);
  // G/1 and G/2 share this ID; the map keeps index 0 of the first instead of index 1 of the
  // second.
  EXPECT_EQ(0, guids.at(a));

  Write("H/1", With(TofSpectrum({1}), {std::string("ID= <") + kGuidA + ">"}));
  Write("H/2", With(TofSpectrum({1}), {"ID= 0"}));
  // One unusable ID voids the whole map. The entries left in guids from G are cleared as well.
  EXPECT_EQ(0, Open("H")->GetSpectrumGuids(guids));
  EXPECT_TRUE(guids.empty());

  auto meta = data->GetMetaInfo();
  unsigned code = 0;
  EXPECT_EQ(2, meta->GetAdditionalCode(code));
  EXPECT_EQ(7u, code);
  std::string name;
  EXPECT_EQ(2, meta->GetInstrumentName(name));
  EXPECT_EQ("ultraflexTOF/TOF", name);
  READ::SpectrumList spectra;
  EXPECT_EQ(16, data->GetSpectra(spectra));

  Write("U/1", TofSpectrum({1}));
  XmassSpectrumFiles unknown = TofSpectrum({1});
  // Relies on the ninth ACQUS entry of TofSpectrum being SPType, so a change to the order of that
  // list must be followed here.
  unknown.acqus.erase(unknown.acqus.begin() + 8);  // SPType
  unknown.sptype = "xyz";
  Write("U/2", unknown);
  // Stays 0 if nothing is raised, so the comparison below then fails.
  int failure = 0;
  try {
    Open("U")->GetSpectra(spectra);
  } catch (const CAIDAContentException& e) {
    failure = e.GetCode();
  }
  EXPECT_EQ(258, failure);
}

// A parent mass that is no finite number names no precursor.
TEST_F(XmassAcquisitionData, ParentMassMustBeFinite)
{
  // 1e400 exceeds the range of a double, so it counts as not finite just like the written "inf"
  // and "nan".
  const struct {
    const char* entry;
    int status;
    std::vector<double> masses;
  } cases[] = {
      {"Parent= 1e400", 0, {}}, {"Parent= -1e400", 0, {}}, {"Parent= nan", 0, {}},
      {"Parent= inf", 0, {}},   {"Parent= 1500.25", 2, {1500.25}},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string directory = Write("Q/" + std::to_string(n++), With(TofSpectrum({1, 2}), {c.entry}));
    // Both types do report precursors, as the 1500.25 row shows, so a status of 0 here is due to
    // the value and not to the type.
    for (const int type : {17, 19}) {
      const auto spectrum = CXmassReadAcquSpectrum::Create(NormalizePath(directory), type, nullptr);
      std::vector<double> precursors;
      EXPECT_EQ(c.status, spectrum->GetPrecursorMasses(precursors)) << c.entry;
      EXPECT_EQ(c.masses, precursors) << c.entry;
    }
  }
}
