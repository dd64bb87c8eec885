// Where a project finds its data through links, made by this build and by earlier ones, before
// and after the tree is moved: a data folder linked to an instrument's share, a projects folder
// linked to a larger disk. Each row is one layout, one maker and one move; the project opens its
// own data file, or says why it opens none, and never opens another file.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "eng/project.h"
#include "older_project_reader.h"
#include "pal/utf8_lenient.h"
#include "project_test_support.h"

using raxoeng::Project;
using namespace projecttest;

namespace {

const uint32_t kDataFileCannotBeOpened = 0x80040802;

std::string canonical(const std::string& path)
{
  char* resolved = ::realpath(path.c_str(), nullptr);
  const std::string name = resolved != nullptr ? resolved : path;
  std::free(resolved);
  return name;
}

ino_t inodeOf(const std::string& path)
{
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_ino : ino_t(0);
}

void makeFolders(const std::string& file)
{
  for (std::size_t slash = file.find('/', 1); slash != std::string::npos; slash = file.find('/', slash + 1))
    mkdir(file.substr(0, slash).c_str(), 0700);
}

// A project document as every build writes it, with one text XY data source.
std::string projectDocumentOf(const std::string& relative, const std::string& full, const std::string& mark)
{
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<raxoProject xmlns=\"http://www.halvorn.com/xmlns/schema/raxo_project_1\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" majorVersion=\"1\" minorVersion=\"3\" "
         "endian=\"little\"><properties><raxoVersion>2.1.1.0</raxoVersion><controllerId>0</controllerId>"
         "</properties><projectStreams count=\"0\"></projectStreams><dataSources count=\"1\"><dataSource id=\"0\">"
         "<format>0</format><path><relativeWin>" +
         relative + "</relativeWin><fullWin alt=\"\">" + full + "</fullWin>" + mark +
         "</path><sample>1</sample><verifyHash></verifyHash></dataSource></dataSources></raxoProject>";
}

enum class Maker { Older, Landed, This };
enum class Outcome { Own, Other, Lost, SaysSo };

const char* outcomeText(Outcome outcome)
{
  switch (outcome) {
    case Outcome::Own: return "own file";
    case Outcome::Other: return "ANOTHER FILE";
    case Outcome::Lost: return "not found";
    case Outcome::SaysSo: return "says so";
  }
  return "";
}

Outcome outcomeOf(const std::string& opened, ino_t own)
{
  const ino_t inode = inodeOf(opened);
  if (inode == 0) return Outcome::Lost;
  return inode == own ? Outcome::Own : Outcome::Other;
}

// One layout under `base`: where the project is named, the data file as it is named when the
// project is made, what the earlier builds recorded for it, the links, and a decoy (what the
// other reading of an earlier build's relative path names).
struct Layout {
  const char* name;
  std::vector<std::pair<std::string, std::string>> links;  // link -> target (under base unless absolute)
  bool absoluteLinks;
  std::string project;
  std::string data;       // as named when added
  std::string realData;   // where the file is
  std::string olderRelative;   // made from the names as given, joined as text
  std::string landedRelative;  // made from the real folders of both
  std::string decoy;      // empty: none
};

struct Row {
  const Layout* layout;
  Maker maker;
  const char* move;    // "" (none), or the folder moved and where to, "from>to"
  Outcome expected;    // with this build
};

class ProjectLinksTest : public ::testing::Test {
protected:
  std::string base() const { return canonical(m_folder.path()) + "/b"; }

  void makeLayout(const Layout& layout)
  {
    const std::string b = base();
    mkdir(b.c_str(), 0700);
    for (const auto& link : layout.links) {
      const std::string at = b + "/" + link.first;
      makeFolders(at);
      const std::string target = layout.absoluteLinks ? b + "/" + link.second : link.second;
      makeFolders((target[0] == '/' ? target : at.substr(0, at.rfind('/') + 1) + target) + "/x");
      ASSERT_EQ(::symlink(target.c_str(), at.c_str()), 0) << link.first;
    }
    makeFolders(b + "/" + layout.project);
    makeFolders(b + "/" + layout.realData);
    writeDataFile(b + "/" + layout.realData);
    if (!layout.decoy.empty()) {
      makeFolders(b + "/" + layout.decoy);
      writeFile(b + "/" + layout.decoy, "1 1\n");
    }
  }

  void makeProject(const Layout& layout, Maker maker)
  {
    const std::string project = base() + "/" + layout.project;
    const std::string data = base() + "/" + layout.data;
    if (maker == Maker::This) {
      Project made;
      made.create(posixPath(project), 0, openData(data), {}, {});
      return;
    }
    const std::string& relative = maker == Maker::Older ? layout.olderRelative : layout.landedRelative;
    writeProjectFile(project, projectDocumentOf(relative, data, ""));
  }

