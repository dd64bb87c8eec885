// Projects: created from open data sources, saved and opened again; member streams with
// their names, flags and guards; control by a controller product; and the files that are
// no project or are held by another writer.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>

#include "eng/project.h"
#include "zip_storage/archive_file.h"
#include "pal/message.h"
#include "pal/recording_event_handler.h"
#include "pal/utf8_lenient.h"
#include "older_project_reader.h"
#include "project_test_support.h"

extern char** environ;

using raxoeng::Project;
using namespace projecttest;

namespace {

const uint32_t kNotOpen = 0x80040839;
const uint32_t kAlreadyOpen = 0x8004083A;
const uint32_t kReadOnly = 0x80040844;
const uint32_t kControlledByOther = 0x80040843;
const uint32_t kBadFlags = 0x8004043C;
const uint32_t kNoDataSources = 0x80040838;
const uint32_t kNoProject = 0x8004083D;
const uint32_t kOpenFailed = 0x8004083C;
const uint32_t kCreateFailed = 0x8004083B;
const uint32_t kSaveFailed = 0x8004083E;
const uint32_t kNoStream = 0x80040436;
const uint32_t kStreamInUse = 0x80040435;
const uint32_t kNewDrevoBeta = 0x80040848;
const uint32_t kBadType = 0x8004041C;
const uint32_t kNotSegmented = 0x80040840;
const uint32_t kCannotAcquire = 0x80040841;
const uint32_t kNotHeld = 0x80040842;
const uint32_t kWrongDirection = 0x80040434;
const uint32_t kStreamFailed = 0x8004043D;

const int32_t kRead = raxoeng::kProjectStmFlagRead;
const int32_t kWrite = raxoeng::kProjectStmFlagWrite;

class ProjectTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    mkdir(m_folder.file("data").c_str(), 0700);
    writeDataFile(dataFile());
  }

  std::string dataFile() const { return m_folder.file("data/run.txt"); }
  std::string projectFile() const { return m_folder.file("study.rxp"); }
  PAL::FilePath projectPath() const { return posixPath(projectFile()); }

  // Creates the project file from the data file and leaves `project` open.
  void create(Project& project) { project.create(projectPath(), 0, openData(dataFile()), {}, {}); }

  void createClosed()
  {
    Project project;
    create(project);
  }

  void open(Project& project, int32_t flags = 0) { project.open(projectPath(), flags, PAL::FilePath(), {}, {}); }

  TempFolder m_folder;
};

TEST_F(ProjectTest, CreateSaveAndOpenAgainKeepSpecsStreamMapAndController)
{
  raxoeng::DataSourceParams params;
  params.setPrecursorMz(445.12);
  params.setPrecursorCharge(2);
  params.setCentroided(true);
  {
    Project project;
    project.create(projectPath(), 0, openData(dataFile(), params), {}, {});
    EXPECT_TRUE(project.isOpen());
    EXPECT_TRUE(project.streamMap().empty());
    writeStream(*project.openStream(raxoeng::kProjectStmProcOpts, 0, kWrite), "options");
    writeStream(*project.openStream(raxoeng::kProjectStmSearchStatus, 5, kWrite), "summary five");
    writeStream(*project.openStream(raxoeng::kProjectStmDrevo, 0, kWrite), "drevo");
    project.setClientControllerId(raxoeng::kControllerSentrel);
    project.acquireControl();
    project.save({}, {});
    project.close();
    EXPECT_FALSE(project.isOpen());
  }

  Project project;
  open(project);
  EXPECT_EQ(project.path(), projectPath());
  EXPECT_EQ(project.controllerId(), raxoeng::kControllerSentrel);
  std::map<int32_t, std::map<uint32_t, std::wstring>> map;
  for (const auto& type : project.streamMap()) map[type.first] = *type.second;
  const std::map<int32_t, std::map<uint32_t, std::wstring>> expected = {
      {0, {{0, L"raxo_proc_opts"}}}, {2, {{5, L"raxo_search_status+5"}}}, {4, {{0, L"drevo_data"}}}};
  EXPECT_EQ(map, expected);
  EXPECT_EQ(readStream(*project.openStream(raxoeng::kProjectStmSearchStatus, 5, kRead)), "summary five");
  EXPECT_EQ(readStream(*project.openStream(raxoeng::kProjectStmProcOpts, 0, kRead)), "options");

  const PAL::SmartPtr<raxoeng::DataSourceSpecCollection> specs = project.dataSourceSpecs();
  ASSERT_EQ(specs->count(), 1u);
  const raxoeng::DataSourceSpec& spec = *specs->item(0);
  EXPECT_EQ(spec.format(), kTextFormat);
  EXPECT_EQ(spec.sample(), 1);
  EXPECT_EQ(fullPathText(spec), PAL::fromUtf8(dataFile()));
  EXPECT_EQ(activePathText(spec), PAL::fromUtf8(dataFile()));
  EXPECT_EQ(spec.params().precursorMZ(), 445.12);
  EXPECT_EQ(spec.params().precursorCharge(), 2);
  EXPECT_TRUE(spec.params().isCentroided());
  ASSERT_TRUE(spec.params().isScanTypeSet());
  EXPECT_EQ(spec.params().scanType(), raxoeng::ScanType(0, 1, 0));
}

// The bytes of a path's text (the engine's paths hold a byte that is no UTF-8 as a lone
// surrogate).
std::string bytesOf(const std::wstring& text) { return PAL::fileNameToBytes(text); }

// The name the system resolves `path` to (links followed), so that names can be compared.
std::string canonical(const std::string& path)
{
  char* resolved = ::realpath(path.c_str(), nullptr);
  const std::string name = resolved != nullptr ? resolved : path;
  std::free(resolved);
  return name;
}

