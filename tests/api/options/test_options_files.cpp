// Processing options in files and client streams: the saved document, loading both forms,
// loads that fail part-way, saves that fail part-way, and failing client streams.

#include "file_size_limit.h"
#include "pal/code_cvt.h"
#include "pal/utf8_lenient.h"
#include "options_api_support.h"
#include "recording_stream.h"
#include "platform/com/message_queue.h"
#include "run_program.h"
#include "platform/file/file_save.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <new>

#include <chrono>
#include <filesystem>
#include <future>
#include <fstream>
#include <iterator>

namespace {

using com::ComPtr;

// The tests compare these codes exactly. This one answers both an empty options file and a client
// stream whose read fails.
constexpr HRESULT kReadFailed = static_cast<HRESULT>(0x80040430u);
constexpr HRESULT kWriteFailed = static_cast<HRESULT>(0x8004042Du);
// A text line naming an unknown option gives this code, while a document that fails its schema
// gives kInvalidDocument.
constexpr HRESULT kBadLine = static_cast<HRESULT>(0x8004082Cu);
constexpr HRESULT kInvalidDocument = static_cast<HRESULT>(0x80040832u);

// A file that cannot be opened gives an empty string, so a check for the leading "<?xml" also
// fails when the file is not there.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The temporary stream is closed at the end of the statement, so the bytes are in the file before
// the next call opens it. Truncating in place keeps the inode, so links to the file go on leading
// to it.
void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Each wide character is cut to one char, which is right only for ASCII text such as the option
// lines it is used on.
std::string narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// VT_ERROR with DISP_E_PARAMNOTFOUND is how Automation marks an optional argument as left out. It
// differs from an argument holding a null object, which
// StreamsRunWithoutMonitorAndRefuseOtherObjectsAsMonitor passes as well.
VARIANT missingArgument() {
  VARIANT missing;
  missing.vt = VT_ERROR;
  missing.scode = DISP_E_PARAMNOTFOUND;
  return missing;
}

// A client's sink of the monitor's events: keeps the message id of every OnLogMessage with its
// severity.
class LogSink final : public com::ObjectBase, public IDispatch {
 public:
  LogSink() : ObjectBase(nullptr) {}
  COM_OBJECT_UNKNOWN()
  void* findInterface(REFIID iid) override {
    // The events interface is answered with the plain IDispatch pointer, since its events arrive
    // through Invoke and need no slots of their own.
    if (iid == IID_IDispatch || iid == IID__IMonitorEvents) return static_cast<IDispatch*>(this);
    return nullptr;
  }
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    // With four arguments stored in reverse, the first (severity) is rgvarg[3] and the second
    // (message id) is rgvarg[2]. The id arrives as a signed lVal, so one with the top bit set,
    // such as 0xCC040001, is negative until the cast makes it unsigned again.
    if (id == 1 && params != nullptr && params->cArgs == 4)  // OnLogMessage, arguments last first
      messages.emplace_back(params->rgvarg[3].lVal, static_cast<uint32_t>(params->rgvarg[2].lVal));
    // Other events are accepted and dropped, so they neither fail the caller nor show up in the
    // list.
    return S_OK;
  }
  std::vector<std::pair<int32_t, uint32_t>> messages;  // severity, message id
};

