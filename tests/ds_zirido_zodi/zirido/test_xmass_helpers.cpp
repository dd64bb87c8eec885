/*
 * Checks the static helpers that turn a spectrum directory into parameters, an analysis type and
 * calibration inputs. The first tests write real parameter files with spectrum and read them
 * through XmassCompatibilityHelper or CXMassUtil. The calibration test fills an XmassParameterMap
 * by hand instead; its values begin with a blank because ReadParameters also keeps the blank
 * behind the '='. Missing or damaged input may give false, -1 or an exception with a code,
 * depending on the helper, and the tests fix which one applies.
 */
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

#include "aida/aida_content_exception.h"
#include "aida/aida_file_exception.h"
#include "ntb/psd_calibration_constants.h"
#include "ntb/tof_calibration_constants.h"
#include "xmass/xmass_compatibility_helper.h"
#include "xmass/xmass_util.h"
#include "zirido_test_support.h"

using namespace ZDAL::AIDA::XMASS;
using ZDAL::AIDA::CAIDAContentException;
using ZDAL::AIDA::CAIDAFileException;
using zirido_test::TempFolder;

namespace {

// "NC= 1" becomes the line "##$NC= 1", which ReadParameters later returns as the value " 1".
std::string parameters(const std::vector<std::string>& entries)
{
  std::string text = "##TITLE= test\n";
  for (const std::string& entry : entries) text += "##$" + entry + "\n";
  return text + "##END=\n";
}

// A spectrum directory `name` in `folder` with the given SPTYPE line and ACQUS entries.
std::string spectrum(const TempFolder& folder, const std::string& name, const std::string& sptype,
                     const std::vector<std::string>& acqus, const std::vector<std::string>& procs = {})
{
  const std::string path = folder.File(name);
  ::mkdir(path.c_str(), 0700);
  // An empty argument leaves its file out, which is how the cases without ACQUS or PROCS are made.
  if (!sptype.empty()) folder.Write(name + "/sptype", sptype + "\n");
  if (!acqus.empty()) folder.Write(name + "/acqus", parameters(acqus));
  // mkdir creates a single level, so pdata has to come before pdata/1.
  if (!procs.empty()) {
    ::mkdir((path + "/pdata").c_str(), 0700);
    ::mkdir((path + "/pdata/1").c_str(), 0700);
    folder.Write(name + "/pdata/1/procs", parameters(procs));
  }
  return path;
}

}  // namespace

TEST(XmassHelpers, BufferTypeFromTheDirectoryName)
{
  const XmassCompatibilityHelper helper("C:/data/0_A1/1/1SLin", false);
  EXPECT_EQ("C:/data/0_A1/1/1SLin", helper.GetDirectory());
  struct Case {
    const char* directory;
    const char* bufferType;
    const char* segment;
  };
  // The ending counts in any case, so "12SREF" gives segment 12, but it must stand at the end:
  // "SREFX" gives type 0 and segment 1. A backslash does not split the path, so it stays in the
  // segment "a\3".
  for (const Case& c : {Case{"/data/0_A1/1/1SLin", "1", "1"}, Case{"/x/3SRef", "1", "3"},
                        Case{"/x/1", "0", "1"}, Case{"12SREF", "1", "12"}, Case{"/x/SREFX", "0", "1"},
                        Case{"/x/1Pasted.fast", "1", "1"}, Case{"/x/a\\3SRef", "1", "a\\3"}}) {
    const auto [bufferType, segment] = XmassCompatibilityHelper::GetBufferType(c.directory);
    EXPECT_EQ(c.bufferType, bufferType) << c.directory;
    EXPECT_EQ(c.segment, segment) << c.directory;
  }
}

