// RAXOProjectManager and RAXOProject: opening and creating project files, the data-source
// specifications they keep, and the files they write (checked by python3's zipfile and by
// xmllint where present).

#include "project_api_support.h"

#include "monitor_sink.h"
#include "project_test_support.h"
#include "pal/code_cvt.h"

using namespace projapi;

namespace {

// Drives the project manager through creating, opening, closing and saving project files, and
// checks both the results returned and what is left on disk. Most tests follow one path: open an
// mzXML run in a collection, create a project from it, close or release the project, open the file
// again and compare what the new object reports. Reopening matters because values read from the
// first object could come from memory and not from the file. Failure cases also check that the
// project pointer stays null and, for several refused creations, that the disk is untouched. The
// constant is the archive member that holds the project's XML document.
const std::string kIndexMember = "raxo_project_6F72ACC9-C9A3-42D6-9B58-1ABC74F0354B";

class ProjectManagerTest : public ProjectApiTest {};

// The first data-source specification of a project (empty when it cannot be had).
ComPtr<IDataSourceSpec> firstSpec(IRAXOProject* project) {
  ComPtr<IDataSourceSpecCollection> specs;
  ComPtr<IDataSourceSpec> spec;
  // Items count from 1. When either call fails the pointer stays null, so callers assert on it
  // before they use it.
  if (project->get_DataSourceSpecColln(specs.put()) == S_OK) specs->get_Item(1, spec.put());
  return spec;
}

// The bytes of a specification's recorded path, or of the path it opens now (active).
std::string pathBytes(IDataSourceSpec* spec, bool active) {
  BSTR text = nullptr;
  // The placeholder equals no real path, so a failed getter shows up as a readable mismatch in the
  // caller's comparison.
  if ((active ? spec->get_ActivePath(&text) : spec->get_Path(&text)) != S_OK) return "(no path)";
  return PAL::fileNameToBytes(taken(text));
}

TEST_F(ProjectManagerTest, FlagsOfOpenAndCreateAreChecked) {
  ComPtr<IRAXOProject> project;
  // The refused call must leave no file behind, or the creation with flags 0 just below would fail
  // on an existing file.
  EXPECT_EQ(createProject(m_path, raxoProjectFlagReadOnly, project), kBadFlags);
  EXPECT_FALSE(project);
  ASSERT_EQ(createProject(m_path, 0, project), S_OK);
  project.reset();
  EXPECT_EQ(openProject(m_path, raxoProjectFlagOverwrite, project), kBadFlags);
  EXPECT_FALSE(project);
  const apitest::ErrorRecord error = apitest::takeError();
  // The record names the manager's interface, not the project's, since no project object came into
  // being.
  EXPECT_EQ(error.guid, IID_IRAXOProjectManager);
  EXPECT_FALSE(error.description.empty());
}

TEST_F(ProjectManagerTest, CreateOnAnExistingFileNeedsOverwrite) {
  mzxmltest::writeFile(m_path, "not a project");
  ComPtr<IRAXOProject> project;
  EXPECT_EQ(createProject(m_path, 0, project), hr(0x8004083Bu));
  EXPECT_FALSE(project);
  // The refusal must come before the file is opened for writing: the old bytes are still complete.
  // With the overwrite flag the same path then becomes a file that opens as a project.
  EXPECT_EQ(mzxmltest::readFile(m_path), "not a project");
  ASSERT_EQ(createProject(m_path, raxoProjectFlagOverwrite, project), S_OK);
  project.reset();
  EXPECT_EQ(openProject(m_path, 0, project), S_OK);
}

TEST_F(ProjectManagerTest, CreateNeedsAnOpenDataSourceOfThisServer) {
  auto empty = newCollection();
  ComPtr<IRAXOProject> project;
  Text path(m_path);
  EXPECT_EQ(m_manager->Create(path, 0, empty.get(), missingArgument(), project.put()), hr(0x80040838u));
  EXPECT_FALSE(project);
  // The collection is checked before the file is made, so a refused creation leaves nothing at the
  // path.
  EXPECT_FALSE(std::filesystem::exists(m_path));
  EXPECT_EQ(m_manager->Create(path, 0, nullptr, missingArgument(), project.put()), E_NOINTERFACE);
  EXPECT_EQ(apitest::takeError().found, S_OK);
  // Both the collection and the result pointer are null here. E_POINTER, where the line above gave
  // E_NOINTERFACE, shows that the result pointer is checked first.
  EXPECT_EQ(m_manager->Create(path, 0, nullptr, missingArgument(), nullptr), E_POINTER);
  EXPECT_EQ(m_manager->Open(path, 0, missingArgument(), nullptr), E_POINTER);
}

TEST_F(ProjectManagerTest, FilesThatAreNoProjectsAreRefused) {
  const std::string text = m_folder + "/notes.txt";
  mzxmltest::writeFile(text, "plain text\n");
  const std::string noIndex = m_folder + "/no-index.raxo";
  projecttest::writeProjectFile(noIndex, "");  // a ZIP archive holding another member only
  struct Case {
    std::string path;
    HRESULT expected;
  };
  // A plain text file and a ZIP archive without the index member get the same code, while an
  // absent file has its own. A caller can thus tell a wrong file from a missing one.
  const Case cases[] = {
      {text, hr(0x8004083Du)},
      {noIndex, hr(0x8004083Du)},
      {m_folder + "/missing.raxo", hr(0x8004083Cu)},
  };
  for (const Case& c : cases) {
    ComPtr<IRAXOProject> project;
    EXPECT_EQ(openProject(c.path, 0, project), c.expected) << c.path;
    EXPECT_FALSE(project);
  }
}

TEST_F(ProjectManagerTest, NullPathIsTheEmptyPath) {
  ComPtr<IRAXOProject> project;
  const HRESULT opened = m_manager->Open(nullptr, 0, missingArgument(), project.put());
  // COM treats a null BSTR as an empty string. Either code is accepted on opening, as the empty
  // path may count as missing or as no project. Creation has one fixed answer, the code also given
  // for an existing file without overwrite.
  EXPECT_TRUE(opened == hr(0x8004083Cu) || opened == hr(0x8004083Du)) << std::hex << opened;
  EXPECT_FALSE(project);
  const HRESULT created = m_manager->Create(nullptr, 0, m_sources.get(), missingArgument(), project.put());
  EXPECT_EQ(created, hr(0x8004083Bu));
  EXPECT_FALSE(project);
}

TEST_F(ProjectManagerTest, ProjectOfARealFileKeepsItsSpecification) {
  ComPtr<IRAXOProject> project = newProject();
  ASSERT_TRUE(project);
  ASSERT_EQ(project->Close(), S_OK);
  project = reopen();
  ASSERT_TRUE(project);

  BSTR text = nullptr;
  ASSERT_EQ(project->get_Path(&text), S_OK);
  // The path comes back in absolute form, so the expected value is made absolute too.
  EXPECT_EQ(taken(text), PAL::fromUtf8(std::filesystem::absolute(m_path).string()));

  ComPtr<IDataSourceSpecCollection> specs;
  ASSERT_EQ(project->get_DataSourceSpecColln(specs.put()), S_OK);
  LONG count = 0;
  ASSERT_EQ(specs->get_Count(&count), S_OK);
  ASSERT_EQ(count, 1);
  ComPtr<IDataSourceSpec> spec;
  ASSERT_EQ(specs->get_Item(1, spec.put()), S_OK);
  // Format and sample start with values other than the expected ones (text and 0 against mzXML and
  // 1), so a getter that stores nothing is noticed.
  raxoDataSourceFormat_e format = raxoDataSourceFormatText;
  LONG sample = 0;
  ASSERT_EQ(spec->get_Format(&format), S_OK);
  ASSERT_EQ(spec->get_Sample(&sample), S_OK);
  ASSERT_EQ(spec->get_Path(&text), S_OK);
  EXPECT_EQ(format, raxoDataSourceFormatMzXML);
  EXPECT_EQ(sample, 1);
  EXPECT_EQ(taken(text), PAL::fromUtf8(m_run));
  // The project lets go of its file before Python reads the archive.
  project.reset();

  if (!ziptest::havePython()) GTEST_SKIP() << "python3 is absent: the archive is not checked independently";
  // Line breaks are put around both the list and the name so that a whole line must match. The
  // name is then found in first or last place too, and a longer name that merely contains it does
  // not count.
  EXPECT_NE(("\n" + zipMembers(m_path, m_folder) + "\n").find("\n" + kIndexMember + "\n"), std::string::npos);
  if (!haveXmllint()) GTEST_SKIP() << "xmllint is absent: the project document is not checked independently";
  const std::string document = m_folder + "/index.xml";
  ASSERT_TRUE(extractMember(m_path, kIndexMember, document));
  // With --noout xmllint just parses, and --nonet keeps it off the network, so status 0 means the
  // document is well-formed XML.
  EXPECT_EQ(runXmllint({"--noout", "--nonet", document}), 0);
}

// A data file whose name, or whose folder's name, is no UTF-8 (Latin-1): the project opened
// again gives the data file's path with the same bytes, and that file opens from the project's
// specification.
TEST_F(ProjectManagerTest, ADataFileWhoseNameIsNoUtf8OpensAgainFromTheProject) {
  // In UTF-8 the byte E9 opens a three-byte sequence and must be followed by continuation bytes.
  // Here a plain letter, a dot or the end of the name follows, so neither path can be decoded as
  // UTF-8.
  std::filesystem::create_directory(m_folder + "/dossier-\xE9t\xE9");
  const std::string runs[] = {m_folder + "/caf\xE9.mzXML", m_folder + "/dossier-\xE9t\xE9/run.mzXML"};
  for (const std::string& run : runs) {
    SCOPED_TRACE(run);
    std::filesystem::copy_file(m_run, run);
    ComPtr<IDataSourceCollection2> sources = newCollection();
    ComPtr<IDataSourceObj> source;
    ASSERT_EQ(open(sources.get(), run, source, datatest::kMzXml), S_OK);
    ComPtr<IRAXOProject> project;
    Text path(m_path);
    // Both rounds use m_path, so the second one has to replace the project left by the first.
    ASSERT_EQ(m_manager->Create(path, raxoProjectFlagOverwrite, sources.get(), missingArgument(), project.put()), S_OK);
    ASSERT_EQ(project->Close(), S_OK);
    project = reopen();
    ASSERT_TRUE(project);

    const ComPtr<IDataSourceSpec> spec = firstSpec(project.get());
    ASSERT_TRUE(spec);
    EXPECT_EQ(pathBytes(spec.get(), false), run);
    // A fresh collection knows nothing of the run, so the file can be found through the
    // specification alone.
    ComPtr<IDataSourceCollection2> again = newCollection();
    ComPtr<IDataSourceObj> opened;
    EXPECT_EQ(again->Open2(spec.get(), opened.put()), S_OK);
  }
}

// Data file names that are UTF-8 but whose text in the project document does not read back as
// the name (CR, CR LF, controls, U+FFFE, a "\\" in a name, a blank at an end), beside files that
// the text of the name would name: the project opened again, also after it was moved with its
// data, gives the path with the same bytes, and that file opens from its specification.
TEST_F(ProjectManagerTest, ADataFileNameReadsBackAsItsBytesThroughSaveOpenAndMove) {
  struct Case {
    std::string name;
    const char* decoy;  // the name the text would give, or null
    bool edgeBlank;
  };
  // An XML parser turns CR and CR LF into LF, so "run\r.mzXML" written as plain text would come
  // back as "run\n.mzXML". Control characters and U+FFFE are not allowed in XML 1.0. Their decoys
  // carry U+FFFD (bytes EF BF BD) once for each such character, three times for the name with
  // three controls.
  const Case cases[] = {
      {"run\r.mzXML", "run\n.mzXML", false},
      {"run\r\n.mzXML", "run\n.mzXML", false},
      {"a\x01\x1F\x1B.mzXML", "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD.mzXML", false},
      {"a\xEF\xBF\xBE.mzXML", "a\xEF\xBF\xBD.mzXML", false},
      {"back\\slash.mzXML", nullptr, false},
      {" run.mzXML", "run.mzXML", true},
      {"run.mzXML ", "run.mzXML", true},
  };
  // Asks the path type once whether it keeps blanks at the ends. The two rows marked edgeBlank run
  // only if " x " comes back unchanged.
  const bool edgeBlanksKept = PAL::FilePath(L" x ", PAL::FilePath::kNameSpacePosix).text() == L" x ";
  const std::string data = m_folder + "/data";
  const std::string moved = m_folder + "/moved";
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.name));
    if (c.edgeBlank && !edgeBlanksKept) continue;  // the file path type trims: not this layer's to keep
    std::filesystem::create_directory(data);
    const std::string run = data + "/" + c.name;
    std::filesystem::copy_file(m_run, run);
    // The decoy is no mzXML run, so a path that went astray to it would make Open2 fail below and
    // could not pass unnoticed.
    if (c.decoy != nullptr) mzxmltest::writeFile(data + "/" + c.decoy, "not this file");
    ComPtr<IDataSourceCollection2> sources = newCollection();
    ComPtr<IDataSourceObj> source;
    ASSERT_EQ(open(sources.get(), run, source, datatest::kMzXml), S_OK);
    const std::string project = m_folder + "/study.raxo";
    {
      ComPtr<IRAXOProject> created;
      Text path(project);
      ASSERT_EQ(m_manager->Create(path, 0, sources.get(), missingArgument(), created.put()), S_OK);
      ASSERT_EQ(created->Close(), S_OK);
    }
    for (const std::string& home : {m_folder, moved}) {
      // The first round opens the project where it was made. The second moves the data folder and
      // the project together, which keeps their position relative to each other.
      if (home == moved) {
        std::filesystem::create_directory(moved);
        std::filesystem::rename(data, moved + "/data");
        std::filesystem::rename(project, moved + "/study.raxo");
      }
      ComPtr<IRAXOProject> opened;
      ASSERT_EQ(openProject(home + "/study.raxo", raxoProjectFlagReadOnly, opened), S_OK);
      const ComPtr<IDataSourceSpec> spec = firstSpec(opened.get());
      ASSERT_TRUE(spec);
      // The recorded path stays as it was at creation even after the move, while the active path
      // follows the project. In the second round the former still lies under m_folder/data and the
      // latter under m_folder/moved/data.
      EXPECT_EQ(pathBytes(spec.get(), false), run);
      EXPECT_EQ(pathBytes(spec.get(), true), home + "/data/" + c.name);
      ComPtr<IDataSourceCollection2> again = newCollection();
      ComPtr<IDataSourceObj> reopened;
      EXPECT_EQ(again->Open2(spec.get(), reopened.put()), S_OK);
      ASSERT_EQ(opened->Close(), S_OK);
    }
    source.reset();
    sources.reset();
    // Takes away data, decoy and project in one go, since the second round moved them here. The
    // next case creates its folder and its project, without overwrite, on clean ground.
    std::filesystem::remove_all(moved);
  }
}