// Each test gets fresh default options, a recording client stream and an otherwise empty folder
// for its files.
class OptionsFilesTest : public apitest::ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    ASSERT_EQ(apitest::callEntry("libstreamkit.so", "DllRegisterServer"), S_OK);
    m_options = create<IProcessingOptions2>(CLSID_ProcessingOptions);
    ASSERT_TRUE(m_options);
    // createObject hands over a raw pointer with one reference, which TearDown gives back with
    // Release.
    ASSERT_EQ(com::createObject(&m_stream), S_OK);
    // The files get a folder of their own so that folderEntries can be compared with an exact
    // list.
    m_files = m_folder + "/files";
    std::filesystem::create_directories(m_files);
  }
  void TearDown() override {
    m_stream->Release();
    m_options.reset();
    ApiTest::TearDown();
  }

  std::string path(const char* name) const { return m_files + "/" + name; }
  HRESULT save(IProcessingOptions* options, const std::string& file) {
    // The wide text has to carry names that are not UTF-8 and lead back to the same bytes;
    // AFileOfAnyNameIsSavedAndLoaded depends on it. The holder keeps the BSTR alive until the call
    // returns.
    com::BstrHolder text(PAL::fileNameToWide(file));
    return options->SaveToFile(text.get());
  }
  HRESULT load(IProcessingOptions* options, const std::string& file) {
    com::BstrHolder text(PAL::fileNameToWide(file));
    return options->LoadFromFile(text.get());
  }
  // Options with a changed value in every block.
  ComPtr<IProcessingOptions2> changedOptions() {
    // Each call builds a new object with the same values, so two calls give equal listings.
    // LoadReadsBothFormsAndChangesNothingWhenItFails relies on that when it takes its input from
    // one object and its expected result from another.
    auto options = create<IProcessingOptions2>(CLSID_ProcessingOptions);
    optapi::Views v = optapi::viewsOf(options.get());
    EXPECT_EQ(v.ms->put_UncentroidingHalfWidth(0.35), S_OK);
    EXPECT_EQ(v.msms->SetPrecursorDefaultChargeRange(1, 4), S_OK);
    EXPECT_EQ(v.msms->put_RedeterminePrecursorMZ(VARIANT_TRUE), S_OK);
    com::VariantHolder sources;
    optapi::putIntegers(*sources, {1});
    EXPECT_EQ(v.msms->put_PrecursorChargeSources(*sources), S_OK);
    EXPECT_EQ(v.td->put_MinScansInGroup(3), S_OK);
    EXPECT_EQ(v.ps->SetPeakWidthRange(0.02, 0.25, 2.5), S_OK);
    EXPECT_EQ(v.ps->put_BaselineCorrection(VARIANT_TRUE), S_OK);
    return options;
  }
  std::vector<std::string> folderEntries() const {
    std::vector<std::string> names;
    // The iterator also returns hidden names, so a temporary file left by a save would show up
    // whatever it is called. Its order is unspecified, hence the sort.
    for (const auto& entry : std::filesystem::directory_iterator(m_files)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  ComPtr<IProcessingOptions2> m_options;
  apitest::RecordingStream* m_stream = nullptr;
  std::string m_files;  // the options files, apart from the test's registry
};

TEST_F(OptionsFilesTest, SavedFileLoadsBackEveryOptionAndIsTheDocumentAlone) {
  auto changed = changedOptions();
  const std::string file = path("options.xml");
  // A save that wrote over the old bytes without cutting the file would leave a tail of x's, and
  // the comparison with the stream's bytes would fail.
  writeFile(file, std::string(100000, 'x'));  // a longer old file
  ASSERT_EQ(save(changed.get(), file), S_OK);
  // The same options saved to a client stream give the reference bytes: both ways of saving must
  // produce the identical document.
  ASSERT_EQ(changed->SaveToStream(m_stream->innerUnknown(), missingArgument()), S_OK);
  const std::string bytes = readFile(file);
  EXPECT_EQ(bytes, m_stream->written);
  EXPECT_EQ(bytes.rfind("<?xml", 0), 0u);
  EXPECT_EQ(bytes.find('\r'), std::string::npos);
  EXPECT_EQ(folderEntries(), std::vector<std::string>{"options.xml"});

  // This view is taken before the load and read after it, so the load has to change the existing
  // options in place; swapping in new ones would leave the view with old values.
  ComPtr<IMSProcessingOptions> earlierView;
  ASSERT_EQ(m_options->get_MS(earlierView.put()), S_OK);
  // changedOptions leaves MaxIterations alone, so the listings agree only if the load replaces
  // this 9 with the value from the file.
  ASSERT_EQ(optapi::viewsOf(m_options.get()).ps->put_MaxIterations(9), S_OK);
  ASSERT_EQ(load(m_options.get(), file), S_OK);
  EXPECT_EQ(optapi::listing(m_options.get()), optapi::listing(changed.get()));
  double halfWidth = 0;
  EXPECT_EQ(earlierView->get_UncentroidingHalfWidth(&halfWidth), S_OK);
  // Exact equality is intended: the double must come back from its text form without losing a bit.
  EXPECT_EQ(halfWidth, 0.35);
}

TEST_F(OptionsFilesTest, SavedFileSatisfiesIndependentCheckers) {
  const std::string file = path("checked.xml");
  ASSERT_EQ(save(changedOptions().get(), file), S_OK);
  // The skip comes after the save, so a failing save is still reported on a machine without the
  // tool.
  if (runProgram({"/usr/bin/python3", "--version"}) != 0) GTEST_SKIP() << "python3 is not installed";
  // The script sees the file as sys.argv[1]. A failed assert or a parse error ends Python with a
  // nonzero code, which fails the expectation.
  EXPECT_EQ(runProgram({"/usr/bin/python3", "-c",
                        "import sys, xml.dom.minidom as dom\n"
                        "data = open(sys.argv[1], 'rb').read()\n"
                        "assert not data.startswith(b'\\xef\\xbb\\xbf') and b'\\r' not in data\n"
                        "assert dom.parseString(data).documentElement.tagName == 'processingOptions'\n",
                        file}),
            0);
  if (runProgram({"xmllint", "--version"}) != 0) GTEST_SKIP() << "xmllint is not installed";
  // With --noout the exit code is the whole answer, and --nonet keeps the check from fetching
  // anything over the network.
  EXPECT_EQ(runProgram({"xmllint", "--noout", "--nonet", "--schema",
                        std::string(HALVORN_BIN_DIR) + "/schemas/raxo_proc_opts_1.xsd", file}),
            0);
}

TEST_F(OptionsFilesTest, LoadReadsBothFormsAndChangesNothingWhenItFails) {
  // The text form is this header line followed by lines of the kind "name = value", just as the
  // listing gives them, so a listing can be loaded back.
  std::string fullText = "@RPO;1\n";
  for (const std::wstring& line : optapi::listing(changedOptions().get())) fullText += narrow(line) + "\n";
  const std::vector<std::wstring> defaults = optapi::listing(m_options.get());
  std::vector<std::wstring> onlyCount = defaults;
  onlyCount[4] = L"MS.MinPeakCount = 5";
  struct Case {
    const char* what;
    std::string content;
    HRESULT expected;
    std::vector<std::wstring> after;
  };
  // The cases run in this order on one object, and each starts from what the one before left. The
  // second sets the count to 5; the third has a good line with 6 before its unknown option, and
  // the count must still be 5 afterwards, not 6.
  const Case cases[] = {
      {"empty file", "", kReadFailed, defaults},
      {"one text line", "@RPO;1\nMS.MinPeakCount = 5\n", S_OK, onlyCount},
      {"bad line after a good one", "@RPO;1\nMS.MinPeakCount = 6\nMS.Unknown = 1\n", kBadLine, onlyCount},
      {"schema-invalid document", "<processingOptions/>", kInvalidDocument, onlyCount},
      {"the whole listing", fullText, S_OK, optapi::listing(changedOptions().get())},
  };
  ComPtr<IMSProcessingOptions> earlierView;
  ASSERT_EQ(m_options->get_MS(earlierView.put()), S_OK);
  for (const Case& c : cases) {
    const std::string file = path("load.txt");
    writeFile(file, c.content);
    EXPECT_EQ(load(m_options.get(), file), c.expected) << c.what;
    if (c.expected == kReadFailed) {
      // The text is taken right after the failed load, before further calls can replace the
      // thread's error information.
      EXPECT_EQ(optapi::errorText(),
                L"The processing options could not be read: the stream is empty or could not be read.");
    }
    EXPECT_EQ(optapi::listing(m_options.get()), c.after) << c.what;
    LONG count = 0;
    EXPECT_EQ(earlierView->get_MinPeakCount(&count), S_OK);
    // The view from before the first load must show the same count as the listing, after failed
    // loads as well as good ones.
    EXPECT_EQ(L"MS.MinPeakCount = " + std::to_wstring(count), c.after[4]) << c.what;
  }
}

// Loading from a named pipe fails at once, through the file stream's open, instead of waiting
// for a writer. Should the load wait, the test gives the pipe a writer after a time limit,
// which lets the load go on, and fails.
TEST_F(OptionsFilesTest, LoadFromAPipeFailsWithoutWaitingForAWriter) {
  const std::string pipe = path("pipe.txt");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::vector<std::wstring> before = optapi::listing(m_options.get());
  // The load runs on a thread of its own so that this one can time it. The future's destructor
  // would also wait for the thread, so a stuck load has to be released before the test can end.
  auto loading = std::async(std::launch::async, [&] {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);  // the load creates its file stream here
    const HRESULT hr = load(m_options.get(), pipe);
    CoUninitialize();
    return hr;
  });
  const bool waited = loading.wait_for(std::chrono::seconds(10)) != std::future_status::ready;
  // Opening for writing returns once the pipe has a reader, which is the waiting load.
  if (waited) ::close(::open(pipe.c_str(), O_WRONLY));  // a writer that leaves at once: end of data
  EXPECT_FALSE(waited);
  EXPECT_EQ(loading.get(), E_INVALIDARG);
  // The options are read only after get() has returned, when the loading thread no longer uses
  // them.
  EXPECT_EQ(optapi::listing(m_options.get()), before);
}

