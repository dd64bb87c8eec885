// The main road on a real instrument file: a two-scan mzXML run opened through the data-source
// collection, its scans picked through the processing driver as the desktop program does it
// (monitors attached, status polled while the thread pumps), every peak read on the program's
// road, and what we write checked by independent readers (OpenMS, xmllint, python3). Each
// check of a tool skips, saying so, where the tool is absent.

#include "eng/feature_flags.h"
#include "eng/peak_detector.h"
#include "job_api_support.h"
#include "monitor_sink.h"
#include "pal/code_cvt.h"
#include "recording_stream.h"
#include "tool_runner.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

using apitest::RecordingStream;
using apitest::Sink;
using com::ComPtr;
using datatest::kMzXml;
using peakapi::missingArgument;

// The directory macro must expand to a string literal, because it is joined to the file name at
// compile time. The expected precursor 445.35, the charges 2 and 3 and the single peak list in the
// tests below all depend on this file.
const char* const kRun = HALVORN_TEST_DATA_DIR "/mzxml/run-2scans.mzXML";
// The tools are looked up at these fixed paths and not through PATH, so a tool installed elsewhere
// counts as absent.
const std::string kFileInfo = "/usr/bin/FileInfo";
const std::string kFileConverter = "/usr/bin/FileConverter";
const std::string kXmllint = "/usr/bin/xmllint";
const std::string kPython = "/usr/bin/python3";
const std::string kMzDataSchema = "/usr/share/openms/SCHEMAS/mzData_1_05.xsd";
// The mask is what the log monitor is told to let through. kInfo is the single level against which
// the severity of each received event is compared.
constexpr LONG kInfoLevels = raxoLogLevelError | raxoLogLevelWarning | raxoLogLevelInfo;
constexpr int32_t kInfo = raxoLogLevelInfo;

// Prints, for each spectrum of an mzML file, its peak count and selected-ion m/z.
const char* const kReadMzMl =
    "import sys, xml.etree.ElementTree as ET\n"
    "ns = '{http://psi.hupo.org/ms/mzml}'\n"
    "for s in ET.parse(sys.argv[1]).getroot().iter(ns + 'spectrum'):\n"
    "    mz = [c.get('value') for c in s.iter(ns + 'cvParam') if c.get('accession') == 'MS:1000744']\n"
    "    print(s.get('defaultArrayLength'), mz[0] if mz else 'none')\n";

// Reads the file as lines without their ends, so that it can be compared with lines that never had
// any. A line break at the very end of the file adds no empty last line.
std::vector<std::string> fileLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    // The file is opened in binary mode, so a carriage return before the line feed is still there
    // and is removed here. Files with either kind of line end give the same result.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// A plain copy of what one COM peak reports. It stays valid after the peak and its list are
// released, so values from before and after an archive round trip can be compared.
struct PeakValues {
  double mz, area, width, rho, sn, mh;
  LONG rank;
  SHORT charge;
  raxoPeakSelector_e selector;
  VARIANT_BOOL ignore;
};

PeakValues valuesOf(IPeak* peak) {
  // Zeroed first, so a getter that fails leaves a defined value next to its reported failure.
  PeakValues v{};
  EXPECT_EQ(peak->get_MZRatio(&v.mz), S_OK);
  EXPECT_EQ(peak->get_Area(&v.area), S_OK);
  EXPECT_EQ(peak->get_Width(&v.width), S_OK);
  EXPECT_EQ(peak->get_Rho(&v.rho), S_OK);
  EXPECT_EQ(peak->get_SNRatio(&v.sn), S_OK);
  EXPECT_EQ(peak->get_MHPlus(&v.mh), S_OK);
  EXPECT_EQ(peak->get_Rank(&v.rank), S_OK);
  EXPECT_EQ(peak->get_Charge(&v.charge), S_OK);
  EXPECT_EQ(peak->get_Selector(&v.selector), S_OK);
  EXPECT_EQ(peak->get_Ignore(&v.ignore), S_OK);
  return v;
}

