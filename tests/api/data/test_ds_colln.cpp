// The data-source collection: formats, opening files by arguments, by specification and by
// specification collection, browse-only questions, and the data-source objects it hands out.

#include "data_test_support.h"
#include "monitor_sink.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <vector>

using com::ComPtr;
using datatest::DataApiTest;
using datatest::kScripted;
using datatest::missingArgument;
using datatest::objectVariant;
using datatest::taken;
using datatest::Text;

namespace {

// A collection refuses a file it already holds with this code. OpenColln gives the same code when
// one file is named twice in its specification list.
constexpr HRESULT kAlreadyOpen = static_cast<HRESULT>(0x80040835);
// OpenColln answers with this summary code when a file in its list cannot be opened. The plug-in's
// own error is then found on the specification, as the missing-file case below shows.
constexpr HRESULT kSomeFailed = static_cast<HRESULT>(0x80040834);
constexpr HRESULT kNotFound = static_cast<HRESULT>(0x80040802);  // the scripted plug-in's own error

// The two pieces under key 0 must come back joined, so the tests look for the name "Sample". The
// sample count 3 and the experiment type 5 return as expected values in the tests below.
scripted::Source smallSource() {
  scripted::Source source;
  source.samples = 3;
  source.experimentType = 5;
  source.header.emplace(0, "Sam");
  source.header.emplace(0, "ple");
  source.header.emplace(8, "Detector|EMT");
  for (uint32_t id = 1; id <= 3; ++id) source.scans.push_back(scripted::makeScan(id, 0, 1, 0, id));
  return source;
}

// The count starts at -1, so a getter that leaves it unwritten cannot pass for an empty
// collection.
LONG countOf(IDataSourceCollection2* collection) {
  LONG count = -1;
  EXPECT_EQ(collection->get_Count(&count), S_OK);
  return count;
}

// taken frees the BSTR after copying it, so the caller has nothing to release.
std::wstring sampleName(IDataSourceHeader* header) {
  BSTR text = nullptr;
  EXPECT_EQ(header->get_SampleName(&text), S_OK);
  return taken(text);
}

class DataSourceCollectionTest : public DataApiTest {
 protected:
  // Sets the three fields an open needs: format, path and sample. A test can then change one of
  // them and open again with the same object.
  ComPtr<IDataSourceSpec> newSpec(const std::string& path) {
    auto spec = create<IDataSourceSpec>(CLSID_DataSourceSpec);
    EXPECT_EQ(spec->put_Format(kScripted), S_OK);
    EXPECT_EQ(spec->put_Path(Text(path)), S_OK);
    EXPECT_EQ(spec->put_Sample(1), S_OK);
    return spec;
  }
};

TEST_F(DataSourceCollectionTest, NewCollectionIsEmpty) {
  auto collection = newCollection();
  EXPECT_EQ(countOf(collection.get()), 0);
  ComPtr<IDataSourceObj> item;
  // Items are counted from 1. In an empty collection, index 1 is merely past the end and gives
  // E_FAIL, while index 0 can never be valid and gives E_INVALIDARG.
  EXPECT_EQ(collection->get_Item(1, item.put()), E_FAIL);
  EXPECT_EQ(collection->get_Item(0, item.put()), E_INVALIDARG);
  ComPtr<IScanCollection> scans;
  // With nothing open, asking for scans is an error with a code of its own, not an empty scan
  // collection.
  EXPECT_EQ(collection->get_Scans(scans.put()), static_cast<HRESULT>(0x80040838));
  ComPtr<IMonitor> monitor;
  EXPECT_EQ(collection->get_LogMonitor(monitor.put()), S_OK);
  // A monitor that was never put is reported as success with a null pointer, so callers must test
  // the pointer and not just the result.
  EXPECT_FALSE(monitor);
  EXPECT_EQ(collection->get_ProgressMonitor(monitor.put()), S_OK);
  EXPECT_FALSE(monitor);
}

// The monitors put on the collection hear an open: the log monitor its log events, the
// progress monitor its progress events, each only its own kind.
TEST_F(DataSourceCollectionTest, MonitorsHearAnOpen) {
  const std::string path = writeScripted("a.fixture", smallSource());
  auto log = create<IMonitor>(CLSID_Monitor);
  auto progress = create<IMonitor>(CLSID_Monitor);
  // Both monitors get the same mask, so a difference in what their sinks hear comes from the
  // property each monitor was put on.
  ASSERT_EQ(log->put_LogMask(63), S_OK);
  ASSERT_EQ(progress->put_LogMask(63), S_OK);
  apitest::Sink* logSink = apitest::adviseSink(log.get());
  apitest::Sink* progressSink = apitest::adviseSink(progress.get());
  {
    // The collection and the data source live only in this block. The events are looked for after
    // both have been released.
    auto collection = newCollection();
    ASSERT_EQ(collection->put_LogMonitor(log.get()), S_OK);
    ComPtr<IMonitor> read;
    ASSERT_EQ(collection->get_LogMonitor(read.put()), S_OK);
    EXPECT_EQ(read.get(), log.get());
    // Putting the log monitor must not fill the progress slot as well, so this still reads null.
    ASSERT_EQ(collection->get_ProgressMonitor(read.put()), S_OK);
    EXPECT_FALSE(read);
    ASSERT_EQ(collection->put_ProgressMonitor(progress.get()), S_OK);
    ComPtr<IDataSourceObj> source;
    ASSERT_EQ(open(collection.get(), path, source), S_OK);
  }
  // A messageId of 0 matches any event of that kind. Progress events need this, because the same
  // field holds their finished flag instead of a message number.
  const auto heard = [](const apitest::Sink* sink, DISPID kind, int32_t messageId) {
    for (const auto& r : sink->received)
      if (r.id == kind && (messageId == 0 || r.messageIdOrFinished == messageId)) return true;
    return false;
  };
  // Deliveries are pumped until the log sink has message 0x4C020005 and the progress sink has any
  // progress event. The checks that follow read the records as they stand then, so message
  // 0x4C020003 must have arrived by that time.
  EXPECT_TRUE(apitest::pumpUntil([&] { return heard(logSink, 1, 0x4C020005) && heard(progressSink, 2, 0); }));
  EXPECT_TRUE(heard(logSink, 1, 0x4C020003));
  EXPECT_FALSE(heard(logSink, 2, 0));
  EXPECT_FALSE(heard(progressSink, 1, 0));
  // The test drops its monitors first, then the sink references that adviseSink left to it.
  log.reset();
  progress.reset();
  logSink->Release();
  progressSink->Release();
}

TEST_F(DataSourceCollectionTest, FormatsSupportedByThePluginsPresent) {
  struct Case {
    std::vector<std::string> plugins;
    std::vector<LONG> formats;
  };
  // Without plug-ins the answer is an empty array, not an error. With two, the formats are
  // expected as 0 and then 10, although the mzXML file is linked first.
  const Case cases[] = {{{}, {}}, {{"libraxo_ds_mzxml.so", "libraxo_ds_text.so"}, {0, 10}}};
  for (const Case& c : cases) {
    // The manager is replaced before the collection is made, so each case asks a new collection
    // about its own set of plug-ins.
    useLinkedPlugins(c.plugins);
    auto collection = newCollection();
    VARIANT formats;
    ASSERT_EQ(collection->get_FormatsSupported(&formats), S_OK);
    ASSERT_EQ(formats.vt, VT_ARRAY | VT_VARIANT);
    ASSERT_EQ(SafeArrayGetDim(formats.parray), 1u);
    // These start values make the loop below run zero times if the bounds are never written. A
    // valid empty array has lower bound 0 and upper bound -1, which also gives no pass.
    LONG lower = -1, upper = -2;
    SafeArrayGetLBound(formats.parray, 1, &lower);
    SafeArrayGetUBound(formats.parray, 1, &upper);
    EXPECT_EQ(lower, 0);
    std::vector<LONG> got;
    for (LONG i = lower; i <= upper; ++i) {
      VARIANT element;
      VariantInit(&element);
      ASSERT_EQ(SafeArrayGetElement(formats.parray, &i, &element), S_OK);
      EXPECT_EQ(element.vt, VT_I4);
      got.push_back(element.lVal);
      VariantClear(&element);
    }
    EXPECT_EQ(got, c.formats);
    // Clearing the variant destroys the array it owns, together with its elements.
    VariantClear(&formats);
    // The next case uses the same folder. Links left in it would add their formats to that case,
    // and create_symlink throws when the name already exists.
    std::filesystem::remove_all(m_folder + "/plugins");
  }
}

TEST_F(DataSourceCollectionTest, FormatLabels) {
  // Numbers without a format of their own, here 14 and -1, still succeed and get the label
  // "Unknown".
  const std::pair<LONG, std::wstring> cases[] = {
      {0, L"Text"}, {10, L"mzXML"}, {12, L"Zirido baf"}, {13, L"Agilent MassHunter"}, {14, L"Unknown"}, {-1, L"Unknown"}};
  auto collection = newCollection();
  for (const auto& c : cases) {
    BSTR label = nullptr;
    ASSERT_EQ(collection->GetFormatLabel(static_cast<raxoDataSourceFormat_e>(c.first), &label), S_OK);
    EXPECT_EQ(taken(label), c.second) << c.first;
  }
}

TEST_F(DataSourceCollectionTest, OpenParameterArgument) {
  const std::string path = writeScripted("a.fixture", smallSource());
  auto params = create<IDataSourceParams>(CLSID_DataSourceParams);
  ASSERT_EQ(params->put_PrecursorMZRatio(500.25), S_OK);
  auto foreign = create<IScanType>(CLSID_ScanType);
  VARIANT empty;
  VariantInit(&empty);
  struct Case {
    VARIANT argument;
    HRESULT expected;
  };
  // Only VT_ERROR with DISP_E_PARAMNOTFOUND counts as an argument left out; an empty variant is
  // refused, and so is a null object. An object of another class fails with E_NOINTERFACE. The
  // object variants hold no reference, so params and foreign must outlive this table.
  const Case cases[] = {
      {missingArgument(), S_OK},
      {objectVariant(params.get()), S_OK},
      {empty, E_INVALIDARG},
      {objectVariant(nullptr), E_INVALIDARG},
      {objectVariant(foreign.get()), E_NOINTERFACE},
  };
  auto collection = newCollection();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.argument.vt);
    ComPtr<IDataSourceObj> source;
    ASSERT_EQ(collection->Open(kScripted, Text(path), 1, c.argument, source.put()), c.expected);
    // A refused argument must leave neither a list entry nor an object behind.
    EXPECT_EQ(countOf(collection.get()), SUCCEEDED(c.expected) ? 1 : 0);
    EXPECT_EQ(static_cast<bool>(source), SUCCEEDED(c.expected));
    // Without this close, the next successful case would be refused because the same file is still
    // open.
    ASSERT_EQ(collection->CloseAll(), S_OK);
  }
  // The parameters' precursor m/z reaches the plug-in.
  ComPtr<IDataSourceObj> source;
  ASSERT_EQ(collection->Open(kScripted, Text(path), 1, objectVariant(params.get()), source.put()), S_OK);
  // The scripted plug-in leaves the parameters it received in a file beside the fixture. Four
  // whole numbers come before the precursor m/z. As mz starts at 0, a missing or short file fails
  // the check, and 500.25 is exact in binary, so plain equality works.
  std::ifstream received(path + ".params");
  double mz = 0;
  int skip = 0;
  received >> skip >> skip >> skip >> skip >> mz;
  EXPECT_EQ(mz, 500.25);
  ASSERT_EQ(collection->CloseAll(), S_OK);
  // Samples are counted from 1, so an open of sample 0 is refused even though the file itself is
  // fine.
  EXPECT_EQ(collection->Open(kScripted, Text(path), 0, missingArgument(), source.put()),
            static_cast<HRESULT>(0x80040804));
}