  TempFolder m_folder;
};

const Layout kShare{"data folder linked to the share",
                    {{"lab/study/data", "share/runs"}},
                    true,
                    "lab/study/proj/p.rxp",
                    "lab/study/data/run.txt",
                    "share/runs/run.txt",
                    "../data/run.txt",
                    "../../../share/runs/run.txt",
                    ""};
const Layout kProjects{"projects folder linked to a larger disk",
                       {{"home/u/projects", "../../bigdisk/projects"}},
                       false,
                       "home/u/projects/p.rxp",
                       "home/u/data/run.txt",
                       "home/u/data/run.txt",
                       "../data/run.txt",
                       "../../home/u/data/run.txt",
                       "bigdisk/data/run.txt"};
const Layout kProjectsNoDecoy{"projects folder linked, nothing beside its target",
                              {{"home/u/projects", "../../bigdisk/projects"}},
                              false,
                              "home/u/projects/p.rxp",
                              "home/u/data/run.txt",
                              "home/u/data/run.txt",
                              "../data/run.txt",
                              "../../home/u/data/run.txt",
                              ""};

const char* makerText(Maker maker)
{
  return maker == Maker::Older ? "older build" : maker == Maker::Landed ? "landed build" : "this build";
}

TEST_F(ProjectLinksTest, AProjectNamesItsOwnDataFileThroughEveryLinkBeforeAndAfterAMove)
{
  const Row rows[] = {
      {&kShare, Maker::This, "", Outcome::Own},
      {&kShare, Maker::This, "lab/study>lab/deeper/study", Outcome::Own},
      {&kShare, Maker::This, "lab/study>study", Outcome::Own},
      {&kShare, Maker::Older, "", Outcome::Own},
      {&kShare, Maker::Older, "lab/study>lab/deeper/study", Outcome::Own},
      {&kShare, Maker::Older, "lab/study>study", Outcome::Own},
      {&kShare, Maker::Landed, "", Outcome::Own},
      {&kShare, Maker::Landed, "lab/study>lab/deeper/study", Outcome::Lost},  // it recorded no link
      {&kProjects, Maker::This, "", Outcome::Own},
      {&kProjects, Maker::This, ".>../moved", Outcome::Own},
      {&kProjects, Maker::Older, "", Outcome::Own},
      {&kProjects, Maker::Older, ".>../moved", Outcome::SaysSo},
      {&kProjects, Maker::Landed, "", Outcome::Own},
      {&kProjects, Maker::Landed, ".>../moved", Outcome::Own},
      {&kProjectsNoDecoy, Maker::Older, "", Outcome::Own},
      {&kProjectsNoDecoy, Maker::Older, ".>../moved", Outcome::Own},
      {&kProjectsNoDecoy, Maker::Landed, ".>../moved", Outcome::Own},
  };
  for (const Row& row : rows) {
    const Layout& layout = *row.layout;
    const std::string what = std::string(layout.name) + ", made by the " + makerText(row.maker) + ", " +
                             (row.move[0] == '\0' ? std::string("not moved") : std::string("moved ") + row.move);
    SCOPED_TRACE(what);
    TempFolder::removeTree(base());
    TempFolder::removeTree(canonical(m_folder.path()) + "/moved");
    makeLayout(layout);
    makeProject(layout, row.maker);
    const ino_t own = inodeOf(base() + "/" + layout.realData);

    // The move: a folder of the tree, or the whole tree ("." under base).
    std::string root = base();
    std::string project = base() + "/" + layout.project;
    if (row.move[0] != '\0') {
      const std::string move = row.move;
      const std::string from = move.substr(0, move.find('>'));
      const std::string to = move.substr(move.find('>') + 1);
      if (from == ".") {
        root = canonical(m_folder.path()) + "/" + to.substr(3);
        ASSERT_EQ(std::rename(base().c_str(), root.c_str()), 0);
        project = root + "/" + layout.project;
      } else {
        makeFolders(base() + "/" + to);
        ASSERT_EQ(std::rename((base() + "/" + from).c_str(), (base() + "/" + to).c_str()), 0);
        project = base() + "/" + to + layout.project.substr(from.size());
      }
    }

    Project opened;
    opened.open(posixPath(project), raxoeng::kProjectFlagReadOnly, PAL::FilePath(), {}, {});
    const PAL::SmartPtr<raxoeng::DataSourceSpecCollection> specs = opened.dataSourceSpecs();
    const raxoeng::DataSourceSpec& spec = *specs->item(0);
    Outcome outcome;
    PAL::Message message;
    if (hresultOf([&] { activePathText(spec); }, &message) == kDataFileCannotBeOpened) {
      outcome = Outcome::SaysSo;
      // It names both readings and what to do.
      const std::string text = PAL::wideToUtf8Lenient(message.arguments().back());
      EXPECT_NE(text.find("joined as text"), std::string::npos) << text;
      EXPECT_NE(text.find("Add the data file to the project again"), std::string::npos) << text;
    } else {
      outcome = outcomeOf(PAL::fileNameToBytes(activePathText(spec)), own);
    }
    const std::string document = projectDocument(project);
    opened.close();
    const OlderReading older = readAsOlderBuild(document, project.substr(0, project.rfind('/')));
    const Outcome olderOutcome = older.opened.size() == 1 ? outcomeOf(older.opened[0], own) : Outcome::Lost;
    std::printf("| %s | %s | %s | older build: %s | this build: %s |\n", layout.name, makerText(row.maker),
                row.move[0] == '\0' ? "not moved" : row.move, outcomeText(olderOutcome), outcomeText(outcome));
    EXPECT_EQ(outcomeText(outcome), std::string(outcomeText(row.expected)));
    EXPECT_NE(outcome, Outcome::Other);
    TempFolder::removeTree(root);
  }
}

// A path made by this build steps up from the project's real folder to the nearest folder of the
// data path as named whose real folder lies above it: the data's own links stay in the path.
// Only a path that steps up carries the mark; every other is written as before.
TEST_F(ProjectLinksTest, TheRelativePathKeepsTheDatasOwnLinksAndOnlyAPathThatStepsUpIsMarked)
{
  struct Case {
    const Layout* layout;
    std::string relative;
    bool marked;
  };
  const Layout beside{"data beside the project", {}, false, "lab/p.rxp", "lab/data/run.txt", "lab/data/run.txt", "", "", ""};
  const Layout linkedProjectFolder{"project folder linked into the share",
                                   {{"lab/proj", "share/projects"}},
                                   true,
                                   "lab/proj/p.rxp",
                                   "lab/data/run.txt",
                                   "lab/data/run.txt",
                                   "",
                                   "",
                                   ""};
  const Case cases[] = {
      {&kShare, "../data/run.txt", true},
      {&kProjects, "../../home/u/data/run.txt", true},
      {&beside, "data/run.txt", false},
      {&linkedProjectFolder, "../../lab/data/run.txt", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout->name);
    TempFolder::removeTree(base());
    makeLayout(*c.layout);
    makeProject(*c.layout, Maker::This);
    const std::string document = projectDocument(base() + "/" + c.layout->project);
    EXPECT_NE(document.find("<relativeWin>" + c.relative + "</relativeWin>"), std::string::npos) << document;
    EXPECT_EQ(document.find("<?relativeToRealFolder?>") != std::string::npos, c.marked) << document;
    // The mark read back, and saved again unchanged: the project keeps it.
    {
      Project project;
      project.open(posixPath(base() + "/" + c.layout->project), 0, PAL::FilePath(), {}, {});
      // A path that does not step up is joined alike by every build: it needs no mark.
      EXPECT_EQ(project.dataSourceSpecs()->item(0)->multiPath().isMadeFromRealFolder(), c.marked);
      project.save({}, {});
    }
    EXPECT_EQ(projectDocument(base() + "/" + c.layout->project), document);
  }
}

// A project of an earlier build is saved by this one as it was recorded: its relative path gets
// no mark it never had, so the next reading still holds it against its full path.
TEST_F(ProjectLinksTest, AnEarlierBuildsRelativePathIsSavedWithoutTheMark)
{
  makeLayout(kProjects);
  makeProject(kProjects, Maker::Older);
  const std::string project = base() + "/" + kProjects.project;
  {
    Project opened;
    opened.open(posixPath(project), 0, PAL::FilePath(), {}, {});
    EXPECT_FALSE(opened.dataSourceSpecs()->item(0)->multiPath().isMadeFromRealFolder());
    EXPECT_EQ(inodeOf(PAL::fileNameToBytes(activePathText(*opened.dataSourceSpecs()->item(0)))),
              inodeOf(base() + "/home/u/data/run.txt"));
    opened.save({}, {});
  }
  const std::string document = projectDocument(project);
  EXPECT_EQ(document.find("<?relativeToRealFolder?>"), std::string::npos);
  EXPECT_NE(document.find("<relativeWin>../data/run.txt</relativeWin>"), std::string::npos);
}

// The mark is taken once, after the full path; anywhere else the project is refused.
TEST_F(ProjectLinksTest, AMisplacedMarkIsRefused)
{
  const std::string data = base() + "/run.txt";
  mkdir(base().c_str(), 0700);
  writeDataFile(data);
  const std::string project = base() + "/p.rxp";
  const std::string twice = "<?relativeToRealFolder?><?relativeToRealFolder?>";
  std::string early = projectDocumentOf("run.txt", data, "");
  early.insert(early.find("<relativeWin>"), "<?relativeToRealFolder?>");
  for (const std::string& doc : {projectDocumentOf("run.txt", data, twice), early}) {
    writeProjectFile(project, doc);
    Project opened;
    EXPECT_EQ(assertOf([&] { opened.open(posixPath(project), raxoeng::kProjectFlagReadOnly, PAL::FilePath(), {}, {}); }),
              L"Unexpected relativeToRealFolder instruction");
  }
}

}  // namespace