// Comparing bits is stricter than comparing doubles: 0.0 and -0.0 are equal as numbers but differ
// here. The copy through memcpy avoids reading a double through a pointer to another type.
uint64_t bitsOf(double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The six doubles are compared through pointers to members, so a new double in PeakValues must be
// added to this list or it goes unchecked.
void expectSame(const PeakValues& a, const PeakValues& b, size_t i) {
  for (auto field : {&PeakValues::mz, &PeakValues::area, &PeakValues::width, &PeakValues::rho, &PeakValues::sn,
                     &PeakValues::mh})
    EXPECT_EQ(bitsOf(a.*field), bitsOf(b.*field)) << "peak " << i << " bit-equal";
  EXPECT_EQ(a.rank, b.rank) << i;
  EXPECT_EQ(a.charge, b.charge) << i;
  EXPECT_EQ(a.selector, b.selector) << i;
  EXPECT_EQ(a.ignore, b.ignore) << i;
}

// Every peak of every list, read in the desktop program's order.
std::vector<PeakValues> allPeaks(IPeakListCollection* lists) {
  std::vector<PeakValues> values;
  // Lists and peaks are both numbered from 1 in the COM collections, with the count itself as the
  // last valid index.
  for (LONG i = 1; i <= peakapi::countOf(lists); ++i) {
    ComPtr<IPeakList> list;
    EXPECT_EQ(lists->get_Item(i, list.put()), S_OK);
    ComPtr<IPeakCollection> peaks = peakapi::peaksOf(list.get());
    LONG count = 0;
    EXPECT_EQ(peaks->get_Count(&count), S_OK);
    for (LONG p = 1; p <= count; ++p) values.push_back(valuesOf(peakapi::item(peaks.get(), p).get()));
  }
  return values;
}

// Each test starts with the run opened and its scans in m_scans, then usually goes through
// wizardDriver and runJob. wizardDriver also fills m_options, which holds plain defaults until it
// has been called.
class MainRoad : public datatest::DataApiTest {
 protected:
  void SetUp() override {
    DataApiTest::SetUp();
    // Registers the classes of the stream library, so that fileStream can create its stream
    // through CoCreateInstance.
    ASSERT_EQ(apitest::callEntry("libstreamkit.so", "DllRegisterServer"), S_OK);
    // The plug-in has to be in place before the open below, which asks for the mzXML format.
    useLinkedPlugins({"libraxo_ds_mzxml.so"});
    m_sources = newCollection();
    ComPtr<IDataSourceObj> source;
    ASSERT_EQ(open(m_sources.get(), kRun, source, kMzXml), S_OK);
    ASSERT_EQ(m_sources->get_Scans(m_scans.put()), S_OK);
  }
  void TearDown() override {
    // The fixture owns one reference to each sink and gives it back here, so a test must not
    // release the pointer it got from advise.
    for (Sink* sink : m_sinks) sink->Release();
    m_scans.reset();
    m_sources.reset();
    // The scans and sources are dropped first. The thread then pumps messages until no released
    // job is left to sweep, so the base class is not torn down while one is still pending.
    apitest::pumpUntil([] { return raxoeng::PeakDetector::sweepReleasedJobs() == 0; });
    DataApiTest::TearDown();
  }

  // The driver as the wizard sets it up: options read, MS/MS charges from the defaults
  // (no charge source) and at least one peak per list, put back.
  ComPtr<IStrovel3> wizardDriver() {
    auto driver = create<IStrovel3>(CLSID_Strovel);
    ComPtr<IProcessingOptions> options;
    EXPECT_EQ(driver->get_ProcessingOptions(options.put()), S_OK);
    ComPtr<IMSMSProcessingOptions> msms;
    EXPECT_EQ(options->get_MSMS(msms.put()), S_OK);
    com::VariantHolder none;
    // An array with no elements, which is different from an empty variant: it says that there is a
    // list of charge sources and that nothing is in it.
    none->vt = VT_ARRAY | VT_VARIANT;
    none->parray = SafeArrayCreateVector(VT_VARIANT, 0, 0);
    EXPECT_EQ(msms->put_PrecursorChargeSources(*none.get()), S_OK);
    EXPECT_EQ(msms->put_MinPeakCount(1), S_OK);
    EXPECT_EQ(driver->put_ProcessingOptions(options.get()), S_OK);
    // Read from the same object after the last change, so the detector started directly in the
    // first test works with exactly the options the driver was given.
    m_options = peakapi::engineOptions(options.get());
    return driver;
  }

  // Starts the job; Status on return is 0; polled every 100 ms while pumping until it ends.
  ComPtr<IPeakListCollection2> runJob(IStrovel* driver) {
    ComPtr<IPeakListCollection> lists;
    EXPECT_EQ(driver->CreatePeakLists(m_scans.get(), lists.put()), S_OK);
    EXPECT_EQ(peakapi::statusOf(lists.get()), raxoProcessingStatusInProgress);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // This event is not signalled by anything, so each wait runs its full 100 ms and handles the
    // thread's messages meanwhile.
    com::WaitableEvent never;
    // The time limit turns a stuck job into a failure: after 30 seconds the loop ends with the
    // status still in progress and the check below reports it.
    while (peakapi::statusOf(lists.get()) == raxoProcessingStatusInProgress &&
           std::chrono::steady_clock::now() < limit) {
      com::waitWithMessageLoop(never, std::chrono::milliseconds(100));
    }
    EXPECT_EQ(peakapi::statusOf(lists.get()), raxoProcessingStatusCompleted);
    return ComPtr<IPeakListCollection2>::queryFrom(lists.get());
  }

  // Stores the sink for release in TearDown and returns a borrowed pointer, valid until then.
  Sink* advise(IMonitor* monitor) {
    m_sinks.push_back(apitest::adviseSink(monitor));
    return m_sinks.back();
  }

  // A FileIOStream open for writing a new file.
  ComPtr<IFileIOStream> fileStream(const std::string& path) {
    ComPtr<IFileIOStream> stream;
    EXPECT_EQ(CoCreateInstance(CLSID_FileIOStream, nullptr, CLSCTX_ALL, IID_IFileIOStream, stream.putVoid()), S_OK);
    datatest::Text text(path);
    EXPECT_EQ(stream->Open(text, streamkitFileModeFlagWrite | streamkitFileModeFlagCreate), S_OK);
    return stream;
  }

  ComPtr<IDataSourceCollection2> m_sources;
  ComPtr<IScanCollection> m_scans;
  raxoeng::ProcOpts m_options;
  std::vector<Sink*> m_sinks;
};

// Runs the same scans and options twice, once through the COM driver and once through the engine's
// detector, and expects the same peaks from both. It then checks the events that the two monitors
// delivered during the first run.
TEST_F(MainRoad, WizardRoadGivesTheDetectorsPeaks) {
  auto driver = wizardDriver();
  auto log = create<IMonitor>(CLSID_Monitor);
  auto progress = create<IMonitor>(CLSID_Monitor);
  ASSERT_EQ(log->put_LogMask(kInfoLevels), S_OK);
  // Both sinks are attached before the job starts, as the checks at the end expect the complete
  // sequence of messages from the first one on.
  Sink* logSink = advise(log.get());
  Sink* progressSink = advise(progress.get());
  ASSERT_EQ(driver->put_LogMonitor(log.get()), S_OK);
  ASSERT_EQ(driver->put_ProgressMonitor(progress.get()), S_OK);

  auto lists = runJob(driver.get());
  // The run forms two scan groups, as the log text below says, yet gives one list, the MS/MS one
  // made from scan 2.
  ASSERT_EQ(peakapi::countOf(lists.get()), 1);
  ComPtr<IPeakList> list;
  ASSERT_EQ(lists->get_Item(1, list.put()), S_OK);
  auto list2 = ComPtr<IPeakList2>::queryFrom(list.get());
  raxoScanType_e type = raxoScanTypeUnknown;
  EXPECT_EQ(list2->get_ScanType(&type), S_OK);
  EXPECT_EQ(type, raxoScanTypeMSMS);
  ComPtr<IScanCollection> scans;
  ASSERT_EQ(list->get_Scans(scans.put()), S_OK);
  LONG count = 0;
  EXPECT_EQ(scans->get_Count(&count), S_OK);
  EXPECT_EQ(count, 1);
  ComPtr<IScan> scan;
  // The argument is a scan id and not a position: the collection holds one scan, and asking for 2
  // still succeeds.
  EXPECT_EQ(scans->get_Scan(2, scan.put()), S_OK);
  double precursor = 0.0;
  EXPECT_EQ(list->get_PrecursorMZRatio(&precursor), S_OK);
  EXPECT_NEAR(precursor, 445.35, 1e-9);
  com::VariantHolder charges;
  EXPECT_EQ(list2->get_PrecursorChargeList(charges.get()), S_OK);
  // The file's charge sources were switched off in wizardDriver, so both default charges are
  // listed and neither is singled out.
  EXPECT_EQ(peakapi::elementsOf(*charges.get(), VT_I2), (std::vector<std::wstring>{L"2", L"3"}));

  // The same scans and options given to the engine's detector directly.
  com::ComPtr<IScanCollection> heldScans;
  raxoeng::PeakDetector direct;
  // heldScans keeps the interface referenced while the engine collection is taken from the
  // implementation behind it.
  direct.start(raxoapi::reachImplementation<raxoapi::ScanCollection>(m_scans.get(), heldScans)->engineCollection(),
               m_options, raxoeng::FeatureFlags(false), {}, {});
  // The detector uses the same numbers as the COM status: 0 while it runs and 1 when it has
  // completed.
  ASSERT_TRUE(apitest::pumpUntil([&] { return direct.status() != 0; }));
  ASSERT_EQ(direct.status(), 1);
  const auto expected = direct.results();
  ASSERT_EQ(expected->count(), 1u);
  // This reference points into the lists owned by `expected`, which therefore has to stay in scope
  // for the comparison.
  const std::vector<raxoeng::Peak>& engine = (*expected)[0]->peaks()->peaks();
  const std::vector<PeakValues> read = allPeaks(lists.get());
  ASSERT_EQ(read.size(), engine.size());
  // Two empty results would have equal sizes and skip the loop, so at least one peak is required.
  ASSERT_FALSE(read.empty());
  for (size_t i = 0; i < read.size(); ++i) {
    // Compared without a tolerance, because the value only passes through the COM object and is
    // not computed again.
    EXPECT_EQ(read[i].mz, engine[i].mz) << i;
    EXPECT_EQ(read[i].charge, engine[i].charge) << i;
    // The COM mass is rounded once from extended precision, the engine's own after each step:
    // they may differ in the last bit.
    EXPECT_NEAR(read[i].mh, engine[i].mh(), std::abs(engine[i].mh()) * 3e-16) << i;
    EXPECT_EQ(read[i].area, engine[i].area) << i;
  }

  // Every event delivered: progress under the job's id ending finished, the log in order.
  const LONG context = peakapi::contextOf(lists.get());
  // The job can be finished before its last events have arrived, so the thread pumps until both
  // closing events are there. One field serves both kinds: it is the finished flag in a progress
  // event and the message id in a log event.
  ASSERT_TRUE(apitest::pumpUntil([&] {
    return !progressSink->received.empty() && progressSink->received.back().messageIdOrFinished == VARIANT_TRUE &&
           !logSink->received.empty() && logSink->received.back().messageIdOrFinished == 0x4C020015;
  }));
  for (const apitest::Received& event : progressSink->received) {
    EXPECT_EQ(event.id, 2);
    EXPECT_EQ(event.context, context);
  }
  std::vector<int32_t> infos;
  for (const apitest::Received& event : logSink->received) {
    EXPECT_EQ(event.id, 1);
    EXPECT_EQ(event.context, 0);
    EXPECT_LE(event.severityOrPercent, kInfo) << "no Debug-level message";
    // Errors and warnings may occur and are passed over, so `infos` holds the Info messages alone
    // and can be compared as an exact sequence.
    if (event.severityOrPercent != kInfo) continue;
    infos.push_back(event.messageIdOrFinished);
    if (event.messageIdOrFinished == 0x4C02000D) {
      EXPECT_EQ(event.text, L"2 scan groups were made.");
    }
    if (event.messageIdOrFinished == 0x4C020010) {
      // Scan groups are numbered from 0 in the log text, unlike the lists and peaks of the COM
      // collections.
      EXPECT_EQ(event.text, std::to_wstring(read.size()) + L" peaks found in scan group 0.");
    }
  }
  // The order is that of the job's steps and not of the numbers: 0x4C020010 comes before
  // 0x4C02000F.
  EXPECT_EQ(infos, (std::vector<int32_t>{0x4C02000B, 0x4C02000D, 0x4C02000E, 0x4C020010, 0x4C02000F, 0x4C020014,
                                         0x4C020015}));
}

TEST_F(MainRoad, IndependentReadersTakeWhatWeWrite) {
  auto lists = runJob(wizardDriver().get());
  ASSERT_EQ(peakapi::countOf(lists.get()), 1);
  ComPtr<IPeakList> list;
  ASSERT_EQ(lists->get_Item(1, list.put()), S_OK);
  // One peak is marked as ignored before the export. The exported spectra must then hold one peak
  // fewer than the list, which the comparison with `kept` checks at the end.
  ASSERT_EQ(peakapi::item(peakapi::peaksOf(list.get()).get(), 1)->put_Ignore(VARIANT_TRUE), S_OK);
  size_t kept = 0;
  for (const PeakValues& peak : allPeaks(lists.get())) kept += peak.ignore ? 0 : 1;

  auto pgf = peakapi::formatOptions(raxoPeakListFormatPGF);
  // The list has two possible precursor charges, 2 and 3. With this option it is written as one
  // spectrum per charge, which is why two spectra are expected from a single list.
  ASSERT_EQ(pgf->put_SeparateMultiPrecursorCharges(VARIANT_TRUE), S_OK);
  const std::string ours = m_folder + "/ours.mgf";
  auto file = fileStream(ours);
  ASSERT_EQ(lists->ExportPeakLists(file.get(), pgf.get(), missingArgument()), S_OK);
  // The stream is closed before the file is read back, so that everything written has reached it.
  ASSERT_EQ(file->Close(), S_OK);
  com::VariantHolder merged;
  ASSERT_EQ(lists->MergeFormattedPeakData(pgf.get(), merged.get()), S_OK);
  std::vector<std::string> mergedLines;
  // The merged lines arrive as wide strings and the file holds bytes, so they are converted to
  // UTF-8 before the comparison.
  for (const std::wstring& line : peakapi::elementsOf(*merged.get(), VT_BSTR)) mergedLines.push_back(PAL::toUtf8(line));
  EXPECT_EQ(mergedLines, fileLines(ours)) << "the merged lines are the lines of the exported file";

  auto mzData = peakapi::formatOptions(raxoPeakListFormatMZData);
  const std::string oursMzData = m_folder + "/ours.mzData";
  file = fileStream(oursMzData);
  ASSERT_EQ(lists->ExportPeakLists(file.get(), mzData.get(), missingArgument()), S_OK);
  ASSERT_EQ(file->Close(), S_OK);

  // This check stands before the OpenMS part because GTEST_SKIP leaves the test at once. An absent
  // xmllint drops just the schema check and lets the rest run.
  if (export_test::fileExists(kXmllint)) {
    const auto valid = export_test::runTool({kXmllint, "--noout", "--schema", kMzDataSchema, oursMzData},
                                            m_folder + "/xmllint.log");
    EXPECT_EQ(valid.exitCode, 0) << valid.output;
  } else {
    std::cout << "xmllint (Debian package libxml2-utils) is not installed: mzData schema check skipped\n";
  }
  if (!export_test::fileExists(kFileInfo) || !export_test::fileExists(kFileConverter) ||
      !export_test::fileExists(kPython)) {
    GTEST_SKIP() << "OpenMS command-line tools (Debian package topp) or python3 are not installed";
  }
  const auto info = export_test::runTool({kFileInfo, "-in", oursMzData}, m_folder + "/fileinfo.log");
  EXPECT_EQ(info.exitCode, 0) << info.output;
  const std::string converted = m_folder + "/converted.mzML";
  const auto conv = export_test::runTool({kFileConverter, "-in", ours, "-in_type", "mgf", "-out", converted},
                                         m_folder + "/convert.log");
  ASSERT_EQ(conv.exitCode, 0) << conv.output;
  const auto spectra = export_test::runTool({kPython, "-c", kReadMzMl, converted}, m_folder + "/spectra.txt");
  ASSERT_EQ(spectra.exitCode, 0) << spectra.output;
  // Each row holds a peak count and an m/z. For a spectrum without a selected ion the script
  // prints "none", which cannot be read as a number and ends the loop, so the count of two below
  // also proves that both have a precursor.
  std::istringstream rows(spectra.output);
  std::vector<std::pair<size_t, double>> found;
  size_t peaks = 0;
  double mz = 0.0;
  while (rows >> peaks >> mz) found.emplace_back(peaks, mz);
  ASSERT_EQ(found.size(), 2u) << spectra.output;
  for (const auto& spectrum : found) {
    EXPECT_EQ(spectrum.first, kept);
    // The precursor has passed through text and a conversion by then, so it is compared with a
    // tolerance.
    EXPECT_NEAR(spectrum.second, 445.35, 1e-6);
  }
}

TEST_F(MainRoad, ArchiveRoundTripIntoAClientCollection) {
  auto lists = runJob(wizardDriver().get());
  ComPtr<IPeakList> list;
  ASSERT_EQ(lists->get_Item(1, list.put()), S_OK);
  // The flag is set so that the archive has something to carry beyond what the detector produced.
  // Without it a lost flag would go unnoticed.
  ASSERT_EQ(peakapi::item(peakapi::peaksOf(list.get()).get(), 2)->put_Ignore(VARIANT_TRUE), S_OK);
  const std::vector<PeakValues> saved = allPeaks(lists.get());

  RecordingStream* archive = nullptr;
  ASSERT_EQ(com::createObject(&archive), S_OK);
  auto heldArchive = ComPtr<IUnknown>::attach(archive->innerUnknown());
  ASSERT_EQ(lists->SaveToStream(archive->innerUnknown(), missingArgument()), S_OK);
  // The stream records writes in one buffer and serves reads from another. Copying the first into
  // the second lets the same object be read back from its start.
  archive->data = archive->written;

  auto loaded = create<IPeakListCollection2>(CLSID_PeakListCollection);
  ASSERT_EQ(loaded->LoadFromStream(archive->innerUnknown(), m_sources.get(), missingArgument()), S_OK)
      << PAL::toUtf8(apitest::takeError().description);
  // The lists came from an archive and no job ran for this collection, so its status is unknown
  // and not completed.
  EXPECT_EQ(peakapi::statusOf(loaded.get()), raxoProcessingStatusUnknown);
  ASSERT_EQ(peakapi::countOf(loaded.get()), 1);
  const std::vector<PeakValues> read = allPeaks(loaded.get());
  ASSERT_EQ(read.size(), saved.size());
  for (size_t i = 0; i < read.size(); ++i) expectSame(read[i], saved[i], i);
  ComPtr<IPeakList> loadedList;
  ASSERT_EQ(loaded->get_Item(1, loadedList.put()), S_OK);
  com::VariantHolder charges;
  ASSERT_EQ(ComPtr<IPeakList2>::queryFrom(loadedList.get())->get_PrecursorChargeList(charges.get()), S_OK);
  EXPECT_EQ(peakapi::elementsOf(*charges.get(), VT_I2), (std::vector<std::wstring>{L"2", L"3"}));
  ComPtr<IProcessingOptions> options;
  ASSERT_EQ(loaded->get_ProcessingOptions(options.put()), S_OK);
  EXPECT_TRUE(peakapi::engineOptions(options.get()) == raxoeng::ProcOpts()) << "the engine defaults, not the archive's";
  // Makes sure the job's options differ from the defaults, as the check above would otherwise
  // prove nothing.
  EXPECT_FALSE(m_options == raxoeng::ProcOpts());

  // A read that fails part-way has already dropped the lists held before.
  RecordingStream* cut = nullptr;
  ASSERT_EQ(com::createObject(&cut), S_OK);
  auto heldCut = ComPtr<IUnknown>::attach(cut->innerUnknown());
  // "<peakList" is also the start of "<peakLists", so a search from the beginning would find the
  // enclosing tag. Starting one character after that tag finds the first real list, and the data
  // ends just before it.
  cut->data = archive->written.substr(0, archive->written.find("<peakList", archive->written.find("<peakLists") + 1));
  EXPECT_TRUE(FAILED(loaded->LoadFromStream(cut->innerUnknown(), m_sources.get(), missingArgument())));
  EXPECT_EQ(peakapi::countOf(loaded.get()), 0);
  EXPECT_EQ(loaded->LoadFromStream(nullptr, m_sources.get(), missingArgument()), E_POINTER);
}

}  // namespace