// A data file whose name, or whose folder's name, is no UTF-8 (Latin-1 here): the project
// keeps its bytes, so that opened again, also after it was moved along with its data, it
// opens that very file; the document keeps the path as a person reads it too.
TEST_F(ProjectTest, ADataFileWhoseNameIsNoUtf8IsFoundAgain)
{
  struct Case {
    const char* folder;  // under the test's folder; made when not there
    const char* name;
  };
  const Case cases[] = {{"data", "caf\xE9.txt"}, {"dossier-\xE9t\xE9", "run.txt"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mkdir(m_folder.file(c.folder).c_str(), 0700);
    const std::string data = m_folder.file(std::string(c.folder) + "/" + c.name);
    writeDataFile(data);
    {
      Project project;
      project.create(projectPath(), raxoeng::kProjectFlagOverwrite, openData(data), {}, {});
    }
    const std::string document = projectDocument(projectFile());
    const std::string display = PAL::wideToUtf8Lenient(PAL::fileNameForDisplay(PAL::fileNameToWide(data)));
    EXPECT_NE(document.find("<fullWin alt=\"\">" + display + "</fullWin>"), std::string::npos) << document;
    EXPECT_NE(document.find("<?fileNameBytes"), std::string::npos) << document;

    Project project;
    open(project);
    const PAL::SmartPtr<raxoeng::DataSourceSpecCollection> specs = project.dataSourceSpecs();
    ASSERT_EQ(specs->count(), 1u);
    const raxoeng::DataSourceSpec& spec = *specs->item(0);
    EXPECT_EQ(bytesOf(fullPathText(spec)), data);
    EXPECT_EQ(bytesOf(activePathText(spec)), data);
    PAL::SmartPtr<raxoeng::DataSourceCollection> sources(new raxoeng::DataSourceCollection());
    raxoeng::DataSourceSpec again = spec;
    EXPECT_NO_THROW(sources->open(again, raxoeng::EventSocketPtr(), raxoeng::EventSocketPtr()));
    project.close();

    // Moved along with its data, the project finds the file through its relative path.
    const std::string moved = m_folder.file("moved");
    mkdir(moved.c_str(), 0700);
    ASSERT_EQ(std::rename(m_folder.file(c.folder).c_str(), (moved + "/" + c.folder).c_str()), 0);
    ASSERT_EQ(std::rename(projectFile().c_str(), (moved + "/study.rxp").c_str()), 0);
    project.open(posixPath(moved + "/study.rxp"), raxoeng::kProjectFlagReadOnly, PAL::FilePath(), {}, {});
    EXPECT_EQ(bytesOf(activePathText(*project.dataSourceSpecs()->item(0))), moved + "/" + c.folder + "/" + c.name);
    project.close();
    ASSERT_EQ(std::rename((moved + "/study.rxp").c_str(), projectFile().c_str()), 0);
    ASSERT_EQ(std::rename((moved + "/" + c.folder).c_str(), m_folder.file(c.folder).c_str()), 0);
  }
}

// True when a path keeps a blank at either end of a name (the file path type of an earlier
// build trimmed every text it parsed); names with such blanks are tried only then.
bool pathsKeepEdgeBlanks() { return posixPath(" x ").text() == L" x "; }

// Data file names that are UTF-8 but whose text in the document does not read back as the name
// (XML reads CR and CR LF as LF and cannot hold most controls or U+FFFE; a reader may trim the
// ends; "\\" is a byte of a name here, not a separator), and names that do: the project keeps
// every name's bytes, so that opened again, also after it was moved along with its data, it
// finds that very file, never the file whose name the text shows (which exists here too).
TEST_F(ProjectTest, ADataFileNameReadsBackAsItsBytesAlsoWhenItIsUtf8)
{
  struct Case {
    std::string folder;  // under the test's folder; empty: beside the project
    std::string name;
    const char* decoy;   // a file the text of the name would name, beside it; or null
    bool edgeBlank;      // a blank at either end of the name
    bool bytesWritten;   // a text of the path may not read back: its bytes are written too
  };
  const Case cases[] = {
      {"data", "run\r.txt", "run\n.txt", false, true},
      {"data", "run\r\n.txt", "run\n.txt", false, true},
      {"data", "run\n.txt", nullptr, false, false},
      {"data", "run\t.txt", nullptr, false, false},
      {"data", "a\x01.txt", "a\xEF\xBF\xBD.txt", false, true},
      {"data", "a\x1F.txt", nullptr, false, true},
      {"data", "a\x1B[2J.txt", nullptr, false, true},
      {"data", "a\xEF\xBF\xBE.txt", "a\xEF\xBF\xBD.txt", false, true},
      {"data", "back\\slash.txt", nullptr, false, true},
      {"tax\\one", "run.txt", nullptr, false, true},
      {"data", " run.txt", "run.txt", true, false},  // inside both texts: they read back
      {"", " run.txt", "run.txt", true, true},
      {"", "run.txt ", "run.txt", true, true},
      {"data", "run.txt ", "run.txt", true, true},
      {"data", "run.txt\t", "run.txt", true, true},
  };
  const bool edgeBlanksKept = pathsKeepEdgeBlanks();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.name));
    if (c.edgeBlank && !edgeBlanksKept) continue;  // the file path type trims: not this layer's to keep
    // The folder's name, or the file's own name beside the project: what moves with it.
    const std::string item = c.folder.empty() ? c.name : c.folder;
    const std::string prefix = c.folder.empty() ? std::string() : c.folder + "/";
    if (!c.folder.empty()) mkdir(m_folder.file(c.folder).c_str(), 0700);
    const std::string data = m_folder.file(prefix + c.name);
    writeDataFile(data);
    if (c.decoy != nullptr) writeFile(m_folder.file(prefix + c.decoy), "1 1\n");
    {
      Project project;
      project.create(projectPath(), raxoeng::kProjectFlagOverwrite, openData(data), {}, {});
    }
    EXPECT_EQ(projectDocument(projectFile()).find("<?fileNameBytes") != std::string::npos, c.bytesWritten);

    Project project;
    open(project);
    const PAL::SmartPtr<raxoeng::DataSourceSpecCollection> specs = project.dataSourceSpecs();
    ASSERT_EQ(specs->count(), 1u);
    EXPECT_EQ(bytesOf(fullPathText(*specs->item(0))), data);
    EXPECT_EQ(bytesOf(activePathText(*specs->item(0))), data);
    project.close();

    const std::string moved = m_folder.file("moved");
    mkdir(moved.c_str(), 0700);
    ASSERT_EQ(std::rename(m_folder.file(item).c_str(), (moved + "/" + item).c_str()), 0);
    ASSERT_EQ(std::rename(projectFile().c_str(), (moved + "/study.rxp").c_str()), 0);
    project.open(posixPath(moved + "/study.rxp"), raxoeng::kProjectFlagReadOnly, PAL::FilePath(), {}, {});
    EXPECT_EQ(bytesOf(activePathText(*project.dataSourceSpecs()->item(0))), moved + "/" + prefix + c.name);
    project.close();
    ASSERT_EQ(std::rename((moved + "/study.rxp").c_str(), projectFile().c_str()), 0);
    ASSERT_EQ(std::rename((moved + "/" + item).c_str(), m_folder.file(item).c_str()), 0);
    std::remove(data.c_str());
    if (c.decoy != nullptr) std::remove(m_folder.file(prefix + c.decoy).c_str());
  }
}