TEST_F(OptionsFilesTest, FailedSaveLeavesTheOldFileAndNoTemporary) {
  const std::string file = path("kept.xml");
  ASSERT_EQ(save(m_options.get(), file), S_OK);
  const std::string old = readFile(file);
  // The options saved here differ from those in the file, so even a partly written document would
  // show in the comparison with the old bytes.
  auto changed = changedOptions();
  HRESULT hr = S_OK;
  {
    // The inner block ends the limit before the results are checked.
    FileSizeLimit limit(64);
    hr = save(changed.get(), file);
  }
  EXPECT_EQ(hr, kWriteFailed);
  EXPECT_EQ(readFile(file), old);
  EXPECT_EQ(folderEntries(), std::vector<std::string>{"kept.xml"});
}

// A file named in Latin-1 in a folder so named (names Linux allows, no UTF-8) is saved over
// and loaded back by its bytes, through the object model's text of its path.
TEST_F(OptionsFilesTest, AFileOfAnyNameIsSavedAndLoaded) {
  // A hex escape takes in every hex digit after it; the "t" here and the "." in the file name end
  // theirs, so each \xE9 stays a single byte.
  const std::string folder = path("dossier-\xE9t\xE9");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  const std::string file = folder + "/caf\xE9.xml";
  writeFile(file, "old");
  auto changed = changedOptions();
  ASSERT_EQ(save(changed.get(), file), S_OK);
  EXPECT_EQ(readFile(file).rfind("<?xml", 0), 0u);
  ASSERT_EQ(load(m_options.get(), file), S_OK);
  EXPECT_EQ(optapi::listing(m_options.get()), optapi::listing(changed.get()));
  std::vector<std::string> names;
  // folderEntries looks only at m_files, so this subfolder is listed here to show that the name
  // kept its bytes and no temporary was left.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"caf\xE9.xml"});
}