TEST_F(ProjectManagerTest, SpecificationCollectionsAreCopies) {
  ComPtr<IRAXOProject> project = newProject();
  ComPtr<IDataSourceSpecCollection> first;
  ComPtr<IDataSourceSpecCollection> second;
  ASSERT_EQ(project->get_DataSourceSpecColln(first.put()), S_OK);
  ASSERT_EQ(project->get_DataSourceSpecColln(second.put()), S_OK);
  auto added = create<IDataSourceSpec>(CLSID_DataSourceSpec);
  // Adds an empty specification to the first copy. The second was fetched before this and the
  // third is fetched after it. Both must still count 1, so neither an earlier nor a later copy
  // shares the change with the first.
  ASSERT_EQ(first->Add(added.get()), S_OK);
  ComPtr<IDataSourceSpecCollection> third;
  ASSERT_EQ(project->get_DataSourceSpecColln(third.put()), S_OK);
  LONG counts[3] = {};
  first->get_Count(&counts[0]);
  second->get_Count(&counts[1]);
  third->get_Count(&counts[2]);
  EXPECT_EQ(counts[0], 2);
  EXPECT_EQ(counts[1], 1);
  EXPECT_EQ(counts[2], 1);
}

TEST_F(ProjectManagerTest, ClosedProjectRefusesItsMembers) {
  ComPtr<IRAXOProject> project = newProject();
  VARIANT_BOOL open = VARIANT_FALSE;
  ASSERT_EQ(project->get_IsOpen(&open), S_OK);
  EXPECT_EQ(open, VARIANT_TRUE);
  ASSERT_EQ(project->Close(), S_OK);
  // IsOpen is the one member here that still answers after Close. The others return kNotOpen, and
  // get_Path leaves its result null.
  ASSERT_EQ(project->get_IsOpen(&open), S_OK);
  EXPECT_EQ(open, VARIANT_FALSE);
  BSTR text = nullptr;
  EXPECT_EQ(project->get_Path(&text), kNotOpen);
  EXPECT_EQ(text, nullptr);
  ComPtr<IDataSourceSpecCollection> specs;
  EXPECT_EQ(project->get_DataSourceSpecColln(specs.put()), kNotOpen);
  raxoProjectCtlrId_e controller = raxoProjectCtlrIdNone;
  EXPECT_EQ(project->get_ControllerId(&controller), kNotOpen);
  EXPECT_EQ(project->Save(), kNotOpen);
  ComPtr<IRAXOProjectIOStream> stream;
  EXPECT_EQ(project->OpenStream(kWrite, raxoProjectStmDrevo, missingArgument(), stream.put()), kNotOpen);
  EXPECT_EQ(project->UpdateDataSourceSpecColln(m_sources.get()), kNotOpen);
}