// Colleagues share projects across builds. The build before read the bytes of the instruction
// and then trimmed them and split them at "\": for those names the project is written in a form
// that build refuses, never one it reads as another file (the decoy beside it); every other
// name it reads right is written as before, and this build reads every one back.
TEST_F(ProjectTest, AnOlderBuildRefusesAProjectItWouldReadAsAnotherFile)
{
  struct Case {
    std::string folder;  // under the test's folder; empty: beside the project
    std::string name;
    std::string decoy;   // what the older build's trimming or splitting names
    bool misread;        // the older build would open the decoy
  };
  const Case cases[] = {
      {"", "trail.txt ", "trail.txt", true},
      {"", "tab.txt\t", "tab.txt", true},
      {"", "caf\xE9 trail.txt ", "caf\xE9 trail.txt", true},
      {"", "back\\slash.txt", "back/slash.txt", true},
      {"", "two\\back\\x.txt", "two/back/x.txt", true},
      {"data", "trail.txt ", "trail.txt", true},
      {"data", "back\\slash.txt", "back/slash.txt", true},
      {"data", "caf\xE9.txt", "caf\xEF\xBF\xBD.txt", false},
      {"data", "run\r.txt", "run\n.txt", false},
      {"data", " lead.txt", "lead.txt", false},
      {"data", "nbsp\xC2\xA0.txt", "nbsp.txt", false},
  };
  if (!pathsKeepEdgeBlanks()) GTEST_SKIP() << "the file path type trims names";
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.folder + "/" + c.name));
    const std::string prefix = c.folder.empty() ? std::string() : c.folder + "/";
    const std::string data = m_folder.file(prefix + c.name);
    const std::string decoy = m_folder.file(prefix + c.decoy);
    for (const std::string& folder : {m_folder.file(prefix + "back"), m_folder.file(prefix + "two"),
                                      m_folder.file(prefix + "two/back")})
      mkdir(folder.c_str(), 0700);
    writeDataFile(data);
    writeFile(decoy, "1 1\n");
    {
      Project project;
      project.create(projectPath(), raxoeng::kProjectFlagOverwrite, openData(data), {}, {});
    }
    const std::string document = projectDocument(projectFile());
    const OlderReading older = readAsOlderBuild(document, m_folder.path());
    if (c.misread) {
      EXPECT_EQ(older.refusal, "Malformed fileNameBytes instruction");
      // The same document in the first form: that build opens the decoy, as it did.
      std::string firstForm = document;
      const std::string second = PAL::toUtf8(raxoeng::kFileNameBytesSecondForm) + " ";
      ASSERT_NE(firstForm.find(second), std::string::npos);
      firstForm.erase(firstForm.find(second), second.size());
      const OlderReading misread = readAsOlderBuild(firstForm, m_folder.path());
      ASSERT_EQ(misread.opened.size(), 1u) << misread.refusal;
      EXPECT_EQ(misread.opened[0], decoy);
    } else {
      EXPECT_EQ(older.refusal, "");
      ASSERT_EQ(older.opened.size(), 1u);
      EXPECT_EQ(older.opened[0], data);
    }

    Project project;
    open(project);
    EXPECT_EQ(bytesOf(activePathText(*project.dataSourceSpecs()->item(0))), data);
    project.close();
    std::remove(data.c_str());
    std::remove(decoy.c_str());
  }
}

// Lab layouts put folders of one name at one depth in two trees (a study, a year and a month).
// The project records the relative path that names its own data file, not the file of that
// name beside the project, and finds that file again once the whole tree was moved.
TEST_F(ProjectTest, AProjectInALabLayoutNamesItsOwnDataFileAlsoAfterAMove)
{
  struct Case {
    std::string project;  // under the tree
    std::string data;
    std::string relative;
    std::string decoy;  // beside the project: what comparing folders at one depth only names
  };
  const Case cases[] = {
      {"a/study/study.rxp", "b/study/run.txt", "../../b/study/run.txt", "run.txt"},
      {"projects/2026/03/study.rxp", "instrument/2025/03/run.txt", "../../../instrument/2025/03/run.txt", "run.txt"},
      {"home/alice/data/p.rxp", "mnt/usb/data/sub/run.txt", "../../../mnt/usb/data/sub/run.txt", "sub/run.txt"},
  };
  const auto makeFolders = [](const std::string& file) {
    for (std::size_t slash = file.find('/', 1); slash != std::string::npos; slash = file.find('/', slash + 1))
      mkdir(file.substr(0, slash).c_str(), 0700);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.project + " of " + c.data);
    mkdir(m_folder.file("T").c_str(), 0700);
    const std::string tree = canonical(m_folder.file("T"));
    const std::string project = tree + "/" + c.project;
    const std::string data = tree + "/" + c.data;
    const std::string home = project.substr(0, project.rfind('/'));
    const std::string decoy = home + "/" + c.decoy;
    makeFolders(project);
    makeFolders(data);
    makeFolders(decoy);
    writeDataFile(data);
    writeFile(decoy, "1 1\n");
    {
      Project made;
      made.create(posixPath(project), 0, openData(data), {}, {});
      const PAL::SmartPtr<raxoeng::DataSourceSpecCollection> specs = made.dataSourceSpecs();
      EXPECT_EQ(bytesOf(activePathText(*specs->item(0))), data);
      EXPECT_EQ(bytesOf(specs->item(0)->multiPath().relativePath().text()), c.relative);
    }
    Project reopened;
    reopened.open(posixPath(project), raxoeng::kProjectFlagReadOnly, PAL::FilePath(), {}, {});
    EXPECT_EQ(bytesOf(activePathText(*reopened.dataSourceSpecs()->item(0))), data);
    reopened.close();

    // Moved with its data: the relative path finds the data where they now are.
    const std::string moved = canonical(m_folder.path()) + "/M";
    ASSERT_EQ(std::rename(tree.c_str(), moved.c_str()), 0);
    reopened.open(posixPath(moved + "/" + c.project), raxoeng::kProjectFlagReadOnly, PAL::FilePath(), {}, {});
    EXPECT_EQ(bytesOf(activePathText(*reopened.dataSourceSpecs()->item(0))), moved + "/" + c.data);
    reopened.close();
    TempFolder::removeTree(moved);
  }
}

