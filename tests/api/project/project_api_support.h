#pragma once
// Helpers of the project tests: a fixture with the two-scan mzXML run open in a data-source
// collection, a project manager and the stream objects registered; member streams written and
// read through the stream contract; the controller setting of the host.

#include "data_test_support.h"
#include "mzxml_test_support.h"
#include "variant_values.h"
#include "zip_test_support.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace projapi {

using com::ComPtr;
using datatest::missingArgument;
using datatest::taken;
using datatest::Text;

constexpr LONG kRead = raxoProjectStmFlagRead;
constexpr LONG kWrite = raxoProjectStmFlagWrite;
const char* const kControllerVariable = "HALVORN_RAXO_CONTROLLER";

// Error HRESULTs of the engine.
constexpr HRESULT hr(uint32_t value) { return static_cast<HRESULT>(value); }
const HRESULT kNotOpen = hr(0x80040839u);
const HRESULT kReadOnly = hr(0x80040844u);
const HRESULT kBadFlags = hr(0x8004043Cu);
const HRESULT kStreamInUse = hr(0x80040435u);
const HRESULT kNoSuchStream = hr(0x80040436u);
const HRESULT kCannotAcquire = hr(0x80040841u);
const HRESULT kNotController = hr(0x80040842u);
const HRESULT kControlledByOther = hr(0x80040843u);

inline VARIANT segmentVariant(LONG segment) { return comtest::i4(segment); }

class ProjectApiTest : public datatest::DataApiTest {
 protected:
  void SetUp() override {
    DataApiTest::SetUp();
    unsetenv(kControllerVariable);
    ASSERT_EQ(apitest::callEntry("libstreamkit.so", "DllRegisterServer"), S_OK);
    useLinkedPlugins({"libraxo_ds_mzxml.so"});
    m_run = m_folder + "/run-2scans.mzXML";
    std::filesystem::copy_file(HALVORN_TEST_DATA_DIR "/mzxml/run-2scans.mzXML", m_run);
    m_sources = newCollection();
    ASSERT_EQ(open(m_sources.get(), m_run, m_source, datatest::kMzXml), S_OK);
    m_manager = create<IRAXOProjectManager>(CLSID_RAXOProjectManager);
    ASSERT_TRUE(m_manager);
    m_path = m_folder + "/work.raxo";
  }
  void TearDown() override {
    unsetenv(kControllerVariable);
    m_manager.reset();
    m_source.reset();
    m_sources.reset();
    DataApiTest::TearDown();
  }

  HRESULT createProject(const std::string& path, LONG flags, ComPtr<IRAXOProject>& project) {
    Text text(path);
    return m_manager->Create(text, flags, m_sources.get(), missingArgument(), project.put());
  }
  HRESULT openProject(const std::string& path, LONG flags, ComPtr<IRAXOProject>& project) {
    Text text(path);
    return m_manager->Open(text, flags, missingArgument(), project.put());
  }
  // A new project at m_path, created and open.
  ComPtr<IRAXOProject> newProject() {
    ComPtr<IRAXOProject> project;
    EXPECT_EQ(createProject(m_path, 0, project), S_OK);
    return project;
  }
  ComPtr<IRAXOProject> reopen(LONG flags = 0) {
    ComPtr<IRAXOProject> project;
    EXPECT_EQ(openProject(m_path, flags, project), S_OK);
    return project;
  }

  std::string m_run;
  std::string m_path;
  ComPtr<IDataSourceCollection2> m_sources;
  ComPtr<IDataSourceObj> m_source;
  ComPtr<IRAXOProjectManager> m_manager;
};

inline ComPtr<IByteStreamSignal> signalOf(IUnknown* stream) { return ComPtr<IByteStreamSignal>::queryFrom(stream); }
inline ComPtr<ISequentialStream> sequentialOf(IUnknown* stream) { return ComPtr<ISequentialStream>::queryFrom(stream); }

