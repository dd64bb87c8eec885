/*
 * Builds spectrum directories on disk and checks what CXmassReadAnalysis makes of an opened path:
 * the list of spectrum directories, the metadata of the first spectrum and the parameter
 * definitions. The constructor already searches the path and raises the file exception, so the
 * directories must be complete before an analysis is created. Definitions come from an XML file
 * whose path is stored in the registry, and both have to be written before the definitions are
 * built. Analyses share these definitions through a cache that lives as long as the process, which
 * the last test exercises from two threads.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "aida/aida_file_exception.h"
#include "aida/registry_helper.h"
#include "test_folder.h"
#include "xmass/xmass_parameter_definitions.h"
#include "xmass/xmass_parameter_definitions_cache.h"
#include "xmass/xmass_read_analysis.h"
#include "zirido_test_support.h"

using namespace ZDAL::AIDA;
using namespace ZDAL::AIDA::XMASS;

namespace {

class XmassAnalysis : public ::testing::Test {
protected:
  void SetUp() override { m_root = makeTestFolderWithRegistry("zirido_xmass"); }

  // A complete spectrum directory below the root ('/'-separated relative path): an "fid" file
  // named `fid`, ACQUS entries and a "pdata/1/procs".
  std::string Spectrum(const std::string& relative, const std::vector<std::string>& acqus = {"TD= 1"},
                       const std::string& sptype = "tof", const std::string& fid = "fid")
  {
    std::string path = m_root;
    size_t from = 0;
    // Creates one level per pass, as mkdir cannot make parents: "X/0_A1" makes X and then X/0_A1.
    // In the last pass find returns npos, min turns that into the text's end, and from then lies
    // past it. A level that already exists just makes mkdir fail, so calls can share parents.
    while (from <= relative.size()) {
      const size_t slash = std::min(relative.find('/', from), relative.size());
      path += "/" + relative.substr(from, slash - from);
      ::mkdir(path.c_str(), 0755);
      from = slash + 1;
    }
    Write(path + "/" + fid, std::string(4, '\0'));
    Write(path + "/sptype", sptype + "\n");
    std::string text = "##TITLE= t\n";
    for (const std::string& entry : acqus) text += "##$" + entry + "\n";
    Write(path + "/acqus", text + "##END=\n");
    ::mkdir((path + "/pdata").c_str(), 0755);
    ::mkdir((path + "/pdata/1").c_str(), 0755);
    Write(path + "/pdata/1/procs", "##$SI= 4\n##END=\n");
    return path;
  }
  // The temporary stream is closed at the end of the statement, so the bytes are in the file
  // before the next step opens it.
  static void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

  // The message and code of the file exception of opening `path`.
  static std::string OpenFailure(const std::string& path)
  {
    try {
      CXmassReadAnalysis analysis(path);
    } catch (const CAIDAFileException& e) {
      return std::to_string(e.GetCode()) + " " + e.GetMessage();
    }
    // Empty text means that the opening succeeded; exceptions of other types pass through to the
    // test.
    return std::string();
  }

  std::vector<std::string> Names(const CXmassReadAnalysis& analysis) const
  {
    std::vector<std::string> names;
    // The directories are cut by length, so the root must be in the same normalised form as they
    // are.
    const std::string root = NormalizePath(m_root);
    for (const std::string& directory : analysis.GetSpectrumDirectories()) names.push_back(directory.substr(root.size()));
    return names;
  }

  std::string m_root;
};

}  // namespace

TEST_F(XmassAnalysis, ResolvesTheOpenedPath)
{
  const std::string spectrum = Spectrum("X/0_A1/1/1SLin");
  Write(spectrum + "/pdata/1/1r", std::string(4, '\0'));
  const std::string expected = NormalizePath(spectrum);
  // A file inside, the directory itself, a processed file written in another case and a trailing
  // slash all lead to the same spectrum directory.
  for (const std::string& path : {spectrum + "/fid", spectrum, spectrum + "/PDATA/1/1R", spectrum + "/"}) {
    const CXmassReadAnalysis analysis(path);
    EXPECT_EQ(expected, analysis.GetAnalysisName()) << path;
    EXPECT_EQ(1u, analysis.GetSpectrumDirectories().size());
  }
  // A missing path and a folder without spectra share code 120 and differ in the message alone.
  EXPECT_EQ("120 opening Xmass data error", OpenFailure(m_root + "/missing"));
  ::mkdir((m_root + "/empty").c_str(), 0755);
  EXPECT_EQ("120 found no fid files", OpenFailure(m_root + "/empty"));
}

TEST_F(XmassAnalysis, NumbersSpectraAndSelectsFastSegments)
{
  // Created in reverse order, so the expected list shows sorting by name. The second one also
  // shows that an upper-case "FID" is found.
  Spectrum("X/0_A2/1/1SLin");
  Spectrum("X/0_A1/1/1SLin", {"TD= 1"}, "tof", "FID");
  const CXmassReadAnalysis plate(m_root + "/X");
  EXPECT_EQ((std::vector<std::string>{"/X/0_A1/1/1SLin", "/X/0_A2/1/1SLin"}), Names(plate));
  EXPECT_FALSE(plate.IsIcr());

  const std::vector<std::string> segment = {"SPType= 3"};
  Spectrum("F/1/10SRef", segment);
  Spectrum("F/1/2SRef", segment);
  Spectrum("F/1/1Pasted", segment);
  Spectrum("F/1/01SRef", segment);
  // One segment opens the whole set of its SRef siblings ("01SRef" and "1Pasted" are not).
  const CXmassReadAnalysis fast(m_root + "/F/1/2SRef");
  // Segments are ordered by number, not as text, where "10SRef" would come before "2SRef".
  EXPECT_EQ((std::vector<std::string>{"/F/1/2SRef", "/F/1/10SRef"}), Names(fast));
  // Opening the parent folder applies the same selection: "1Pasted" and "01SRef" are left out here
  // too.
  const CXmassReadAnalysis whole(m_root + "/F");
  EXPECT_EQ((std::vector<std::string>{"/F/1/2SRef", "/F/1/10SRef"}), Names(whole));

  // Without a registry value the analyses open without definitions and share them.
  const CXmassReadAnalysis again(m_root + "/X");
  // Compares pointers: both analyses hold the same object, not equal copies.
  EXPECT_EQ(plate.GetDefinitions(), again.GetDefinitions());
  ParameterIdMap ids;
  EXPECT_EQ(0, again.GetDefinitions()->GetParameterIds(ids));
}

TEST_F(XmassAnalysis, DefinitionsFromTheRegistryFile)
{
  Write(m_root + "/defs.xml",
        "<xmass><parameter id=\"7\"><name>NC</name><type><basetype>int</basetype><dimension>0</dimension>"
        "<default>0</default></type><spectrumtype value=\"MS\"/></parameter></xmass>");
  WriteRegistryString(kRootLocalMachine, XmassParameterDefinitions::kRegistryKey, "TOF_V3", m_root + "/defs.xml");
  // Mode 1 reads the file registered as TOF_V3. Mode 33, further down, does not use that value and
  // so finds no ids.
  XmassParameterDefinitions tof(1);
  ParameterIdMap ids;
  EXPECT_EQ(2, tof.GetParameterIds(ids));
  EXPECT_EQ((ParameterIdMap{{"NC", 7}}), ids);
  READ::DefinitionEntries entries;
  EXPECT_EQ(2, tof.GetParameterDefinitions(entries));
  EXPECT_EQ(1, entries.at(7)->GetType());
  ParameterDefinitionMap<double> doubles;
  // The single definition is an int, so asking for doubles gives 0.
  EXPECT_EQ(0, tof.GetParameterDefinitions(doubles));
  XmassParameterDefinitions icr(33);
  EXPECT_EQ(0, icr.GetParameterIds(ids));
}

TEST_F(XmassAnalysis, MetaDataOfTheFirstSpectrum)
{
  // The metadata calls below return values of this spectrum; M/2 has none of these entries and
  // serves the lookups by directory.
  Spectrum("M/1", {"InstTyp= 2", "InstrID= 12.5", "FCVer= <AcqSoft 2.4>", "RunGUID= <0>", "OpId= <me>",
                   "AQ_DATE= <2006-05-17T10:15:30>"});
  const std::string second = Spectrum("M/2");
  const CXmassReadAnalysis analysis(m_root + "/M");
  std::string text;
  EXPECT_EQ(2, analysis.GetInstrumentName(text));
  EXPECT_EQ("ultraflexTOF/TOF", text);
  READ::InstrumentTypeRecord record;
  EXPECT_EQ(2, analysis.GetInstrumentType(record));
  EXPECT_EQ(258, record.typeCode);
  EXPECT_EQ(12.5f, record.instrumentId);
  EXPECT_EQ(2, analysis.GetAcquisitionSoftware(text));
  // FCVer is split at the blank: "AcqSoft 2.4" gives the name "AcqSoft" and the version "2.4".
  EXPECT_EQ("AcqSoft", text);
  EXPECT_EQ(2, analysis.GetAcquisitionSoftwareVersion(text));
  EXPECT_EQ("2.4", text);
  EXPECT_EQ(0, analysis.GetAcquisitionGuid(text));
  // The text still held "2.4", so an empty one shows that a RunGUID of 0 clears the output besides
  // returning 0.
  EXPECT_EQ("", text);
  EXPECT_EQ(2, analysis.GetOperatorName(text));
  EXPECT_EQ("me", text);
  EXPECT_EQ(2, analysis.GetAcquisitionDateTime(text));
  EXPECT_EQ("2006-05-17T10:15:30.000", text);

  // A parameter missing from ACQUS is looked up in PROCS, which must then exist.
  EXPECT_EQ(2, analysis.GetAnalysisParameter(text, "SI", NormalizePath(second)));
  EXPECT_EQ("4", text);
  EXPECT_EQ(0, analysis.GetAnalysisParameter(text, "NONE", NormalizePath(second)));
  ::unlink((second + "/pdata/1/procs").c_str());
  // SI was read successfully just before, so this failure shows that PROCS is read again at each
  // lookup of this kind.
  EXPECT_THROW(analysis.GetAnalysisParameter(text, "SI", NormalizePath(second)), CAIDAFileException);

  Spectrum("N/1", {"InstTyp= 12"});
  const CXmassReadAnalysis unknown(m_root + "/N");
  record = READ::InstrumentTypeRecord();
  EXPECT_EQ(0, unknown.GetInstrumentType(record));
  // An instrument type without a mapping still fills the record, with code 65535, although the
  // status is 0.
  EXPECT_EQ(65535, record.typeCode);
  EXPECT_EQ(0, unknown.GetInstrumentName(text));

  // No InstTyp is given: the SPTYPE "icr" is enough for the name and the type code.
  Spectrum("I/1", {"SI= 4"}, "icr");
  const CXmassReadAnalysis apex(m_root + "/I");
  EXPECT_TRUE(apex.IsIcr());
  EXPECT_EQ(2, apex.GetInstrumentName(text));
  EXPECT_EQ("Apex", text);
  EXPECT_EQ(2, apex.GetInstrumentType(record));
  EXPECT_EQ(512, record.typeCode);
}

// Analyses opened on two threads at once share the process's definitions: each acquisition
// mode's definitions are built once, and both threads are handed that one object.
TEST_F(XmassAnalysis, DefinitionsCacheServesTwoThreadsOneObjectPerMode)
{
  Write(m_root + "/defs.xml",
        "<xmass><parameter id=\"7\"><name>NC</name><type><basetype>int</basetype><dimension>0</dimension>"
        "<default>0</default></type><spectrumtype value=\"MS\"/></parameter></xmass>");
  WriteRegistryString(kRootLocalMachine, XmassParameterDefinitions::kRegistryKey, "TOF_V3", m_root + "/defs.xml");
  // Every code is one more chance for the two threads to ask for the same missing entry at the
  // same moment.
  constexpr int kModes = 200;
  // The cache outlives the single test, and a code fetched earlier would be found ready instead of
  // being built under contention.
  constexpr int kFirstMode = 1000;  // codes of no other test of this process
  using Handed = std::vector<boost::shared_ptr<IXmassParameterDefinitions>>;
  // Sized in advance, so that the threads assign to existing slots of their own vector and nothing
  // is reallocated.
  Handed first(kModes);
  Handed second(kModes);
  std::atomic<int> started{0};
  const auto fetch = [&](Handed& handed) {
    ++started;
    while (started.load() < 2) std::this_thread::yield();  // both threads run the same codes at once
    for (int i = 0; i < kModes; ++i) handed[i] = XmassParameterDefinitionsCache::Instance().Get(kFirstMode + i);
  };
  std::thread one(fetch, std::ref(first));
  std::thread two(fetch, std::ref(second));
  // Both joins must come before the comparison, since the vectors are not otherwise protected
  // against the writing threads.
  one.join();
  two.join();
  for (int i = 0; i < kModes; ++i) {
    // Two null pointers would compare equal, so the object's presence is checked first.
    ASSERT_TRUE(first[i]) << i;
    EXPECT_EQ(first[i], second[i]) << "mode " << kFirstMode + i;
    EXPECT_EQ(first[i], XmassParameterDefinitionsCache::Instance().Get(kFirstMode + i)) << "mode " << kFirstMode + i;
  }
}