// A project named with ".." after a link lies where the system puts it (beside the link's
// target), and its relative path is made from that folder: here "x/link" leads to "real/sub",
// so "x/link/../proj/study.rxp" is "real/proj/study.rxp", and its data "x/proj/run.txt" is
// never taken for "real/proj/run.txt", once made, reopened under the same name or the plain one.
TEST_F(ProjectTest, AProjectNamedWithDotDotAfterALinkNamesItsOwnDataFile)
{
  const std::string base = canonical(m_folder.path());
  for (const char* folder : {"x", "x/proj", "real", "real/sub", "real/proj"}) mkdir((base + "/" + folder).c_str(), 0700);
  ASSERT_EQ(symlink("../real/sub", (base + "/x/link").c_str()), 0);
  const std::string data = base + "/x/proj/run.txt";
  writeDataFile(data);
  writeFile(base + "/real/proj/run.txt", "1 1\n");
  const PAL::FilePath named = posixPath(base + "/x/link/../proj/study.rxp");
  {
    Project project;
    project.create(named, 0, openData(data), {}, {});
    EXPECT_EQ(bytesOf(project.path().text()), base + "/real/proj/study.rxp");
    EXPECT_EQ(bytesOf(activePathText(*project.dataSourceSpecs()->item(0))), data);
  }
  for (const PAL::FilePath& name : {named, posixPath(base + "/real/proj/study.rxp")}) {
    SCOPED_TRACE(bytesOf(name.text()));
    Project project;
    project.open(name, raxoeng::kProjectFlagReadOnly, PAL::FilePath(), {}, {});
    EXPECT_EQ(bytesOf(activePathText(*project.dataSourceSpecs()->item(0))), data);
  }
  std::remove((base + "/x/link").c_str());
}

// A project reached through a linked folder finds its data where the file system leads: ".."
// after the link steps up from the link's target. Here "u/link" leads to "real/proj", and both
// "u/data/run.txt" and "real/data/run.txt" exist; the project, created through either name
// of its folder, opens the data file it was made from when opened through either.
TEST_F(ProjectTest, AProjectReachedThroughALinkedFolderOpensItsOwnDataFile)
{
  for (const char* folder : {"u", "u/data", "real", "real/proj", "real/data"}) mkdir(m_folder.file(folder).c_str(), 0700);
  ASSERT_EQ(symlink("../real/proj", m_folder.file("u/link").c_str()), 0);
  writeDataFile(m_folder.file("u/data/run.txt"));
  writeDataFile(m_folder.file("real/data/run.txt"));
  const auto inode = [](const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : ino_t(0);
  };
  struct Case {
    const char* createdAs;
    const char* data;
    const char* openedAs;
  };
  const Case cases[] = {
      {"real/proj/study.rxp", "real/data/run.txt", "u/link/study.rxp"},
      {"u/link/study.rxp", "real/data/run.txt", "u/link/study.rxp"},
      {"u/link/study.rxp", "u/data/run.txt", "u/link/study.rxp"},
      {"u/link/study.rxp", "u/data/run.txt", "real/proj/study.rxp"},
      {"real/proj/study.rxp", "u/data/run.txt", "u/link/study.rxp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.createdAs) + " of " + c.data + ", opened as " + c.openedAs);
    const std::string data = m_folder.file(c.data);
    {
      Project project;
      project.create(posixPath(m_folder.file(c.createdAs)), raxoeng::kProjectFlagOverwrite, openData(data), {}, {});
    }
    Project project;
    project.open(posixPath(m_folder.file(c.openedAs)), raxoeng::kProjectFlagReadOnly, PAL::FilePath(), {}, {});
    const std::string active = bytesOf(activePathText(*project.dataSourceSpecs()->item(0)));
    EXPECT_EQ(inode(active), inode(data)) << active;
    project.close();
  }
  std::remove(m_folder.file("real/proj/study.rxp").c_str());
  std::remove(m_folder.file("u/link").c_str());
}

// Paths that are UTF-8 are written exactly as before a path could carry its bytes: the same
// "path" element and no instruction (so every build reads them alike).
TEST_F(ProjectTest, ADataFileWhoseNameIsUtf8IsWrittenAsBefore)
{
  const char* const names[] = {"run.txt", "caf\xC3\xA9.txt", "a &<>\"'.txt", "\xF0\x9D\x84\x9E.txt",
                               "\xEF\xBF\xBD.txt"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const std::string data = m_folder.file(std::string("data/") + name);
    writeDataFile(data);
    {
      Project project;
      project.create(projectPath(), raxoeng::kProjectFlagOverwrite, openData(data), {}, {});
    }
    std::string escaped;
    for (const char c : std::string(name)) {
      escaped += c == '&' ? std::string("&amp;") : c == '<' ? std::string("&lt;") : c == '>' ? std::string("&gt;")
                                                                                          : std::string(1, c);
    }
    const std::string element = "\t\t\t<path>\n\t\t\t\t<relativeWin>data/" + escaped +
                                "</relativeWin>\n\t\t\t\t<fullWin alt=\"\">" + m_folder.file("data/") + escaped +
                                "</fullWin>\n\t\t\t</path>\n\t\t\t<sample>";
    const std::string document = projectDocument(projectFile());
    EXPECT_NE(document.find(element), std::string::npos) << document;
    EXPECT_EQ(document.find("<?", 1), std::string::npos);
    Project project;
    open(project);
    EXPECT_EQ(bytesOf(activePathText(*project.dataSourceSpecs()->item(0))), data);
  }
}

bool contains(const std::vector<uint32_t>& ids, const std::vector<uint32_t>& wanted)
{
  for (uint32_t id : wanted) {
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) return false;
  }
  return true;
}

TEST_F(ProjectTest, CreateSaveAndOpenReportLogAndProgress)
{
  struct Step {
    const char* what;
    std::function<void(Project&, const raxoeng::EventSocketPtr&, const raxoeng::EventSocketPtr&)> run;
    std::vector<uint32_t> logs;
  };
  const Step steps[] = {
      {"create",
       [&](Project& p, const raxoeng::EventSocketPtr& log, const raxoeng::EventSocketPtr& progress) {
         p.create(projectPath(), 0, openData(dataFile()), log, progress);
       },
       {0x4C030057, 0x4C03004F, 0x4C030058, 0x4C020022}},
      {"save",
       [&](Project& p, const raxoeng::EventSocketPtr& log, const raxoeng::EventSocketPtr& progress) {
         writeStream(*p.openStream(raxoeng::kProjectStmProcOpts, 0, kWrite), "o");
         p.save(log, progress);
       },
       {0x4C030055, 0x4C03004F, 0x4C030051, 0x4C030053, 0x4C030058, 0x4C020020}},
      {"open",
       [&](Project& p, const raxoeng::EventSocketPtr& log, const raxoeng::EventSocketPtr& progress) {
         p.close();
         p.open(projectPath(), 0, PAL::FilePath(), log, progress);
       },
       {0x4C030056, 0x4C030050, 0x4C030052, 0x4C030054, 0x4C030059, 0x4C020021}},
  };
  Project project;
  for (const Step& step : steps) {
    PAL::RecordingEventHandler log;
    PAL::RecordingEventHandler progress;
    step.run(project, log.socket(), progress.socket());
    EXPECT_TRUE(contains(log.logMessageIds(), step.logs)) << step.what;
    const std::vector<int16_t> percents = progress.progressPercents();
    ASSERT_FALSE(percents.empty()) << step.what;
    EXPECT_EQ(percents.front(), 0) << step.what;
    EXPECT_EQ(percents.back(), 100) << step.what;
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end())) << step.what;
    log.detachSocket();
    progress.detachSocket();
  }
}

