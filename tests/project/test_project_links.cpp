// Where a project finds its data through links, made by this build and by earlier ones, before
// and after the tree is moved: a data folder linked to an instrument's share, a projects folder
// linked to a larger disk. Each row is one layout, one maker and one move; the project opens its
// own data file, or says why it opens none, and never opens another file.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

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

// Older: the first builds (names as given, joined as text); Landed: the builds that made and
// joined it from real folders without the mark (af4fbe38's rule); This: this build; ThisThenOlder:
// this build, then saved by an earlier one (the mark dropped).
enum class Maker { Older, Landed, This, ThisThenOlder };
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

// `alsoOwn`: a second file that is the project's own (in a copy, the original's share that the
// copy's absolute link still names, beside the share's copy in the copied tree).
Outcome outcomeOf(const std::string& opened, ino_t own, ino_t alsoOwn = 0)
{
  const ino_t inode = inodeOf(opened);
  if (inode == 0) return Outcome::Lost;
  return inode == own || inode == alsoOwn ? Outcome::Own : Outcome::Other;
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
  const char* move;    // "" (none), the folder moved and where to, "from>to", or "copy" (cp -a of
                       // the tree beside the original, whose copy is opened)
  Outcome expected;    // with this build
  const char* decoyAfterMove = "";  // a file made at this place (under the tree's folder) after the move
  bool ownGone = false;             // the project's own data file renamed away after the move
};