// Writes `bytes` as one committed operation and closes the stream.
inline void writeAll(IRAXOProjectIOStream* stream, const std::string& bytes) {
  ASSERT_EQ(signalOf(stream)->BeginStreamOp(kWrite), S_OK);
  ULONG written = 0;
  ASSERT_EQ(sequentialOf(stream)->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written), S_OK);
  ASSERT_EQ(written, bytes.size());
  ASSERT_EQ(signalOf(stream)->EndStreamOp(VARIANT_TRUE), S_OK);
  ASSERT_EQ(stream->Close(), S_OK);
}

// Everything a stream gives in one read operation; the stream is closed afterwards.
inline std::string readAll(IRAXOProjectIOStream* stream) {
  std::string bytes;
  EXPECT_EQ(signalOf(stream)->BeginStreamOp(kRead), S_OK);
  char buffer[512];
  for (;;) {
    ULONG count = 0;
    EXPECT_EQ(sequentialOf(stream)->Read(buffer, sizeof buffer, &count), S_OK);
    if (count == 0) break;
    bytes.append(buffer, count);
  }
  EXPECT_EQ(signalOf(stream)->EndStreamOp(VARIANT_TRUE), S_OK);
  EXPECT_EQ(stream->Close(), S_OK);
  return bytes;
}

// Writes a member of the project (type, segment) as one committed operation.
inline void writeMember(IRAXOProject* project, raxoProjectStm_e type, const VARIANT& segment, const std::string& bytes) {
  ComPtr<IRAXOProjectIOStream> stream;
  ASSERT_EQ(project->OpenStream(kWrite, type, segment, stream.put()), S_OK);
  writeAll(stream.get(), bytes);
}

// The bytes of a member; the HRESULT of a failed open in `result`.
inline std::string readMember(IRAXOProject* project, raxoProjectStm_e type, const VARIANT& segment,
                              HRESULT* result = nullptr) {
  ComPtr<IRAXOProjectIOStream> stream;
  const HRESULT opened = project->OpenStream(kRead, type, segment, stream.put());
  if (result != nullptr) *result = opened;
  if (FAILED(opened)) return std::string();
  return readAll(stream.get());
}

// The HRESULT of opening a member for reading (the member is read and closed when it opens).
inline HRESULT readOpenResult(IRAXOProject* project, raxoProjectStm_e type, const VARIANT& segment) {
  HRESULT opened = S_OK;
  readMember(project, type, segment, &opened);
  return opened;
}

// The member names of a ZIP file as python3's zipfile lists them, one a line; empty (and a
// note) without python3.
inline std::string zipMembers(const std::string& zip, const std::string& folder) {
  const std::string out = folder + "/members.txt";
  const int status = ziptest::runPython(
      "import sys, zipfile\n"
      "with zipfile.ZipFile(sys.argv[1]) as z, open(sys.argv[2], 'w') as o:\n"
      "    o.write('\\n'.join(z.namelist()))\n",
      {zip, out});
  EXPECT_EQ(status, 0);
  return ziptest::readFile(out);
}

// Extracts one member of a ZIP file with python3's zipfile into `target`; true on success.
inline bool extractMember(const std::string& zip, const std::string& member, const std::string& target) {
  return ziptest::runPython(
             "import sys, zipfile\n"
             "with zipfile.ZipFile(sys.argv[1]) as z, open(sys.argv[3], 'wb') as o:\n"
             "    o.write(z.read(sys.argv[2]))\n",
             {zip, member, target}) == 0;
}

}  // namespace projapi

namespace projapi {

const std::string kXmllint = "/usr/bin/xmllint";

inline bool haveXmllint() { return mzxmltest::isExecutable(kXmllint); }

// xmllint's exit status for `args` (its output goes to `output`).
inline int runXmllint(const std::vector<std::string>& args, const std::string& output = "/dev/null") {
  std::vector<std::string> command = {kXmllint};
  command.insert(command.end(), args.begin(), args.end());
  return mzxmltest::runProgram(command, output);
}

}  // namespace projapi