TEST_F(DataSourceCollectionTest, SecondOpenIsRefusedAndTheFirstStays) {
  const std::string path = writeScripted("a.fixture", smallSource());
  auto collection = newCollection();
  ComPtr<IDataSourceObj> first, second;
  ASSERT_EQ(open(collection.get(), path, first), S_OK);
  EXPECT_EQ(open(collection.get(), path, second), kAlreadyOpen);
  EXPECT_FALSE(second);
  // Errors of Open name the first collection interface, while those of Open2 and OpenColln name
  // IDataSourceCollection2.
  EXPECT_EQ(apitest::takeError().guid, IID_IDataSourceCollection);
  ASSERT_EQ(countOf(collection.get()), 1);
  ComPtr<IDataSourceObj> listed;
  ASSERT_EQ(collection->get_Item(1, listed.put()), S_OK);
  // The list hands out the very object that Open returned, not a second wrapper, so pointers can
  // be compared.
  EXPECT_EQ(listed.get(), first.get());
}

TEST_F(DataSourceCollectionTest, DataSourceObjectAnswersAfterCloseAll) {
  const std::string path = writeScripted("a.fixture", smallSource());
  auto collection = newCollection();
  ComPtr<IDataSourceObj> source;
  ASSERT_EQ(open(collection.get(), path, source), S_OK);
  ComPtr<IUnknown> unknown;
  // The enumerator is taken while the file is still listed, so that its contents can be checked
  // after CloseAll.
  ASSERT_EQ(collection->get__NewEnum(unknown.put()), S_OK);
  ASSERT_EQ(collection->CloseAll(), S_OK);
  EXPECT_EQ(countOf(collection.get()), 0);

  // The flags in SourceAnswers start at 1, while VARIANT_TRUE is -1. A getter that succeeds
  // without writing its answer would therefore be noticed here.
  EXPECT_EQ(datatest::answersOf(source.get()), (datatest::SourceAnswers{kScripted, 1, 5, VARIANT_TRUE, VARIANT_TRUE}));
  BSTR text = nullptr;
  ASSERT_EQ(source->get_Path(&text), S_OK);
  EXPECT_EQ(taken(text), PAL::fromUtf8(path));
  ComPtr<IDataSourceHeader> first, second;
  ASSERT_EQ(source->get_Header(first.put()), S_OK);
  ASSERT_EQ(source->get_Header(second.put()), S_OK);
  // Every get_Header call here yields a new object, yet both read the same header texts.
  EXPECT_NE(first.get(), second.get());
  EXPECT_EQ(sampleName(first.get()), L"Sample");
  EXPECT_EQ(sampleName(second.get()), L"Sample");

  // The enumerator made before CloseAll still hands out the closed entry.
  const auto entries = apitest::enumerated<IDataSourceObj>(unknown.get());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].get(), source.get());
}

