// A two-scan mzXML run (an LC-MS/MS survey scan and its MS/MS scan, written here with the
// instrument block of a real run) opened through the COM interface with the real mzXML
// plug-in, checked against the file's own texts (xmllint) and against independent readers
// (OpenMS FileInfo, msconvert). Each check skips, saying so, where its tool is absent.

#include "data_test_support.h"
#include "mzxml_test_support.h"


using com::ComPtr;
using datatest::DataApiTest;
using datatest::kMzXml;
using datatest::missingArgument;
using datatest::taken;
using datatest::Text;

namespace {

using mzxmltest::RunScan;

// Serves both as the program to run and as the path tested to decide whether the header test is
// skipped.
const std::string kXmllint = "/usr/bin/xmllint";

// Builds the text of the run. The survey scan contains a value pair at 445.35, the same m/z that
// the MS/MS scan names as its precursor. Tests further down repeat these numbers, so a change here
// must be made there too.
std::string twoScanRun() {
  mzxmltest::Fixture run;
  run.instrument =
      " <msInstrument>\n"
      "  <msManufacturer category=\"msManufacturer\" value=\"ThermoFinnigan\"/>\n"
      "  <msModel category=\"msModel\" value=\"LCQ Deca\"/>\n"
      "  <msIonisation category=\"msIonisation\" value=\"ESI\"/>\n"
      "  <msMassAnalyzer category=\"msMassAnalyzer\" value=\"Ion Trap\"/>\n"
      "  <msDetector category=\"msDetector\" value=\"EMT\"/>\n"
      " </msInstrument>\n";
  run.processing =
      " <dataProcessing centroided=\"1\">\n  <software type=\"conversion\" name=\"test\" version=\"1.0\"/>\n"
      " </dataProcessing>\n";
  mzxmltest::Scan survey;
  survey.num = 1;
  // An XML duration: PT353.43S is 353.43 seconds, the value get_Time must return.
  survey.retentionTime = "PT353.43S";
  survey.totIonCurrent = "1.66755e7";
  survey.values = {400.5f, 1000.0f, 445.35f, 5000.0f, 600.25f, 250.0f};
  mzxmltest::Scan msms;
  msms.num = 2;
  msms.msLevel = 2;
  msms.retentionTime = "PT356.68S";
  msms.totIonCurrent = "20000";
  msms.precursor = "445.35";
  msms.values = {150.5f, 100.0f, 300.75f, 400.0f};
  run.scans = {survey, msms};
  return run.text();
}

// The value attribute of the instrument element `element`, read by xmllint.
std::string instrumentValue(const std::string& path, const std::string& element, const std::string& folder) {
  const std::string out = folder + "/xpath.txt";
  // local-name() matches the element whatever namespace the file declares. XPath string() of a
  // missing node is empty, so a wrong element name gives an empty result and not a failure.
  EXPECT_EQ(mzxmltest::runProgram(
                {kXmllint, "--xpath", "string(//*[local-name()='" + element + "']/@value)", path}, out),
            0);
  // xmllint ends its output with a line break, which is no part of the attribute and would spoil
  // the comparison.
  std::string text = mzxmltest::readFile(out);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

class MzXmlFileTest : public DataApiTest {
 protected:
  void SetUp() override {
    DataApiTest::SetUp();
    useLinkedPlugins({"libraxo_ds_mzxml.so"});
    m_path = m_folder + "/run-2scans.mzXML";
    // The file must exist before open() below, and is written anew for each test.
    mzxmltest::writeFile(m_path, twoScanRun());
    m_collection = newCollection();
    ASSERT_EQ(open(m_collection.get(), m_path, m_source, kMzXml), S_OK);
  }
  // Lets go of the source, then the collection, before the base class cleans up.
  void TearDown() override {
    m_source.reset();
    m_collection.reset();
    DataApiTest::TearDown();
  }

  // Ours: MS level, retention time in seconds and precursor m/z of each scan.
  std::vector<RunScan> ourListing() {
    ComPtr<IScanCollection> scans;
    EXPECT_EQ(m_collection->get_Scans(scans.put()), S_OK);
    LONG count = 0;
    // Starting from 0 means a failed call gives an empty listing, which the size check in
    // expectSameListing then reports.
    scans->get_Count(&count);
    std::vector<RunScan> listed;
    // Collection positions count from 1, as usual in COM automation.
    for (LONG i = 1; i <= count; ++i) {
      ComPtr<IScan> scan;
      EXPECT_EQ(scans->get_Item(i, scan.put()), S_OK);
      auto type2 = ComPtr<IScan2>::queryFrom(scan.get());
      ComPtr<IScanType> type;
      EXPECT_EQ(type2->get_Type2(type.put()), S_OK);
      SHORT level = 0;
      type->get_MSLevel(&level);
      RunScan item;
      item.msLevel = level;
      scan->get_Time(raxoUnitsSeconds, &item.retentionTime);
      // A survey scan has no precursor and the getter would fail, so its item keeps the default of
      // RunScan. The peer listing is compared with that default too.
      if (level > 1) {
        EXPECT_EQ(scan->get_PrecursorMZRatio(&item.precursorMz), S_OK);
      }
      listed.push_back(item);
    }
    return listed;
  }

  // The sizes are asserted first because the loop indexes both lists. Times may differ by up to
  // 0.01 s and precursors by 0.01 m/z, while MS levels must match exactly.
  void expectSameListing(const std::vector<RunScan>& peer, const char* what) {
    const std::vector<RunScan> ours = ourListing();
    ASSERT_EQ(peer.size(), ours.size()) << what;
    for (size_t i = 0; i < ours.size(); ++i) {
      EXPECT_EQ(peer[i].msLevel, ours[i].msLevel) << what << " scan " << i + 1;
      EXPECT_NEAR(peer[i].retentionTime, ours[i].retentionTime, 0.01) << what << " scan " << i + 1;
      EXPECT_NEAR(peer[i].precursorMz, ours[i].precursorMz, 0.01) << what << " scan " << i + 1;
    }
  }

  std::string m_path;
  ComPtr<IDataSourceCollection2> m_collection;
  ComPtr<IDataSourceObj> m_source;
};

TEST_F(MzXmlFileTest, DataSourceAnswers) {
  EXPECT_EQ(datatest::answersOf(m_source.get()), (datatest::SourceAnswers{kMzXml, 1, 5, VARIANT_TRUE, VARIANT_TRUE}));
  LONG samples = 0;
  // Asks by type and path, not through the m_source that is already open.
  ASSERT_EQ(m_collection->GetSampleCount(kMzXml, Text(m_path), &samples), S_OK);
  EXPECT_EQ(samples, 1);
}

TEST_F(MzXmlFileTest, ScansOfTheRun) {
  ComPtr<IScanCollection> scans;
  ASSERT_EQ(m_collection->get_Scans(scans.put()), S_OK);
  LONG count = 0;
  ASSERT_EQ(scans->get_Count(&count), S_OK);
  ASSERT_EQ(count, 2);
  ComPtr<IScan> survey, msms;
  // get_Scan takes the scan id, unlike get_Item in ourListing, which takes a position. In this run
  // the two happen to agree.
  ASSERT_EQ(scans->get_Scan(1, survey.put()), S_OK);
  ASSERT_EQ(scans->get_Scan(2, msms.put()), S_OK);

  raxoScanType_e type = raxoScanTypeUnknown;
  double value = 0;
  ASSERT_EQ(survey->get_Type(&type), S_OK);
  EXPECT_EQ(type, raxoScanTypeMS);
  ASSERT_EQ(survey->get_Time(raxoUnitsSeconds, &value), S_OK);
  EXPECT_NEAR(value, 353.43, 1e-9);
  ASSERT_EQ(survey->get_Intensity(&value), S_OK);
  // The intensity is the total ion current stated in the file, 16675500, and not a sum over the
  // peaks, which would be 1000 + 5000 + 250 = 6250.
  EXPECT_NEAR(value, 1.66755e7, 1e-3);

  ASSERT_EQ(msms->get_Type(&type), S_OK);
  EXPECT_EQ(type, raxoScanTypeMSMS);
  ASSERT_EQ(msms->get_Time(raxoUnitsSeconds, &value), S_OK);
  EXPECT_NEAR(value, 356.68, 1e-9);
  ASSERT_EQ(msms->get_PrecursorMZRatio(&value), S_OK);
  EXPECT_NEAR(value, 445.35, 1e-9);
  LONG precursor = 0;
  ASSERT_EQ(msms->get_PrecursorId(&precursor), S_OK);
  // The MS/MS scan was given a precursor m/z but no scan number; the expected id is that of the
  // survey scan before it.
  EXPECT_EQ(precursor, 1);
  SHORT charge = 0;
  // No charge was set for this scan, so the getter must fail rather than return 0 as if it were a
  // charge.
  EXPECT_EQ(msms->get_PrecursorCharge(&charge), static_cast<HRESULT>(0x8004041A));
}

TEST_F(MzXmlFileTest, HeaderHoldsTheInstrumentTextsOfTheFile) {
  // Must come before instrumentValue, whose check of the exit status would fail where xmllint is
  // absent.
  if (!mzxmltest::isExecutable(kXmllint)) GTEST_SKIP() << "xmllint (Debian package libxml2-utils) is not installed";
  const std::string manufacturer = instrumentValue(m_path, "msManufacturer", m_folder);
  const std::string model = instrumentValue(m_path, "msModel", m_folder);
  const std::string analyzer = instrumentValue(m_path, "msMassAnalyzer", m_folder);
  // Guards against an expression that matched nothing, which would otherwise make the expected
  // text wrong without saying why.
  ASSERT_FALSE(manufacturer.empty());

  ComPtr<IDataSourceHeader> header;
  ASSERT_EQ(m_source->get_Header(header.put()), S_OK);
  BSTR text = nullptr;
  ASSERT_EQ(header->get_Instrument(&text), S_OK);
  // Instrument joins manufacturer and model with one space; the mass analyzer is given separately
  // as the instrument method.
  EXPECT_EQ(taken(text), PAL::fromUtf8(manufacturer + " " + model));
  ASSERT_EQ(header->get_InstrumentMethod(&text), S_OK);
  EXPECT_EQ(taken(text), PAL::fromUtf8(analyzer));

  VARIANT rows;
  ASSERT_EQ(header->get_ExtendedInfo(&rows), S_OK);
  ASSERT_EQ(rows.vt, VT_ARRAY | VT_VARIANT);
  // Stays -1 if the bound cannot be read. The loop then does not run, and the comparison at the
  // end fails on an empty list.
  LONG last = -1;
  SafeArrayGetUBound(rows.parray, 1, &last);
  std::vector<std::pair<std::wstring, std::wstring>> items;
  for (LONG row = 0; row <= last; ++row) {
    std::wstring cells[2];
    for (LONG column = 0; column < 2; ++column) {
      // SafeArrayGetElement takes the leftmost dimension first, here the row, then the column (0
      // the name, 1 the value).
      LONG index[2] = {row, column};
      VARIANT cell;
      VariantInit(&cell);
      // The call hands out a copy of the element, so each cell is cleared after its text has been
      // stored in a std::wstring.
      ASSERT_EQ(SafeArrayGetElement(rows.parray, index, &cell), S_OK);
      cells[column] = com::bstrText(cell.bstrVal);
      VariantClear(&cell);
    }
    items.emplace_back(cells[0], cells[1]);
  }
  VariantClear(&rows);
  // Holds only the instrument elements that the two getters above do not return. The comparison
  // also fixes their order.
  const std::vector<std::pair<std::wstring, std::wstring>> expected = {{L"Ionisation", L"ESI"}, {L"Detector", L"EMT"}};
  EXPECT_EQ(items, expected);
}

TEST_F(MzXmlFileTest, FileInfoListsTheSameScans) {
  if (!mzxmltest::isExecutable(mzxmltest::kFileInfo)) GTEST_SKIP() << "FileInfo (Debian package topp) is not installed";
  // The independent reader works on the same file, so a difference points to how the plug-in reads
  // it, not to the input.
  expectSameListing(mzxmltest::readFileInfo(m_path, m_folder), "FileInfo");
}

TEST_F(MzXmlFileTest, MsconvertListsTheSameScans) {
  if (!mzxmltest::isExecutable(mzxmltest::kMsconvert)) GTEST_SKIP() << "msconvert (Debian package libpwiz-tools) is not installed";
  expectSameListing(mzxmltest::readMsconvert(m_path, m_folder), "msconvert");
}

}  // namespace