TEST_F(ProjectTest, DocumentOfANewProject)
{
  createClosed();
  const std::string document = projectDocument(projectFile());
  EXPECT_EQ(document.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<raxoProject", 0), 0u);
  EXPECT_NE(document.find("majorVersion=\"1\" minorVersion=\"3\" endian=\"little\""), std::string::npos);
  EXPECT_NE(document.find("\t<properties>\n\t\t<raxoVersion>2.1.1.0</raxoVersion>\n\t\t<controllerId>0</controllerId>"),
            std::string::npos);
  EXPECT_NE(document.find("<projectStreams count=\"0\"/>"), std::string::npos);
  EXPECT_NE(document.find("<relativeWin>data/run.txt</relativeWin>"), std::string::npos);
  EXPECT_EQ(document.find('\r'), std::string::npos);
}

TEST_F(ProjectTest, DocumentIsValidAgainstTheSchema)
{
  const char xmllint[] = "/usr/bin/xmllint";
  if (access(xmllint, X_OK) != 0) GTEST_SKIP() << "xmllint is absent (libxml2-utils): document not validated";
  {
    Project project;
    project.create(projectPath(), 0, openData(dataFile()), {}, {});
    writeStream(*project.openStream(raxoeng::kProjectStmSearchStatus, 0, kWrite), "list");
    writeStream(*project.openStream(raxoeng::kProjectStmSearchStatus, 12, kWrite), "summary");
    project.save({}, {});
  }
  const std::string document = m_folder.file("document.xml");
  writeFile(document, projectDocument(projectFile()));
  const std::string schema = std::string(HALVORN_BIN_DIR) + "/schemas/raxo_project_1.xsd";
  std::vector<std::string> args = {xmllint, "--noout", "--nonet", "--schema", schema, document};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(&arg[0]);
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, xmllint, nullptr, nullptr, argv.data(), environ), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(ProjectTest, OpenAndCreateFlagsAndStates)
{
  Project project;
  EXPECT_EQ(hresultOf([&] { project.create(projectPath(), raxoeng::kProjectFlagReadOnly, openData(dataFile()), {}, {}); }),
            kBadFlags);
  EXPECT_EQ(hresultOf([&] {
              project.create(projectPath(), 0, PAL::SmartPtr<raxoeng::DataSourceCollection>(
                                                   new raxoeng::DataSourceCollection()), {}, {});
            }),
            kNoDataSources);
  EXPECT_FALSE(project.isOpen());
  create(project);
  EXPECT_EQ(hresultOf([&] { create(project); }), kAlreadyOpen);
  EXPECT_EQ(hresultOf([&] { open(project); }), kAlreadyOpen);
  project.close();

  EXPECT_EQ(hresultOf([&] { create(project); }), kCreateFailed);  // the file exists
  EXPECT_FALSE(project.isOpen());
  project.create(projectPath(), raxoeng::kProjectFlagOverwrite, openData(dataFile()), {}, {});
  project.close();
  EXPECT_EQ(hresultOf([&] { open(project, raxoeng::kProjectFlagOverwrite); }), kBadFlags);

  // A closed project answers its guarded operations with "not open".
  EXPECT_EQ(hresultOf([&] { project.path(); }), kNotOpen);
  EXPECT_EQ(hresultOf([&] { project.save({}, {}); }), kNotOpen);
  EXPECT_EQ(hresultOf([&] { project.openStream(0, 0, kRead); }), kNotOpen);
  EXPECT_EQ(hresultOf([&] { project.controllerId(); }), kNotOpen);
  EXPECT_EQ(hresultOf([&] { project.dataSourceSpecs(); }), kNotOpen);
}

TEST_F(ProjectTest, StreamNamesAndTheirRules)
{
  Project project;
  create(project);
  struct Case {
    int32_t type;
    uint32_t segment;
    uint32_t failure;
    const wchar_t* name;
  };
  const Case cases[] = {
      {raxoeng::kProjectStmProcOpts, 0, 0, L"raxo_proc_opts"},
      {raxoeng::kProjectStmPeakLists, 0, 0, L"raxo_pkl"},
      {raxoeng::kProjectStmSearchStatus, 5, 0, L"raxo_search_status+5"},
      {raxoeng::kProjectStmSearchStatus, 5, 0, L"raxo_search_status+5"},  // reused
      {raxoeng::kProjectStmDrevo, 3, 0, L"drevo_data+3"},
      {raxoeng::kProjectStmProcOpts, 1, kNotSegmented, nullptr},
      {raxoeng::kProjectStmPeakLists, 2, kNotSegmented, nullptr},
      {raxoeng::kProjectStmDrevoBeta, 0, kNewDrevoBeta, nullptr},
      {5, 0, kBadType, nullptr},
      {-1, 0, kBadType, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type * 100 + static_cast<int>(c.segment));
    if (c.failure != 0) {
      EXPECT_EQ(hresultOf([&] { project.openStream(c.type, c.segment, kWrite); }), c.failure);
      continue;
    }
    writeStream(*project.openStream(c.type, c.segment, kWrite), "bytes");
    EXPECT_EQ(project.memberName(c.type, c.segment), c.name);
  }
  EXPECT_EQ(hresultOf([&] { project.openStream(raxoeng::kProjectStmSearchStatus, 6, kRead); }), kNoStream);
  EXPECT_EQ(hresultOf([&] { project.openStream(raxoeng::kProjectStmDrevoBeta, 0, kRead); }), kNoStream);
}

TEST_F(ProjectTest, StreamFlagsOtherThanReadOrWriteAreRefused)
{
  Project project;
  create(project);
  writeStream(*project.openStream(raxoeng::kProjectStmProcOpts, 0, kWrite), "options");
  for (int32_t flags : {0, kRead | kWrite, 4, kRead | 8, kWrite | 16}) {
    EXPECT_EQ(hresultOf([&] { project.openStream(raxoeng::kProjectStmProcOpts, 0, flags); }), kBadFlags) << flags;
  }
  EXPECT_EQ(hresultOf([&] { project.openStream(raxoeng::kProjectStmPeakLists, 0, 0); }), kBadFlags);
  EXPECT_EQ(hresultOf([&] { project.memberName(raxoeng::kProjectStmPeakLists, 0); }), kNoStream);
}

TEST_F(ProjectTest, WrittenDataIsFoundBeforeAndAfterSave)
{
  Project project;
  create(project);
  writeStream(*project.openStream(raxoeng::kProjectStmPeakLists, 0, kWrite), "peaks");
  EXPECT_EQ(readStream(*project.openStream(raxoeng::kProjectStmPeakLists, 0, kRead)), "peaks");
  project.save({}, {});
  EXPECT_EQ(readStream(*project.openStream(raxoeng::kProjectStmPeakLists, 0, kRead)), "peaks");
}

TEST_F(ProjectTest, ProjectStreamDirectionsAndClosing)
{
  Project project;
  create(project);
  PAL::SmartPtr<raxoeng::ProjectStream> out = project.openStream(raxoeng::kProjectStmProcOpts, 0, kWrite);
  unsigned char buffer[8];
  EXPECT_TRUE(out->isWritable());
  EXPECT_FALSE(out->isReadable());
  EXPECT_EQ(hresultOf([&] { out->read(buffer, sizeof(buffer)); }), kWrongDirection);
  writeStream(*out, "abc");
  EXPECT_EQ(hresultOf([&] { out->write(buffer, 1); }), kWrongDirection);
  out->close();  // closing a closed stream does nothing

  PAL::SmartPtr<raxoeng::ProjectStream> in = project.openStream(raxoeng::kProjectStmProcOpts, 0, kRead);
  EXPECT_EQ(hresultOf([&] { in->write(buffer, 1); }), kWrongDirection);
  EXPECT_TRUE(in->isReadable());
  EXPECT_EQ(hresultOf([&] { project.openStream(raxoeng::kProjectStmProcOpts, 0, kWrite); }), kStreamInUse);
  project.close();
  EXPECT_EQ(hresultOf([&] { in->read(buffer, sizeof(buffer)); }), kStreamFailed);
}

TEST_F(ProjectTest, ReadOnlyProjectReadsButChangesNothing)
{
  {
    Project project;
    create(project);
    writeStream(*project.openStream(raxoeng::kProjectStmProcOpts, 0, kWrite), "options");
    project.save({}, {});
  }
  const std::string before = readFile(projectFile());
  Project project;
  open(project, raxoeng::kProjectFlagReadOnly);
  EXPECT_EQ(readStream(*project.openStream(raxoeng::kProjectStmProcOpts, 0, kRead)), "options");
  EXPECT_EQ(hresultOf([&] { project.openStream(raxoeng::kProjectStmProcOpts, 0, kWrite); }), kReadOnly);
  EXPECT_EQ(hresultOf([&] { project.openStream(raxoeng::kProjectStmPeakLists, 0, kWrite); }), kReadOnly);
  EXPECT_EQ(hresultOf([&] { project.deleteStream(raxoeng::kProjectStmProcOpts, 0); }), kReadOnly);
  EXPECT_EQ(hresultOf([&] { project.save({}, {}); }), kReadOnly);
  EXPECT_EQ(hresultOf([&] { project.updateDataSourceSpecs(openData(dataFile()), {}); }), kReadOnly);
  project.setClientControllerId(raxoeng::kControllerDrevo);
  EXPECT_EQ(hresultOf([&] { project.acquireControl(); }), kReadOnly);
  EXPECT_EQ(hresultOf([&] { project.releaseControl(); }), kReadOnly);
  project.close();
  EXPECT_EQ(readFile(projectFile()), before);
}

TEST_F(ProjectTest, ClosingWithoutSaveLeavesTheFileByteIdentical)
{
  createClosed();
  const std::string before = readFile(projectFile());
  Project project;
  open(project);
  writeStream(*project.openStream(raxoeng::kProjectStmProcOpts, 0, kWrite), "unsaved");
  project.setClientControllerId(raxoeng::kControllerSentrel);
  project.acquireControl();
  project.updateDataSourceSpecs(openData(dataFile()), {});
  project.close();
  EXPECT_EQ(readFile(projectFile()), before);

  open(project);
  EXPECT_EQ(project.controllerId(), raxoeng::kControllerNone);
  EXPECT_EQ(hresultOf([&] { project.openStream(raxoeng::kProjectStmProcOpts, 0, kRead); }), kNoStream);
}

TEST_F(ProjectTest, SaveWithAnOpenStreamFailsAndLeavesTheFile)
{
  Project project;
  create(project);
  writeStream(*project.openStream(raxoeng::kProjectStmProcOpts, 0, kWrite), "options");
  project.save({}, {});
  const std::string before = readFile(projectFile());
  for (int32_t flags : {kRead, kWrite}) {
    PAL::SmartPtr<raxoeng::ProjectStream> stream = project.openStream(raxoeng::kProjectStmProcOpts, 0, flags);
    PAL::Message message;
    EXPECT_EQ(hresultOf([&] { project.save({}, {}); }, &message), kSaveFailed) << flags;
    ASSERT_EQ(message.arguments().size(), 1u);
    EXPECT_EQ(message.arguments()[0], L"Stream in use");
    EXPECT_EQ(readFile(projectFile()), before);
    stream->close();
  }
  project.save({}, {});
}

TEST_F(ProjectTest, DeletedStreamsAreGoneAfterSave)
{
  Project project;
  create(project);
  writeStream(*project.openStream(raxoeng::kProjectStmSearchStatus, 3, kWrite), "three");
  project.save({}, {});
  project.deleteStream(raxoeng::kProjectStmSearchStatus, 3);
  EXPECT_EQ(hresultOf([&] { project.deleteStream(raxoeng::kProjectStmSearchStatus, 3); }), kNoStream);
  project.save({}, {});
  project.close();
  open(project);
  EXPECT_TRUE(project.streamMap().empty() || project.streamMap().begin()->second->empty());
  EXPECT_EQ(hresultOf([&] { project.openStream(raxoeng::kProjectStmSearchStatus, 3, kRead); }), kNoStream);
}

TEST_F(ProjectTest, ControlRules)
{
  createClosed();
  Project project;
  open(project);
  // A client without a controller writes a project nobody controls, but cannot take control.
  writeStream(*project.openStream(raxoeng::kProjectStmProcOpts, 0, kWrite), "none");
  EXPECT_EQ(hresultOf([&] { project.acquireControl(); }), kCannotAcquire);

  project.setClientControllerId(raxoeng::kControllerSentrel);
  project.acquireControl();
  project.acquireControl();  // held by the same controller: nothing changes
  EXPECT_EQ(project.controllerId(), raxoeng::kControllerSentrel);

  project.setClientControllerId(raxoeng::kControllerDrevo);
  project.acquireControl();  // Drevo takes over from Sentrel
  EXPECT_EQ(project.controllerId(), raxoeng::kControllerDrevo);

  project.setClientControllerId(raxoeng::kControllerSentrel);
  EXPECT_EQ(hresultOf([&] { project.acquireControl(); }), kCannotAcquire);
  EXPECT_EQ(hresultOf([&] { project.releaseControl(); }), kNotHeld);
  EXPECT_EQ(hresultOf([&] { project.openStream(raxoeng::kProjectStmProcOpts, 0, kWrite); }), kControlledByOther);
  EXPECT_EQ(hresultOf([&] { project.save({}, {}); }), kControlledByOther);
  EXPECT_EQ(readStream(*project.openStream(raxoeng::kProjectStmProcOpts, 0, kRead)), "none");

  project.setClientControllerId(7);
  EXPECT_EQ(assertOf([&] { project.acquireControl(); }), L"Unknown controller id");

  project.setClientControllerId(raxoeng::kControllerDrevo);
  project.save({}, {});
  project.releaseControl();
  EXPECT_EQ(project.controllerId(), raxoeng::kControllerNone);
  EXPECT_EQ(hresultOf([&] { project.releaseControl(); }), kNotHeld);
  project.close();

  open(project);
  EXPECT_EQ(project.controllerId(), raxoeng::kControllerDrevo);  // control is saved only by save
}

// A project whose name is as long as the file system allows (up to 255 bytes, about 85 CJK
// characters) is created, saved, opened read-only and opened again for saving; nothing is made
// beside it.
TEST_F(ProjectTest, ProjectsOfTheLongestNamesAreCreatedSavedAndOpened)
{
  for (const size_t length : {229u, 251u, 255u}) {
    SCOPED_TRACE(length);
    const std::string name = std::string(length - 4, 'q') + ".rxp";
    const PAL::FilePath path = posixPath(m_folder.file(name));
    {
      Project project;
      project.create(path, 0, openData(dataFile()), {}, {});
      writeStream(*project.openStream(raxoeng::kProjectStmDrevo, 0, kWrite), "drevo");
      project.save({}, {});
    }
    {
      Project reader;
      reader.open(path, raxoeng::kProjectFlagReadOnly, PAL::FilePath(), {}, {});
      EXPECT_TRUE(reader.isOpen());
    }
    {
      Project project;
      project.open(path, 0, PAL::FilePath(), {}, {});
      writeStream(*project.openStream(raxoeng::kProjectStmDrevo, 0, kWrite), "drevo again");
      project.save({}, {});
    }
    const std::vector<std::string> names = ziptest::TmpDirScope::listFolder(m_folder.path());
    EXPECT_EQ(names, (std::vector<std::string>{"data", name}));
    unlink(m_folder.file(name).c_str());
  }
}

TEST_F(ProjectTest, FilesThatAreNoProjectOrAreHeldElsewhere)
{
  Project project;
  writeFile(projectFile(), "plain text, no archive");
  EXPECT_EQ(hresultOf([&] { open(project); }), kNoProject);
  EXPECT_FALSE(project.isOpen());

  writeProjectFile(projectFile(), std::string());
  EXPECT_EQ(hresultOf([&] { open(project); }), kNoProject);

  PAL::Message message;
  EXPECT_EQ(hresultOf([&] { project.open(posixPath(m_folder.file("missing.rxp")), 0, PAL::FilePath(), {}, {}); },
                      &message),
            kOpenFailed);

  unlink(projectFile().c_str());
  createClosed();
  zipstor::ZipStorage writer;
  writer.open(projectPath(), zipstor::ZipStorage::ReadWrite);
  EXPECT_EQ(hresultOf([&] { open(project, 0); }, &message), kOpenFailed);
  ASSERT_EQ(message.arguments().size(), 1u);
  EXPECT_EQ(message.arguments()[0].rfind(L"Lock failed", 0), 0u);
  EXPECT_FALSE(project.isOpen());
  // A reader takes no lock: it opens the project that a writer holds.
  open(project, raxoeng::kProjectFlagReadOnly);
  EXPECT_TRUE(project.isOpen());
  project.close();
  writer.close();
  open(project);
  EXPECT_TRUE(project.isOpen());
}

TEST_F(ProjectTest, AProjectHeldByAWriterLocksOutOtherWritersOnly)
{
  createClosed();
  Project writer;
  open(writer);
  Project secondWriter;
  EXPECT_EQ(hresultOf([&] { open(secondWriter); }), kOpenFailed);
  Project reader;
  open(reader, raxoeng::kProjectFlagReadOnly);
  writer.save({}, {});
  EXPECT_EQ(hresultOf([&] { open(secondWriter); }), kOpenFailed);
  Project late;
  open(late, raxoeng::kProjectFlagReadOnly);
  writer.close();

  // Readers keep no writer off.
  Project first;
  Project second;
  open(first, raxoeng::kProjectFlagReadOnly);
  open(second, raxoeng::kProjectFlagReadOnly);
  open(writer);
  EXPECT_TRUE(writer.isOpen());
}

TEST_F(ProjectTest, UpdatedDataSourcesAreSaved)
{
  const std::string other = m_folder.file("data/other.txt");
  writeDataFile(other);
  Project project;
  create(project);
  project.updateDataSourceSpecs(openData(other), {});
  EXPECT_EQ(hresultOf([&] {
              project.updateDataSourceSpecs(PAL::SmartPtr<raxoeng::DataSourceCollection>(
                                                new raxoeng::DataSourceCollection()),
                                            {});
            }),
            kNoDataSources);
  project.save({}, {});
  project.close();
  open(project);
  const PAL::SmartPtr<raxoeng::DataSourceSpecCollection> specs = project.dataSourceSpecs();
  ASSERT_EQ(specs->count(), 1u);
  EXPECT_EQ(activePathText(*specs->item(0)), PAL::fromUtf8(other));
}

TEST_F(ProjectTest, AProjectMovedWithItsDataFindsThemThroughTheRelativePath)
{
  createClosed();
  const std::string moved = m_folder.file("moved");
  mkdir(moved.c_str(), 0700);
  ASSERT_EQ(std::rename(m_folder.file("data").c_str(), (moved + "/data").c_str()), 0);
  ASSERT_EQ(std::rename(projectFile().c_str(), (moved + "/study.rxp").c_str()), 0);

  Project project;
  project.open(posixPath(moved + "/study.rxp"), 0, PAL::FilePath(), {}, {});
  const PAL::SmartPtr<raxoeng::DataSourceSpecCollection> specs = project.dataSourceSpecs();
  ASSERT_EQ(specs->count(), 1u);
  EXPECT_EQ(activePathText(*specs->item(0)), PAL::fromUtf8(moved + "/data/run.txt"));
  EXPECT_EQ(fullPathText(*specs->item(0)), PAL::fromUtf8(dataFile()));  // as recorded

  // Saved where it now is, it keeps finding its data beside it.
  project.save({}, {});
  project.close();
  project.open(posixPath(moved + "/study.rxp"), 0, PAL::FilePath(), {}, {});
  EXPECT_EQ(activePathText(*project.dataSourceSpecs()->item(0)), PAL::fromUtf8(moved + "/data/run.txt"));
}

// A save that would take the project past the largest archive the storage can write (the
// limit lowered for the test) fails naming that limit, not as an internal zlib fault, and the
// project keeps its last saved content; a project file past the limit is refused at open
// with the limit named too.
TEST_F(ProjectTest, ASaveOrOpenPastTheArchiveSizeLimitNamesTheLimit)
{
  struct LimitScope {
    explicit LimitScope(int64_t limit) { zipstor::ArchiveFile::setPositionLimitForTests(limit); }
    ~LimitScope() { zipstor::ArchiveFile::setPositionLimitForTests(0); }
  };
  Project project;
  create(project);
  writeStream(*project.openStream(raxoeng::kProjectStmPeakLists, 0, kWrite), "saved peaks");
  project.save({}, {});
  const std::string saved = readFile(projectFile());

  std::mt19937 generator(5);
  std::string noise(300000, '\0');
  for (char& byte : noise) byte = static_cast<char>(generator() & 0xFF);
  // Two streams, each of which fits, that do not fit together.
  writeStream(*project.openStream(raxoeng::kProjectStmPeakLists, 0, kWrite), noise);
  writeStream(*project.openStream(raxoeng::kProjectStmProcOpts, 0, kWrite), noise);
  {
    LimitScope limit(500000);
    PAL::Message message;
    EXPECT_EQ(hresultOf([&] { project.save({}, {}); }, &message), kSaveFailed);
    const std::wstring text = message.arguments().empty() ? std::wstring() : message.arguments()[0];
    EXPECT_NE(text.find(L"past 500000 bytes"), std::wstring::npos) << PAL::toUtf8(text);
    EXPECT_TRUE(readFile(projectFile()) == saved);
  }
  project.save({}, {});
  project.close();

  {
    LimitScope limit(500000);
    PAL::Message message;
    EXPECT_EQ(hresultOf([&] { open(project); }, &message), kOpenFailed);
    const std::wstring text = message.arguments().empty() ? std::wstring() : message.arguments()[0];
    EXPECT_NE(text.find(L"larger than 500000 bytes"), std::wstring::npos) << PAL::toUtf8(text);
  }
  open(project);
  EXPECT_TRUE(readStream(*project.openStream(raxoeng::kProjectStmPeakLists, 0, kRead)) == noise);
}

TEST_F(ProjectTest, AFailedWriteIsNotCommittedByTheNextSave)
{
  Project project;
  create(project);
  writeStream(*project.openStream(raxoeng::kProjectStmPeakLists, 0, kWrite), "saved peaks");
  project.save({}, {});

  std::mt19937 generator(11);
  std::string big(2 << 20, '\0');
  for (char& byte : big) byte = static_cast<char>(generator() & 0xFF);
  for (int32_t type : {raxoeng::kProjectStmPeakLists, raxoeng::kProjectStmProcOpts}) {
    PAL::SmartPtr<raxoeng::ProjectStream> stream = project.openStream(type, 0, kWrite);
    FileSizeLimit limit(64 * 1024);
    EXPECT_EQ(hresultOf([&] {
                stream->write(reinterpret_cast<const unsigned char*>(big.data()), static_cast<uint32_t>(big.size()));
              }),
              kStreamFailed)
        << type;
    hresultOf([&] { stream->close(); });
  }
  project.save({}, {});
  project.close();

  open(project);
  const std::string peaks = readStream(*project.openStream(raxoeng::kProjectStmPeakLists, 0, kRead));
  EXPECT_TRUE(peaks == "saved peaks") << peaks.size() << " bytes";
  EXPECT_EQ(hresultOf([&] { project.openStream(raxoeng::kProjectStmProcOpts, 0, kRead); }), kNoStream);
}

}  // namespace