TEST(XmassHelpers, FillsTheParameterMap)
{
  TempFolder folder;
  const std::string both = spectrum(folder, "1SRef", "tof", {"NC= 1", "TD= 4"}, {"NC= 0", "SI= 8"});
  XmassParameterMap map;
  std::string scale, points, order;
  XmassCompatibilityHelper(both, false).ReadParameters(map, scale, points, order);
  // The three outputs are names of map entries to look up, not their values.
  EXPECT_EQ("NC", scale);
  EXPECT_EQ("TD", points);
  EXPECT_EQ("BYTORDA", order);
  // NC is 1 in ACQUS and 0 in PROCS, so ACQUS wins; SI is found in PROCS alone and is added.
  EXPECT_EQ(" 1", map["NC"]);
  EXPECT_EQ(" 8", map["SI"]);
  // BufType and SEGNO come from the directory name "1SRef" and thus have no leading blank.
  EXPECT_EQ("1", map["BufType"]);
  EXPECT_EQ("1", map["SEGNO"]);

  const std::string noProcs = spectrum(folder, "b", "tof", {"TD= 4"});
  XmassParameterMap second;
  XmassCompatibilityHelper(noProcs, false).ReadParameters(second, scale, points, order);
  EXPECT_EQ(" 4", second["TD"]);

  const std::string headerOnly = spectrum(folder, "c", "tof", {});
  // Spectrum wrote no ACQUS here because its list was empty. The file is found under its
  // upper-case name, and having no entry at all is a content error.
  folder.Write("c/ACQUS", "##TITLE= x\n##END=\n");
  EXPECT_EQ(17, zirido_test::RaisedCode<CAIDAContentException>([&] {
              XmassParameterMap m;
              XmassCompatibilityHelper(headerOnly, false).ReadParameters(m, scale, points, order);
            }));

  // ICR reads TILT from PROC, which must be there.
  const std::string icr = spectrum(folder, "icr", "icr", {"SI= 1024"}, {"SI= 512"});
  EXPECT_EQ(98, zirido_test::RaisedCode<CAIDAFileException>([&] {
              XmassParameterMap m;
              XmassCompatibilityHelper(icr, true).ReadParameters(m, scale, points, order);
            }));
  folder.Write("icr/pdata/1/proc", parameters({"TILT= yes"}));
  XmassParameterMap icrMap;
  XmassCompatibilityHelper(icr, true).ReadParameters(icrMap, scale, points, order);
  EXPECT_EQ(" yes", icrMap["TILT"]);
  // The ICR case keeps the same precedence: 1024 from ACQUS, not 512 from PROCS.
  EXPECT_EQ(" 1024", icrMap["SI"]);
}

TEST(XmassHelpers, AnalysisTypeOfASpectrumDirectory)
{
  TempFolder folder;
  struct Case {
    const char* name;
    const char* sptype;
    std::vector<std::string> acqus;
    std::vector<std::string> procs;
    int type;
  };
  // SPTYPE "icr" decides by itself, without any ACQUS. FASTON needs a RefFull other than 0 to give
  // 17; with 0 the type is 16. The "lift" row gets 19 from its data types although its SPTYPE is
  // "tof", and an unknown SPTYPE gives -1 instead of an exception.
  const std::vector<Case> cases = {
      {"icr", "icr", {}, {}, 256},
      {"sp3", "tof", {"SPType= 3"}, {}, 17},
      {"psd", "psd", {"DTATYPE= 0", "DataTyp= 0"}, {}, 18},
      {"fast", "tof", {"FASTON= yes", "RefFull= 0"}, {"X= 1"}, 16},
      {"fastref", "tof", {"FASTON= yes", "RefFull= 20"}, {"X= 1"}, 17},
      {"lift", "tof", {"DTATYPE= 5", "DataTyp= 2"}, {}, 19},
      {"odd", "xyz", {"X= 1"}, {"Y= 1"}, -1},
  };
  for (const Case& c : cases) {
    const std::string path = spectrum(folder, c.name, c.sptype, c.acqus, c.procs);
    EXPECT_EQ(c.type, CXMassUtil::GetAcquisitionForModeSpectrum(path)) << c.name;
  }
  EXPECT_EQ(-1, CXMassUtil::GetAcquisitionForModeSpectrum(""));
  const std::string noAcqus = spectrum(folder, "noacqus", "tof", {});
  // An existing directory without ACQUS is a file error, unlike the empty path above, which gives
  // -1.
  EXPECT_EQ(98, zirido_test::RaisedCode<CAIDAFileException>([&] { CXMassUtil::GetAcquisitionForModeSpectrum(noAcqus); }));
}