TEST_F(OptionsFilesTest, SaveThroughALinkReplacesTheFileItPointsAt) {
  const std::string file = path("real.xml");
  const std::string link = path("link.xml");
  writeFile(file, "old");
  // The relative target is resolved from the link's own folder, so it leads to real.xml beside it.
  std::filesystem::create_symlink("real.xml", link);
  ASSERT_EQ(save(m_options.get(), link), S_OK);
  // A rename onto the link's own name would have put a regular file in its place.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(readFile(file).rfind("<?xml", 0), 0u);
  EXPECT_EQ(folderEntries(), (std::vector<std::string>{"link.xml", "real.xml"}));
}

// A save replaces the name, never the old file: a second name of it (a backup made with a hard
// link) keeps the old bytes, and the new file gets the old one's permission bits, even a
// read-only file's. A folder or a named pipe at the name is refused at once, nothing made.
TEST_F(OptionsFilesTest, ASaveReplacesTheNameKeepsTheModeAndRefusesWhatIsNoFile) {
  const std::string file = path("shared.xml");
  const std::string backup = path("shared.xml.backup");
  writeFile(file, "old");
  // Both names now share one inode, so a save that wrote into the old file would change the backup
  // too.
  ASSERT_EQ(::link(file.c_str(), backup.c_str()), 0);
  // Replacing a name needs write permission on the folder, not on the file, so a read-only file
  // does not stop the save.
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  ASSERT_EQ(save(m_options.get(), file), S_OK);
  EXPECT_EQ(readFile(file).rfind("<?xml", 0), 0u);
  EXPECT_EQ(readFile(backup), "old");
  struct stat saved {};
  ASSERT_EQ(::stat(file.c_str(), &saved), 0);
  // The mask removes the file type and keeps the permission, set-id and sticky bits: 0100444
  // becomes 0444.
  EXPECT_EQ(saved.st_mode & 07777, 0444u);

  const std::string folder = path("a-folder.xml");
  const std::string pipe = path("a-pipe.xml");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_TRUE(FAILED(save(m_options.get(), folder)));
  // Opening a pipe for writing normally blocks until a reader comes, and none does here, so a save
  // that tried it would hang the test.
  EXPECT_TRUE(FAILED(save(m_options.get(), pipe)));
  EXPECT_EQ(folderEntries(), (std::vector<std::string>{"a-folder.xml", "a-pipe.xml", "shared.xml", "shared.xml.backup"}));
}