// Create with Overwrite over a project, in a child whose file size limit (300 bytes) fails
// the first commit: the create fails naming the cause ("File too large"), and the old
// project is left whole and opens as before.
TEST_F(ProjectTest, AFailedOverwriteKeepsTheOldProjectAndNamesTheCause)
{
  {
    Project project;
    create(project);
    writeStream(*project.openStream(raxoeng::kProjectStmPeakLists, 0, kWrite), "saved peaks");
    project.save({}, {});
  }
  const std::string old = readFile(projectFile());
  ASSERT_GT(old.size(), 300u);
  const PAL::SmartPtr<raxoeng::DataSourceCollection> sources = openData(dataFile());
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    int code = 10;
    try {
      FileSizeLimit limit(300);
      Project project;
      PAL::Message message;
      const uint32_t hresult =
          hresultOf([&] { project.create(projectPath(), raxoeng::kProjectFlagOverwrite, sources, {}, {}); }, &message);
      const std::wstring text = message.arguments().empty() ? std::wstring() : message.arguments()[0];
      std::fprintf(stderr, "create: 0x%08X %s\n", hresult, PAL::toUtf8(text).c_str());
      if (hresult != kSaveFailed) {
        code = 1;
      } else if (text.find(L"File too large") == std::wstring::npos) {
        code = 2;
      } else {
        code = project.isOpen() ? 3 : 0;
      }
    } catch (...) {
      code = 11;
    }
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not the save failure, 2: no cause, 3: left open";
  EXPECT_TRUE(readFile(projectFile()) == old);
  Project project;
  open(project);
  EXPECT_EQ(readStream(*project.openStream(raxoeng::kProjectStmPeakLists, 0, kRead)), "saved peaks");
  EXPECT_EQ(project.dataSourceSpecs()->count(), 1u);
}