TEST(XmassHelpers, CodeMaps)
{
  // A pair without an analysis type can end in two ways: (2, 0) raises code 67 and (4, 3) returns
  // -1, so callers must be ready for both.
  EXPECT_EQ(67, zirido_test::RaisedCode<CAIDAContentException>([] { CXMassUtil::GetAnalysisType(2, 0); }));
  EXPECT_EQ(-1, CXMassUtil::GetAnalysisType(4, 3));
  EXPECT_EQ(19, CXMassUtil::GetAnalysisType(10, 0));
  EXPECT_EQ(18, CXMassUtil::GetAnalysisType(4, 1));
  for (const int sp : {0, 1, 2, 3, 4}) {
    // Indexed by the SPType: 3 gives 17, as in the "sp3" row of the directory test, and 4 is out
    // of range.
    const int expected[] = {16, 18, 19, 17, -1};
    EXPECT_EQ(expected[sp], CXMassUtil::AnalysisTypeFromSPType(sp));
  }
  EXPECT_EQ(256, CXMassUtil::AnalysisTypeFromAcquisitionMode(33));
  EXPECT_EQ(2, CXMassUtil::AcquisitionModeFromAnalysisType(16, 1));
  EXPECT_EQ(255, CXMassUtil::AcquisitionModeFromAnalysisType(16, 2));
  EXPECT_TRUE(CXMassUtil::MatchesAnalysisType(17, "FASTSeg"));
  // The whole name must match; being the beginning of "FASTSeg" is not enough.
  EXPECT_FALSE(CXMassUtil::MatchesAnalysisType(17, "FAST"));
  EXPECT_FALSE(CXMassUtil::MatchesAnalysisType(-1, "MS"));
}