TEST_F(DataSourceCollectionTest, BrowseQuestionsLeaveTheListAlone) {
  const std::string path = writeScripted("a.fixture", smallSource());
  auto collection = newCollection();
  // The second pass browses the very file that is open, which must not be refused as a second
  // open. The count stays 0 in the first pass and 1 in the second.
  for (bool withOpen : {false, true}) {
    SCOPED_TRACE(withOpen ? "while open" : "nothing open");
    ComPtr<IDataSourceObj> source;
    if (withOpen) {
      ASSERT_EQ(open(collection.get(), path, source), S_OK);
    }
    const LONG before = countOf(collection.get());
    LONG samples = 0;
    ASSERT_EQ(collection->GetSampleCount(kScripted, Text(path), &samples), S_OK);
    EXPECT_EQ(samples, 3);
    ComPtr<IDataSourceHeader> header;
    ASSERT_EQ(collection->GetSampleInfo(kScripted, Text(path), 2, header.put()), S_OK);
    EXPECT_EQ(sampleName(header.get()), L"Sample");
    EXPECT_EQ(collection->GetSampleInfo(kScripted, Text(path), 0, header.put()), static_cast<HRESULT>(0x80040804));
    // The plug-in's own error reaches the caller unchanged when the file is missing.
    EXPECT_EQ(collection->GetSampleCount(kScripted, Text(path + ".missing"), &samples), kNotFound);
    EXPECT_EQ(countOf(collection.get()), before);
  }
}

