// Configuration files that were not read to their end are never saved over: hostile main
// configuration files and taxonomy files, read locally or fetched, and the objects that may
// still be saved.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "../parser/temp_folder.h"
#include "../peers/peer_process.h"
#include "parvex_dat_fixture.h"
#include "core/pv_config_file_errors.h"
#include "config/pv_datfile.h"
#include "taxonomy/pv_taxonomyfile.h"

namespace {

using halvorn::PV_ERR_SAVE_NOT_READ_WHOLE;
using halvorn::pv_datfile;
using halvorn::pv_taxonomyfile;
using halvorn_test::TempFolder;

// The line has no break of its own, so each case adds the breaks around it. Both tables expect
// error 2307 for it.
const std::string kStatusPage = "<BODY><H1>Parvex search status page</H1>";
// Built by count, because a "\0" literal would be taken as a C string and end before the NUL.
// Joined as a std::string, the byte stays inside the case's text.
const std::string kNul(1, '\0');

// "@DIR@" in a case's text stands for the test's folder.
std::string inFolder(std::string text, const TempFolder& folder) {
  // Every pass searches from the start again, so the loop ends only because the path put in does
  // not itself contain the mark. The 5 in the replacement is the length of "@DIR@".
  for (std::size_t at = text.find("@DIR@"); at != std::string::npos; at = text.find("@DIR@"))
    text.replace(at, 5, folder.path());
  return text;
}

// Runs `body` with the working folder set to `folder`, then goes back.
template <typename Body>
void inWorkingFolder(const std::string& folder, Body body) {
  char previous[4096] = {};
  // A fatal assertion returns from this helper only, so the body is then skipped while the calling
  // test goes on.
  ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(::chdir(folder.c_str()), 0);
  body();
  // This is reached even when a fatal assertion stops the body, since that returns from the body
  // alone. Without going back, later tests would run in a temporary folder that has been removed.
  ASSERT_EQ(::chdir(previous), 0);
}

struct HostileCase {
  const char* name;
  std::string text;  // the file's text; unused when `absent`
  int readError;     // the error that stopped the reading
  bool absent;       // the file does not exist
};

// Looks through the whole list, numbered from 1, because the error that stopped the reading need
// not be the last one recorded.
bool recorded(const halvorn::pv_errors& object, int code) {
  const halvorn::pv_errs* errs = object.getErrorHandler();
  for (int i = 1; i <= errs->getNumberOfErrors(); ++i) {
    if (errs->getErrorNumber(i) == code) return true;
  }
  return false;
}

// Most cases hold valid lines after the point where reading stops, such as the Cron section or
// IPCTimeout 10. A save from the partly read object would lose exactly those lines.
const HostileCase kHostileDatFiles[] = {
    {"missing file", "", 1537, true},
    {"status page after a section",
     "UniGene\nA 1\nend\n" + kStatusPage + "\nCron\nCronEnable 1\nend\n# tail\n", 2307, false},
    {"over-long line", "UniGene\nA 1\nend\n# " + std::string(1200, 'x') + "\nCron\nCronEnable 1\nend\n", 265, false},
    {"NUL byte in a line", "UniGene\nA 1" + kNul + "B\nend\nCron\nCronEnable 1\nend\n", 267, false},
    {"NUL byte in the last line", "UniGene\nA 1\nend\n#" + kNul, 267, false},
    {"include of a missing file", "Cluster\nEnabled 0\n@include @DIR@/absent.inc\nIPCTimeout 10\nend\n", 260, false},
    {"include of a folder", "Cluster\nEnabled 0\n@include @DIR@/sub\nIPCTimeout 10\nend\n", 256, false},
    {"nested include", "Cluster\n@include @DIR@/nested.inc\nIPCTimeout 10\nend\n", 1543, false},
    {"include with a NUL byte", "Cluster\n@include @DIR@/nul.inc\nIPCTimeout 10\nend\n", 267, false},
};

TEST(ConfigNotReadWhole, HostileMainFilesAreNeverSavedOver) {
  for (const HostileCase& c : kHostileDatFiles) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    ASSERT_EQ(::mkdir(folder.file("sub").c_str(), 0700), 0);
    // The working folder lies one level below the test's folder, so a relative path that goes up
    // one level still points inside the test's folder and not at a real configuration.
    ASSERT_EQ(::mkdir(folder.file("work").c_str(), 0700), 0);
    // The included file has an include of its own. The case expects 1543 for the nesting, not the
    // 260 that a missing file included directly gives.
    folder.write("nested.inc", "DefaultPort 5002\n@include " + folder.file("absent.inc") + "\n");
    folder.write("nul.inc", "DefaultPort 5002\nIPCLogging" + kNul + " 1\n");
    // The expanded text is kept because it is what lies on disk, and the file is compared with it
    // after the refused save.
    const std::string text = inFolder(c.text, folder);
    const std::string path = c.absent ? folder.file("parvex.dat") : folder.write("parvex.dat", text);
    inWorkingFolder(folder.file("work"), [&] {
      pv_datfile file(path.c_str(), 0, nullptr);
      EXPECT_FALSE(file.isReadWhole());
      EXPECT_TRUE(recorded(file, c.readError)) << halvorn_test::errorCodes(file);

      // The save comes before the look at the last error: the refusal records its own code after
      // the one that stopped the reading.
      EXPECT_FALSE(file.save_file());
      EXPECT_EQ(file.getLastError(), PV_ERR_SAVE_NOT_READ_WHOLE);
      // A file name lost by the failed search must not fall back to the default file either.
      EXPECT_NE(::access(folder.file("config/parvex.dat").c_str(), F_OK), 0);
      // Checks both directions: a missing file must not be created by the refused save, and an
      // existing one must not be removed.
      EXPECT_EQ(::access(path.c_str(), F_OK) == 0, !c.absent);
      EXPECT_EQ(TempFolder::read(path), c.absent ? "" : text);
    });
  }
}