TEST_F(ProjectManagerTest, UpdatedSpecificationsReachTheFileWithSave) {
  ComPtr<IRAXOProject> project = newProject();
  const std::string second = m_folder + "/second.mzXML";
  std::filesystem::copy_file(m_run, second);
  auto others = newCollection();
  ComPtr<IDataSourceObj> other;
  ASSERT_EQ(open(others.get(), second, other, datatest::kMzXml), S_OK);
  EXPECT_EQ(project->UpdateDataSourceSpecColln(nullptr), E_NOINTERFACE);
  ASSERT_EQ(project->UpdateDataSourceSpecColln(others.get()), S_OK);
  ASSERT_EQ(project->Save(), S_OK);
  project.reset();
  project = reopen();
  ComPtr<IDataSourceSpecCollection> specs;
  ASSERT_EQ(project->get_DataSourceSpecColln(specs.put()), S_OK);
  LONG count = 0;
  specs->get_Count(&count);
  // The update replaces the specifications and does not add to them: the project began with the
  // run of the fixture, and a single entry for the second file remains.
  ASSERT_EQ(count, 1);
  ComPtr<IDataSourceSpec> spec;
  ASSERT_EQ(specs->get_Item(1, spec.put()), S_OK);
  BSTR text = nullptr;
  ASSERT_EQ(spec->get_Path(&text), S_OK);
  EXPECT_EQ(taken(text), PAL::fromUtf8(second));
}