TEST_F(DataSourceCollectionTest, OpenCollectionOfSpecifications) {
  const std::string good = writeScripted("a.fixture", smallSource());
  const std::string missing = m_folder + "/missing.fixture";
  struct Case {
    std::vector<std::string> paths;
    HRESULT result;
    HRESULT specError;  // of every specification
    LONG count;
  };
  // OpenColln first closes what is open: an empty list leaves 0 entries, and naming the already
  // open file succeeds with 1. A file listed twice fails as a whole, with the error on both
  // specifications and no entry left.
  const Case cases[] = {
      {{}, S_OK, S_OK, 0},
      {{good}, S_OK, S_OK, 1},
      {{good, good}, kAlreadyOpen, kAlreadyOpen, 0},
      {{missing}, kSomeFailed, kNotFound, 0},
  };
  auto collection = newCollection();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.paths.size() << " specifications, first " << (c.paths.empty() ? "" : c.paths[0]));
    ComPtr<IDataSourceObj> source;
    ASSERT_EQ(open(collection.get(), good, source), S_OK);  // closed by OpenColln
    auto specs = create<IDataSourceSpecCollection>(CLSID_DataSourceSpecCollection);
    // Keeps the specifications at hand after the call, since their errors are read one by one
    // below.
    std::vector<ComPtr<IDataSourceSpec>> added;
    for (const std::string& path : c.paths) {
      added.push_back(newSpec(path));
      ASSERT_EQ(specs->Add(added.back().get()), S_OK);
    }
    EXPECT_EQ(collection->OpenColln(specs.get()), c.result);
    if (FAILED(c.result)) {
      EXPECT_EQ(apitest::takeError().guid, IID_IDataSourceCollection2);
    }
    EXPECT_EQ(countOf(collection.get()), c.count);
    for (const auto& spec : added) EXPECT_EQ(spec->GetOpenError(), c.specError);
    ASSERT_EQ(collection->CloseAll(), S_OK);
  }
  EXPECT_EQ(collection->OpenColln(nullptr), E_NOINTERFACE);
}