TEST(XmassHelpers, CalibrationInputs)
{
  XmassParameterMap map = {{"TD", " 1001"}, {"ML1", " 100"}, {"ML2", " 1100"}};
  double first = 0.0;
  double step = 0.0;
  EXPECT_TRUE(CXMassUtil::GetLinearCalib(first, step, map, "TD"));
  EXPECT_EQ(100.0, first);
  // The step is the mass range over the number of intervals: (1100 - 100) / (1001 - 1) = 1.
  EXPECT_EQ(1.0, step);
  map["TD"] = " 1";
  EXPECT_TRUE(CXMassUtil::GetLinearCalib(first, step, map, "TD"));
  // A single point has no interval, so the step is 0 rather than a division by zero.
  EXPECT_EQ(0.0, step);
  EXPECT_EQ(17, zirido_test::RaisedCode<CAIDAContentException>([&] { CXMassUtil::GetLinearCalib(first, step, map, "SI"); }));

  XmassParameterMap icr = {{"SI", " 1024"}, {"DM", " 1"}, {"Calmet", " 4"}, {"FR_low", " 25"}, {"SW_h", " 100"},
                           {"ML3", " 0"}, {"ML2", " 2"}, {"ML1", " 1e8"}};
  int points, calmet, mode;
  // Starts as true, so the false below shows that the output is written even though the map has no
  // TILT.
  bool tilt = true;
  double frLow, swH, ml3, ml2, ml1;
  EXPECT_TRUE(CXMassUtil::GetICRCalib(points, calmet, mode, tilt, frLow, swH, ml3, ml2, ml1, icr, "SI"));
  EXPECT_EQ(1, mode);
  EXPECT_FALSE(tilt);
  icr.erase("DM");
  // A missing DM makes the call return false; it does not raise an exception as the missing point
  // count of GetLinearCalib does.
  EXPECT_FALSE(CXMassUtil::GetICRCalib(points, calmet, mode, tilt, frLow, swH, ml3, ml2, ml1, icr, "SI"));

  // PSD: the SPC set cut to its order + 1; no builder call for order 0.
  XmassParameterMap psd = {{"PSDSPC", " (0..6)\n1 2 3 4 5 6 7"}, {"PSDOCP", " (0..1)\n0.5 0.25"},
                           {"SPCOrd", " 4"}, {"OCPOrd", " 1"}, {"CalPrnt", " 2000"}};
  ZDAL::NTB::CTOFCalibrationConstants tof;
  tof.delay = 2000.0;
  tof.m_timebase = 0.5;
  tof.c0 = 500.0;
  tof.c1 = 1.6e7;
  // The holder takes over a clone of the TOF constants. GetPSDCalib uses them as input and puts
  // the new PSD object in their place, so tof itself stays usable for the next holder.
  ZDAL::NTB::CalibrationConstantsPtr holder(tof.Clone().release());
  EXPECT_TRUE(CXMassUtil::GetPSDCalib(holder, 20.0, 20.0, 1500.0, 0, 1000, psd));
  const auto* built = dynamic_cast<const ZDAL::NTB::CPSDCalibrationConstants*>(holder.get());
  ASSERT_NE(nullptr, built);
  // Order 4 keeps 4 + 1 = 5 of the 7 stored coefficients.
  EXPECT_EQ(5u, built->m_spcCoefficients.size());
  psd["SPCOrd"] = " 0";
  ZDAL::NTB::CalibrationConstantsPtr untouched(tof.Clone().release());
  EXPECT_FALSE(CXMassUtil::GetPSDCalib(untouched, 20.0, 20.0, 1500.0, 0, 1000, psd));
  // Still the TOF object: when the result is false, the holder keeps what it had.
  EXPECT_EQ(1, untouched->GetType());

  // HPC: the coefficients cut to the order + 1; an order past the stored coefficients is a
  // damaged file, whatever memory the order would ask for.
  XmassParameterMap hpc = {{"HPCal", " (0..3)\n0.01 0.001 0.5 0.25"}, {"HPClOrd", " 2"}, {"Hpcgc2", " 0"},
                           {"Hpcgc0", " 0"}, {"HPClBLo", " 100"}, {"HPClBHi", " 4000"}, {"HPClUse", " yes"}};
  boost::shared_ptr<ZDAL::NTB::CHPCData> record;
  EXPECT_TRUE(CXMassUtil::GetHPCCalib(record, hpc));
  ASSERT_TRUE(record);
  EXPECT_EQ(2u, record->Order);
  EXPECT_EQ((std::vector<double>{0.01, 0.001, 0.5}), record->vCoeff);
  EXPECT_TRUE(record->bUse);
  // Order 3 needs all four stored coefficients and is the highest order this map allows.
  hpc["HPClOrd"] = " 3";
  EXPECT_TRUE(CXMassUtil::GetHPCCalib(record, hpc));
  EXPECT_EQ(3u, record->Order);
  hpc["HPClOrd"] = " 0";
  EXPECT_FALSE(CXMassUtil::GetHPCCalib(record, hpc));
  // Order 4 would need a fifth coefficient and is the first to fail.
  for (const char* order : {" 4", " 10000000", " 2000000000"}) {
    hpc["HPClOrd"] = order;
    try {
      CXMassUtil::GetHPCCalib(record, hpc);
      // Reached when nothing was raised. The failure is not fatal, so the remaining orders are
      // still tried.
      ADD_FAILURE() << "no exception for HPClOrd" << order;
    } catch (const ZDAL::AIDA::CAIDAContentException& error) {
      EXPECT_EQ(17, error.GetCode());
      // The message has to name the offending parameter, so that the damaged entry can be found.
      EXPECT_NE(std::string::npos, error.GetMessage().find("HPClOrd")) << error.GetMessage();
    }
  }
  // Order 7 needs eight coefficients and PSDSPC holds seven.
  psd["SPCOrd"] = " 7";
  EXPECT_THROW(CXMassUtil::GetPSDCalib(untouched, 20.0, 20.0, 1500.0, 0, 1000, psd), ZDAL::AIDA::CAIDAContentException);
  // Back to a valid order, so the next exception can come from OCPOrd alone: order 2 needs three
  // coefficients and PSDOCP holds two.
  psd["SPCOrd"] = " 4";
  psd["OCPOrd"] = " 2";
  EXPECT_THROW(CXMassUtil::GetPSDCalib(untouched, 20.0, 20.0, 1500.0, 0, 1000, psd), ZDAL::AIDA::CAIDAContentException);
}