TEST_F(ProjectManagerTest, MonitorOfCreateReportsSaveToo) {
  auto options = create<IProcessingOptions2>(CLSID_ProcessingOptions);
  ComPtr<IRAXOProject> project;
  Text path(m_path);
  // A processing-options object in the monitor argument is refused as the wrong kind of object,
  // before a file is made.
  EXPECT_EQ(m_manager->Create(path, 0, m_sources.get(), datatest::objectVariant(options.get()), project.put()),
            E_NOINTERFACE);
  EXPECT_FALSE(project);
  EXPECT_FALSE(std::filesystem::exists(m_path));

  auto monitor = create<IMonitor>(CLSID_Monitor);
  apitest::Sink* sink = apitest::adviseSink(monitor.get());
  const auto heard = [&](int32_t messageId) {
    for (const apitest::Received& r : sink->received)
      if (r.id == 1 && r.messageIdOrFinished == messageId) return true;
    return false;
  };
  ASSERT_EQ(m_manager->Create(path, 0, m_sources.get(), datatest::objectVariant(monitor.get()), project.put()), S_OK);
  // The messages may arrive after the call has returned, so the test keeps pumping until the
  // expected one is in the sink's list.
  EXPECT_TRUE(apitest::pumpUntil([&] { return heard(0x4C020022); }));
  ASSERT_EQ(project->Save(), S_OK);
  // Save takes no monitor of its own, so this message shows that the project still reports to the
  // one given to Create.
  EXPECT_TRUE(apitest::pumpUntil([&] { return heard(0x4C020020); }));
  project.reset();
  // The lambda reads the sink's list, so the reference is held until the last wait is over.
  sink->Release();
}

}  // namespace