TEST_F(DataSourceCollectionTest, OpenBySpecificationRecordsItsError) {
  auto collection = newCollection();
  auto spec = newSpec(m_folder + "/missing.fixture");
  ComPtr<IDataSourceObj> source;
  // For a single specification the plug-in's error is returned directly, where OpenColln would
  // answer kSomeFailed. It is also stored on the specification.
  EXPECT_EQ(collection->Open2(spec.get(), source.put()), kNotFound);
  EXPECT_EQ(apitest::takeError().guid, IID_IDataSourceCollection2);
  EXPECT_EQ(spec->GetOpenError(), kNotFound);
  EXPECT_EQ(countOf(collection.get()), 0);

  // Only the path changes; format and sample stay as newSpec set them. The successful open must
  // also wipe the error stored by the failed one.
  ASSERT_EQ(spec->put_Path(Text(writeScripted("a.fixture", smallSource()))), S_OK);
  ASSERT_EQ(collection->Open2(spec.get(), source.put()), S_OK);
  EXPECT_EQ(spec->GetOpenError(), S_OK);
  EXPECT_EQ(countOf(collection.get()), 1);

  EXPECT_EQ(collection->Open2(nullptr, source.put()), E_NOINTERFACE);
  auto notSpec = create<IScanType>(CLSID_ScanType);
  // The cast passes a living object of the wrong class. The collection has to ask it for the
  // interface instead of relying on the pointer's declared type.
  EXPECT_EQ(collection->Open2(reinterpret_cast<IDataSourceSpec*>(notSpec.get()), source.put()), E_NOINTERFACE);
}