// Options saved beside a project that another program opens for changes again and again (each
// open sweeps the folder of what saves cut short left), in another process: no save fails,
// since the save holds its temporary file locked from its making until after its rename.
TEST_F(OptionsFilesTest, SavesBesideAFolderSweptAgainAndAgainNeverFail) {
  constexpr int kSaves = 300;
  // The cap lets the child end by itself should this process stop before it sets the flag.
  constexpr long kMostSweeps = 20000000;
  // The mapping must be shared: with a private one, or an ordinary variable, the child would keep
  // its own copy after the fork and never see the 1 stored at the end.
  auto* done = static_cast<std::atomic<int>*>(
      ::mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(done, MAP_FAILED);
  // The flag is constructed before the fork, so both processes start with a valid 0.
  new (done) std::atomic<int>(0);
  const pid_t sweeper = ::fork();
  ASSERT_GE(sweeper, 0);
  // The child leaves through _exit, which skips exit handlers and the flushing of inherited output
  // buffers, so it neither runs the fixture's cleanup nor prints the parent's output twice.
  if (sweeper == 0) {
    const plat::file::Folder folder(m_files);
    for (long sweep = 0; sweep < kMostSweeps && done->load() == 0; ++sweep) plat::file::FileSave::removeLeftovers(folder);
    ::_exit(0);
  }
  auto changed = changedOptions();
  int failed = 0;
  for (int round = 0; round < kSaves; ++round) {
    // Two different sets of options alternate, so every save after the first replaces a file with
    // other content.
    if (FAILED(save(round % 2 == 0 ? changed.get() : m_options.get(), path("beside.xml")))) ++failed;
  }
  // The flag has to be set before waitpid, or the wait would last until the child reaches its cap.
  done->store(1);
  int status = 0;
  ASSERT_EQ(::waitpid(sweeper, &status, 0), sweeper);
  ::munmap(done, sizeof(std::atomic<int>));
  EXPECT_EQ(failed, 0) << "saves lost to sweeps";
  // The child has ended by now, so a temporary seen here would be one that neither a save nor a
  // sweep removed.
  EXPECT_EQ(folderEntries(), std::vector<std::string>{"beside.xml"});
}

// Another account's link at the name (a shared folder) is never followed: the save is refused,
// and the file it leads to keeps its content.
TEST_F(OptionsFilesTest, AnotherAccountsLinkAtTheNameIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser, to give a link to another account";
  const std::string notes = path("notes.txt");
  const std::string link = path("options.xml");
  writeFile(notes, "the owner's notes");
  std::filesystem::create_symlink("notes.txt", link);
  // lchown changes the owner of the link itself; chown would follow it and give away notes.txt
  // instead.
  ASSERT_EQ(::lchown(link.c_str(), 65534, 65534), 0);
  EXPECT_TRUE(FAILED(save(m_options.get(), link)));
  EXPECT_EQ(readFile(notes), "the owner's notes");
  EXPECT_EQ(folderEntries(), (std::vector<std::string>{"notes.txt", "options.xml"}));
}

// The user's own link to options in a shared folder of another account (a lab's folder, 2775,
// its administrator's) is followed as the direct path would be: the file there is replaced and
// the link stays.
TEST_F(OptionsFilesTest, AnOwnLinkIntoAnotherAccountsFolderSaves) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser, to give a folder to another account";
  const std::string lab = path("lab");
  ASSERT_EQ(::mkdir(lab.c_str(), 0700), 0);
  ASSERT_EQ(::chown(lab.c_str(), 65534, 0), 0);
  // mkdir's mode is cut by the umask while chmod's is not, so the folder gets exactly 02775.
  ASSERT_EQ(::chmod(lab.c_str(), 02775), 0);
  writeFile(lab + "/options.xml", "old");
  const std::string link = path("options.xml");
  std::filesystem::create_symlink("lab/options.xml", link);
  ASSERT_EQ(save(m_options.get(), link), S_OK);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(readFile(lab + "/options.xml").rfind("<?xml", 0), 0u);
  std::filesystem::remove_all(lab);
}