// What the builds that joined a relative path through the file system without the mark opened:
// the home and the relative path joined by the file system when that names a file, else the full
// path.
std::string openedByLandedBuild(const std::string& document, const std::string& home)
{
  const std::size_t start = document.find("<relativeWin>") + 13;
  const std::string relative = document.substr(start, document.find("</relativeWin>") - start);
  const std::size_t fullStart = document.find('>', document.find("<fullWin")) + 1;
  const std::string full = document.substr(fullStart, document.find("</fullWin>") - fullStart);
  if (!relative.empty()) {
    const std::string joined = home + "/" + relative;
    const std::size_t slash = joined.rfind('/');
    char* folder = ::realpath(joined.substr(0, slash).c_str(), nullptr);
    if (folder != nullptr) {
      const std::string candidate = std::string(folder) + joined.substr(slash);
      std::free(folder);
      if (inodeOf(candidate) != 0) return candidate;
    }
  }
  return full;
}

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
    if (maker == Maker::This || maker == Maker::ThisThenOlder) {
      {
        Project made;
        made.create(posixPath(project), 0, openData(data), {}, {});
      }
      if (maker == Maker::ThisThenOlder) {
        // An earlier build keeps the relative path and drops the mark it does not know.
        std::string document = projectDocument(project);
        const std::string mark = "<?relativeToRealFolder?>";
        const std::size_t at = document.find(mark);
        if (at != std::string::npos) document.erase(at, mark.size());
        writeProjectFile(project, document);
      }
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

// A projects folder linked deeper into the lab (a second disk mounted below it); what the first
// builds recorded steps up once from the link, what later ones recorded three times from its target.
const Layout kDeepProjects{"projects folder linked deeper in the lab",
                           {{"lab/projects", "disks/d1/projects"}},
                           false,
                           "lab/projects/p.rxp",
                           "lab/data/run.txt",
                           "lab/data/run.txt",
                           "../data/run.txt",
                           "../../../data/run.txt",
                           ""};

const char* makerText(Maker maker)
{
  switch (maker) {
    case Maker::Older: return "first builds";
    case Maker::Landed: return "af4fbe38";
    case Maker::This: return "this build";
    case Maker::ThisThenOlder: return "this build, then an earlier one";
  }
  return "";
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
      // Both readings find a file: the move keeps the names of the one the first builds read.
      {&kProjects, Maker::Older, ".>../moved", Outcome::Own},
      {&kProjects, Maker::Landed, "", Outcome::Own},
      {&kProjects, Maker::Landed, ".>../moved", Outcome::Own},
      {&kProjectsNoDecoy, Maker::Older, "", Outcome::Own},
      {&kProjectsNoDecoy, Maker::Older, ".>../moved", Outcome::Own},
      {&kProjectsNoDecoy, Maker::Landed, ".>../moved", Outcome::Own},
      // Copies beside the original (a backup, a snapshot mounted elsewhere): the recorded path
      // names the original's file, the copy opens its own.
      {&kShare, Maker::This, "copy", Outcome::Own},
      {&kShare, Maker::Older, "copy", Outcome::Own},
      {&kShare, Maker::Landed, "copy", Outcome::Own},
      {&kShare, Maker::ThisThenOlder, "copy", Outcome::Own},
      {&kProjects, Maker::This, "copy", Outcome::Own},
      {&kProjects, Maker::Older, "copy", Outcome::Own},
      {&kProjects, Maker::Landed, "copy", Outcome::Own},
      {&kProjects, Maker::ThisThenOlder, "copy", Outcome::Own},
      {&kProjectsNoDecoy, Maker::Older, "copy", Outcome::Own},
      {&kProjectsNoDecoy, Maker::Landed, "copy", Outcome::Own},
      {&kProjectsNoDecoy, Maker::ThisThenOlder, "copy", Outcome::Own},
      {&kDeepProjects, Maker::This, "copy", Outcome::Own},
      {&kDeepProjects, Maker::Older, "copy", Outcome::Own},
      {&kDeepProjects, Maker::Landed, "copy", Outcome::Own},
      {&kDeepProjects, Maker::ThisThenOlder, "copy", Outcome::Own},
      // An earlier build's save between: the mark dropped, the tree moved.
      {&kShare, Maker::ThisThenOlder, "lab/study>lab/deeper/study", Outcome::Own},
      {&kProjects, Maker::ThisThenOlder, ".>../moved", Outcome::Own},
      {&kProjectsNoDecoy, Maker::ThisThenOlder, ".>../moved", Outcome::Own},
      // Decoys: a file at the other reading after the lab is moved into srv/x, with the project's
      // own file there, and renamed away (then no file, and the reason, never the decoy).
      {&kDeepProjects, Maker::This, "lab>srv/x/lab", Outcome::Own, "srv/data/run.txt"},
      {&kDeepProjects, Maker::Landed, "lab>srv/x/lab", Outcome::Own, "srv/data/run.txt"},
      {&kDeepProjects, Maker::Landed, "lab>srv/x/lab", Outcome::SaysSo, "srv/data/run.txt", true},
      {&kDeepProjects, Maker::ThisThenOlder, "lab>srv/x/lab", Outcome::Own, "srv/data/run.txt"},
      {&kDeepProjects, Maker::ThisThenOlder, "lab>srv/x/lab", Outcome::SaysSo, "srv/data/run.txt", true},
      {&kDeepProjects, Maker::Older, "lab>srv/x/lab", Outcome::Own, "srv/x/lab/disks/d1/data/run.txt"},
      {&kDeepProjects, Maker::Older, "lab>srv/x/lab", Outcome::SaysSo, "srv/x/lab/disks/d1/data/run.txt", true},
      {&kProjects, Maker::Landed, ".>../moved", Outcome::Lost, "", true},
      {&kProjectsNoDecoy, Maker::Older, ".>../moved", Outcome::SaysSo, "moved/bigdisk/data/run.txt", true},
      // More decoys: a file at the other reading inside a copy, beside the copied tree, beside
      // the tree as it stands and after a move: the project opens its own.
      {&kDeepProjects, Maker::Older, "copy", Outcome::Own, "../copy/lab/disks/d1/data/run.txt"},
      {&kDeepProjects, Maker::Landed, "copy", Outcome::Own, "../data/run.txt"},
      {&kDeepProjects, Maker::ThisThenOlder, "copy", Outcome::Own, "../data/run.txt"},
      {&kDeepProjects, Maker::This, "copy", Outcome::Own, "../data/run.txt"},
      {&kProjectsNoDecoy, Maker::Older, "copy", Outcome::Own, "../copy/bigdisk/data/run.txt"},
      {&kProjectsNoDecoy, Maker::Landed, "copy", Outcome::Own, "../copy/bigdisk/data/run.txt"},
      {&kProjectsNoDecoy, Maker::ThisThenOlder, "copy", Outcome::Own, "../copy/bigdisk/data/run.txt"},
      {&kDeepProjects, Maker::Older, "", Outcome::Own, "disks/d1/data/run.txt"},
      {&kDeepProjects, Maker::Landed, "", Outcome::Own, "../data/run.txt"},
      {&kDeepProjects, Maker::Landed, ".>../moved", Outcome::Own, "data/run.txt"},
      {&kDeepProjects, Maker::Older, ".>../moved", Outcome::Own, "moved/lab/disks/d1/data/run.txt"},
      {&kShare, Maker::Older, "copy", Outcome::Own, "../copy/share/data/run.txt"},
  };
  for (const Row& row : rows) {
    const Layout& layout = *row.layout;
    const std::string what = std::string(layout.name) + ", made by the " + makerText(row.maker) + ", " +
                             (row.move[0] == '\0' ? std::string("not moved") : std::string("moved ") + row.move);
    SCOPED_TRACE(what);
    TempFolder::removeTree(base());
    TempFolder::removeTree(canonical(m_folder.path()) + "/moved");
    TempFolder::removeTree(canonical(m_folder.path()) + "/copy");
    makeLayout(layout);
    makeProject(layout, row.maker);
    ino_t own = inodeOf(base() + "/" + layout.realData);
    ino_t alsoOwn = 0;

    // The move: a folder of the tree, or the whole tree ("." under base); or a copy of the tree.
    std::string root = base();
    std::string project = base() + "/" + layout.project;
    std::string data = base() + "/" + layout.realData;
    if (std::string(row.move) == "copy") {
      root = canonical(m_folder.path()) + "/copy";
      std::filesystem::copy(base(), root, std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
      project = root + "/" + layout.project;
      // The copy's own file is the copied one; where the copy's data path is an absolute link it
      // leads to the original's, which is the copy's too.
      data = root + "/" + layout.realData;
      own = inodeOf(data);
      alsoOwn = inodeOf(root + "/" + layout.data);
    } else if (row.move[0] != '\0') {
      const std::string move = row.move;
      const std::string from = move.substr(0, move.find('>'));
      const std::string to = move.substr(move.find('>') + 1);
      if (from == ".") {
        root = canonical(m_folder.path()) + "/" + to.substr(3);
        ASSERT_EQ(std::rename(base().c_str(), root.c_str()), 0);
        project = root + "/" + layout.project;
        data = root + "/" + layout.realData;
      } else {
        makeFolders(base() + "/" + to);
        ASSERT_EQ(std::rename((base() + "/" + from).c_str(), (base() + "/" + to).c_str()), 0);
        project = base() + "/" + to + layout.project.substr(from.size());
        if (layout.realData.compare(0, from.size() + 1, from + "/") == 0)
          data = base() + "/" + to + layout.realData.substr(from.size());
      }
    }
    if (row.decoyAfterMove[0] != '\0') {
      const std::string decoy = (row.move[0] == '.' ? canonical(m_folder.path()) : base()) + "/" + row.decoyAfterMove;
      makeFolders(decoy);
      writeFile(decoy, "1 1\n");
    }
    if (row.ownGone) {
      ASSERT_EQ(std::rename(data.c_str(), (data + ".away").c_str()), 0) << data;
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
      outcome = outcomeOf(PAL::fileNameToBytes(activePathText(spec)), own, alsoOwn);
    }
    const std::string document = projectDocument(project);
    opened.close();
    const std::string home = project.substr(0, project.rfind('/'));
    const OlderReading older = readAsOlderBuild(document, home);
    const Outcome olderOutcome = older.opened.size() == 1 ? outcomeOf(older.opened[0], own, alsoOwn) : Outcome::Lost;
    const Outcome landedOutcome = outcomeOf(openedByLandedBuild(document, home), own, alsoOwn);
    std::printf("| %s | %s | %s%s%s | first builds: %s | af4fbe38: %s | this build: %s |\n", layout.name,
                makerText(row.maker), row.move[0] == '\0' ? "not moved" : row.move,
                row.decoyAfterMove[0] == '\0' ? "" : (std::string(", a file at ") + row.decoyAfterMove).c_str(),
                row.ownGone ? ", own file gone" : "", outcomeText(olderOutcome), outcomeText(landedOutcome),
                outcomeText(outcome));
    EXPECT_EQ(outcomeText(outcome), std::string(outcomeText(row.expected)));
    EXPECT_NE(outcome, Outcome::Other);
    TempFolder::removeTree(canonical(m_folder.path()) + "/copy");
    TempFolder::removeTree(canonical(m_folder.path()) + "/moved");
    TempFolder::removeTree(base());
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