// A null path is the empty one: the current folder, which the mzXML plug-in cannot read.
// A name is the bytes the file system holds: each of these opens the file of that very name,
// never a decoy whose name is the name trimmed or folded, and the data source reports it.
TEST_F(DataSourceCollectionTest, EveryNameOpensItsOwnFile) {
  const std::string folder = writeScripted("decoy.fixture", smallSource());
  // Despite its name, folder holds the path of the decoy file. Cutting it at the last slash gives
  // the directory.
  const std::string dd = folder.substr(0, folder.rfind('/'));
  // "real" must come before "real/sub", because mkdir does not create missing parents.
  for (const char* name : {"a.fixture", " b.fixture", "sub", "real", "real/sub"}) {
    if (std::string(name) == "sub" || std::string(name).rfind("real", 0) == 0) {
      ::mkdir((dd + "/" + name).c_str(), 0755);
    } else {
      writeScripted(name, smallSource());  // the decoys
    }
  }
  // The target is relative to the folder of the link, so sub/link leads to real/sub. The file
  // system then takes sub/link/.. as real, which makes sub/link/../run.fixture the file
  // real/run.fixture.
  ASSERT_EQ(::symlink("../real/sub", (dd + "/sub/link").c_str()), 0);
  writeScripted("run.fixture", smallSource());  // a decoy for the ".." folded as text
  writeScripted("real/run.fixture", smallSource());
  struct Case {
    std::string given;
    std::string opened;
  };
  std::vector<Case> cases;
  // The list mixes trailing blanks and line ends, control bytes, a backslash and a lone 0xE9 that
  // is not valid UTF-8. The last name has 246 + 8 = 254 bytes, just below the usual limit of 255.
  for (const std::string& name : std::vector<std::string>{"a.fixture ", "a.fixture\t", "a.fixture\r", "a.fixture\n", "a.fixture\r\n",
                                 "  b.fixture", "a\x01\x1f\x1b.fixture", "a\xEF\xBF\xBE.fixture", "back\\slash.fixture",
                                 "caf\xE9.fixture", "-a.fixture", std::string(246, 'n') + ".fixture"}) {
    cases.push_back({writeScripted(name, smallSource()), dd + "/" + name});
  }
  // The path through the link is expected back in resolved form, so links in the test folder's own
  // path must be resolved too. realpath allocates the buffer, hence the free below.
  char* real = ::realpath((dd + "/real").c_str(), nullptr);
  ASSERT_NE(real, nullptr);
  cases.push_back({dd + "/sub/link/../run.fixture", std::string(real) + "/run.fixture"});
  std::free(real);
  auto collection = newCollection();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    ComPtr<IDataSourceObj> source;
    ASSERT_EQ(open(collection.get(), c.given, source), S_OK);
    BSTR text = nullptr;
    ASSERT_EQ(source->get_Path(&text), S_OK);
    // The path is turned back into bytes before comparing, so names that are not valid UTF-8 are
    // checked exactly as well.
    EXPECT_EQ(PAL::fileNameToBytes(taken(text)), c.opened);
    ASSERT_EQ(collection->CloseAll(), S_OK);
  }
}

TEST_F(DataSourceCollectionTest, NullPathIsTheEmptyPath) {
  useLinkedPlugins({"libraxo_ds_mzxml.so"});
  const std::string folder = m_folder + "/cwd";
  std::filesystem::create_directories(folder);
  const std::string previous = std::filesystem::current_path().string();
  // The current folder belongs to the whole process. The checks from here to the second chdir are
  // EXPECTs, because a failing ASSERT would leave the test before the old folder is restored.
  ASSERT_EQ(chdir(folder.c_str()), 0);
  auto collection = newCollection();
  Text empty("");
  LONG samples = 0;
  // The result for the empty path is kept as the yardstick: a null path must fail with the same
  // code, whichever it is.
  const HRESULT countEmpty = collection->GetSampleCount(datatest::kMzXml, empty, &samples);
  EXPECT_TRUE(FAILED(countEmpty));
  EXPECT_EQ(collection->GetSampleCount(datatest::kMzXml, nullptr, &samples), countEmpty);
  ComPtr<IDataSourceHeader> header;
  const HRESULT infoEmpty = collection->GetSampleInfo(datatest::kMzXml, empty, 1, header.put());
  EXPECT_TRUE(FAILED(infoEmpty));
  EXPECT_EQ(collection->GetSampleInfo(datatest::kMzXml, nullptr, 1, header.put()), infoEmpty);
  ComPtr<IDataSourceObj> source;
  const HRESULT openEmpty = collection->Open(datatest::kMzXml, empty, 1, missingArgument(), source.put());
  EXPECT_TRUE(FAILED(openEmpty));
  EXPECT_EQ(collection->Open(datatest::kMzXml, nullptr, 1, missingArgument(), source.put()), openEmpty);
  EXPECT_EQ(countOf(collection.get()), 0);
  ASSERT_EQ(chdir(previous.c_str()), 0);
}

}  // namespace