TEST_F(OptionsFilesTest, FailingClientStreamsGiveTheirTextAndHresult) {
  m_stream->failure = E_FAIL;
  m_stream->failureText = L"the disk refused";
  // failWrite stays set during the load below, so only the read failure added there decides that
  // result.
  m_stream->failWrite = true;
  EXPECT_EQ(m_options->SaveToStream(m_stream->innerUnknown(), missingArgument()), kWriteFailed);
  // The message joins the failed action, the client's own text and the client's HRESULT, E_FAIL
  // being 0x80004005. The call itself returns the options' own code, not the client's.
  EXPECT_EQ(optapi::errorText(), L"Writing to the stream failed: the disk refused (0x80004005)");
  m_stream->failRead = true;
  EXPECT_EQ(m_options->LoadFromStream(m_stream->innerUnknown(), missingArgument()), kReadFailed);
  EXPECT_EQ(optapi::errorText(), L"Reading from the stream failed: the disk refused (0x80004005)");
  // A save begins with 2 and a load with 1, and each failed transfer must still be closed, with
  // "abandon" where a good one has "commit".
  EXPECT_EQ(m_stream->calls, (std::vector<std::string>{"begin 2", "end abandon", "begin 1", "end abandon"}));
}

TEST_F(OptionsFilesTest, StreamsRunWithoutMonitorAndRefuseOtherObjectsAsMonitor) {
  ASSERT_EQ(m_options->SaveToStream(m_stream->innerUnknown(), missingArgument()), S_OK);
  // What the save wrote becomes the input of the load, so the document is known to be valid.
  m_stream->data = m_stream->written;
  VARIANT nullMonitor;
  nullMonitor.vt = VT_UNKNOWN;
  // A null object counts as no monitor, the same as a missing argument.
  nullMonitor.punkVal = nullptr;
  EXPECT_EQ(m_options->LoadFromStream(m_stream->innerUnknown(), nullMonitor), S_OK);
  EXPECT_EQ(m_stream->calls, (std::vector<std::string>{"begin 2", "end commit", "begin 1", "end commit"}));
  VARIANT notAMonitor;
  notAMonitor.vt = VT_UNKNOWN;
  // The pointer is borrowed: the VARIANT is never cleared, so no reference is released. The
  // options are a live COM object but no monitor, which must be refused and not ignored.
  notAMonitor.punkVal = m_options.get();
  EXPECT_EQ(m_options->SaveToStream(m_stream->innerUnknown(), notAMonitor), E_NOINTERFACE);
  EXPECT_EQ(m_options->SaveToStream(nullptr, missingArgument()), E_POINTER);
}

TEST_F(OptionsFilesTest, MonitorHearsWhyADocumentIsRefused) {
  ComPtr<IUnknown> monitor;
  ASSERT_EQ(CoCreateInstance(CLSID_Monitor, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, monitor.putVoid()), S_OK);
  auto container = ComPtr<IConnectionPointContainer>::queryFrom(monitor.get());
  ASSERT_TRUE(container);
  ComPtr<IConnectionPoint> point;
  ASSERT_EQ(container->FindConnectionPoint(IID__IMonitorEvents, point.put()), S_OK);
  LogSink* sink = nullptr;
  ASSERT_EQ(com::createObject(&sink), S_OK);
  DWORD cookie = 0;
  // The connection is made before both loads, so the first one shows that a connected sink hears
  // nothing unless its monitor is passed to the call.
  ASSERT_EQ(point->Advise(sink->innerUnknown(), &cookie), S_OK);

  const std::string invalid = "<processingOptions/>";
  m_stream->data = invalid;
  EXPECT_EQ(m_options->LoadFromStream(m_stream->innerUnknown(), missingArgument()), kInvalidDocument);
  // Events are delivered through the message queue, so it is emptied first; otherwise the list
  // could be empty only because nothing had been delivered yet.
  com::MessageQueue::pumpPending();
  EXPECT_TRUE(sink->messages.empty());

  m_stream->data = invalid;
  // The first load has already read from the stream, so the position goes back to the start for
  // the second.
  m_stream->position = 0;
  VARIANT viMon;
  viMon.vt = VT_UNKNOWN;
  viMon.punkVal = monitor.get();
  EXPECT_EQ(m_options->LoadFromStream(m_stream->innerUnknown(), viMon), kInvalidDocument);
  const std::pair<int32_t, uint32_t> wanted{1, 0xCC040001u};
  // The wanted message is searched for among all those received, so others before or after it do
  // not matter.
  EXPECT_TRUE(apitest::pumpUntil(
      [&] { return std::find(sink->messages.begin(), sink->messages.end(), wanted) != sink->messages.end(); }));
  // The connection is ended before the test gives up its own reference from createObject; the sink
  // must not be used after that.
  point->Unadvise(cookie);
  sink->Release();
}

}  // namespace