// The codes are not shared with the main configuration file: a missing file gives 256 here and
// 1537 there. These texts are written as they stand, without the folder mark being replaced.
const HostileCase kHostileTaxonomyFiles[] = {
    {"missing file", "", 256, true},
    {"status page", "Title:A\n*\n" + kStatusPage + "\nTitle:B\n*\n", 2307, false},
    {"first record begins with Name:", "# choices\nName:Mammals\nInclude: 40674\n*\n", 2817, false},
    {"last record without its star", "Title:A\nInclude: 1\n*\nTitle:B\nInclude: 2\n", 2820, false},
    {"record broken by another line", "Title:A\nInclude: 1\nSpecies: x\n*\nTitle:B\n*\n", 2820, false},
    {"over-long line", "Title:A\n*\n# " + std::string(1100, 'x') + "\nTitle:B\n*\n", 265, false},
    {"NUL byte", "Title:A\nInclude: 1" + kNul + "2\n*\nTitle:B\n*\n", 267, false},
};

TEST(ConfigNotReadWhole, HostileTaxonomyFilesAreNeverSavedOver) {
  for (const HostileCase& c : kHostileTaxonomyFiles) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string path = c.absent ? folder.file("taxonomy") : folder.write("taxonomy", c.text);
    pv_taxonomyfile file(path.c_str(), nullptr);
    EXPECT_FALSE(file.isValid());
    EXPECT_TRUE(recorded(file, c.readError));

    EXPECT_FALSE(file.save_file());
    EXPECT_EQ(file.getLastError(), PV_ERR_SAVE_NOT_READ_WHOLE);
    EXPECT_EQ(::access(path.c_str(), F_OK) == 0, !c.absent);
    EXPECT_EQ(TempFolder::read(path), c.absent ? "" : c.text);
  }
}

TEST(ConfigNotReadWhole, AFetchedFileWithANulByteIsReportedAndNotSaved) {
  TempFolder folder;
  const std::string served = "UniGene\nA 1" + kNul + "B\nend\nCron\nCronEnable 1\nend\n";
  const std::string path = folder.write("parvex.dat", served);
  halvorn_test::PeerProcess peer("parvex_dat_peer.py", folder.path(), {"--file", path});
  ASSERT_NE(peer.port(), 0);
  halvorn::pv_connection_settings settings;
  settings.setProxyServerType(halvorn::pv_connection_settings::PROXY_TYPE_NO_PROXY);
  pv_datfile remote((peer.baseUrl() + "/cgi/").c_str(), 0, &settings);
  // The whole list is compared, each code followed by a blank, so a second error would fail the
  // test too.
  EXPECT_EQ(halvorn_test::errorCodes(remote), "267 ");
  EXPECT_FALSE(remote.isReadWhole());
  EXPECT_NE(remote.getLastErrorString().find("Line 2 of the file "), std::string::npos);
  EXPECT_FALSE(remote.getCronOptions()->isCronEnabled());

  const std::string copy = folder.file("copy.dat");
  // Gives the fetched object a local target, so that the refusal comes from the unfinished reading
  // and not from the want of a file name.
  remote.setFileName(copy.c_str());
  EXPECT_FALSE(remote.save_file());
  EXPECT_EQ(remote.getLastError(), PV_ERR_SAVE_NOT_READ_WHOLE);
  EXPECT_NE(::access(copy.c_str(), F_OK), 0);
}

// Objects that were never read, or that a new read made whole, are saved as before.
TEST(ConfigNotReadWhole, FreshAndWholeObjectsAreSaved) {
  TempFolder folder;
  pv_taxonomyfile freshChoices;
  freshChoices.setFileName(folder.file("taxonomy").c_str());
  EXPECT_TRUE(freshChoices.save_file());

  const std::string path = folder.write("parvex.dat", "UniGene\nA 1\nend\n" + kStatusPage + "\n");
  pv_datfile file(path.c_str(), 0, nullptr);
  // The rest means something only if the first reading failed, hence the fatal check.
  ASSERT_FALSE(file.isReadWhole());
  // The new text has A 2 where the old one had A 1, so the saved bytes show which of the two
  // readings they came from.
  folder.write("parvex.dat", "UniGene\nA 2\nend\n");
  EXPECT_TRUE(file.read_file());
  EXPECT_TRUE(file.save_file());
  EXPECT_EQ(TempFolder::read(path), "UniGene\nA 2\nend\n");
}

}  // namespace
