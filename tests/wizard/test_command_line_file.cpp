// The file named on the wizard's command line: its own bytes, made absolute, a ".." resolved
// by the file system; and names shown on standard error as one line.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/command_line_file.h"
#include "pal/utf8_lenient.h"
#include "test_folder.h"

namespace {

bool parse(const std::vector<std::string>& arguments, std::wstring& file, std::string* refusal = nullptr) {
  std::vector<const char*> argv{"ParvexWizard"};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  return wizard::commandLineFile(static_cast<int>(argv.size()), argv.data(), file, refusal);
}

}  // namespace

TEST(CommandLineFile, EveryNameIsTakenAsItsBytes) {
  const std::string dd = makeLinkedTestFolder("wcl");
  struct Case {
    std::vector<std::string> arguments;
    std::string file;
  };
  const std::vector<Case> cases = {
      {{dd + "/a/link/../run.mzXML"}, dd + "/real/run.mzXML"},  // beside the link's target
      {{dd + "/run.mzXML "}, dd + "/run.mzXML "},
      {{dd + "/run.mzXML\t"}, dd + "/run.mzXML\t"},
      {{dd + "/run\r.txt"}, dd + "/run\r.txt"},
      {{dd + "/run\n.txt"}, dd + "/run\n.txt"},
      {{dd + "/run.txt\r\n"}, dd + "/run.txt\r\n"},
      {{dd + "/ run\x01\x1f\x1b.txt"}, dd + "/ run\x01\x1f\x1b.txt"},
      {{dd + "/run\xEF\xBF\xBE.txt"}, dd + "/run\xEF\xBF\xBE.txt"},
      {{dd + "/back\\slash.txt"}, dd + "/back\\slash.txt"},
      {{dd + "/caf\xE9.txt"}, dd + "/caf\xE9.txt"},
      {{"--", dd + "/-run.txt"}, dd + "/-run.txt"},
      {{dd + "/" + std::string(255, 'n')}, dd + "/" + std::string(255, 'n')},
      {{dd + "/x/" + std::string(4100, 'n')}, dd + "/x/" + std::string(4100, 'n')},
      {{}, ""},
  };
  for (const Case& c : cases) {
    std::wstring file = L"stale";
    ASSERT_TRUE(parse(c.arguments, file)) << c.file;
    EXPECT_EQ(PAL::fileNameToBytes(file), c.file);
  }
  char before[4096];
  ASSERT_NE(::getcwd(before, sizeof(before)), nullptr);
  ASSERT_EQ(::chdir((dd + "/a").c_str()), 0);
  std::wstring relative;
  std::wstring dashed;
  const bool parsed = parse({"link/../run.mzXML "}, relative) && parse({"--", "-run"}, dashed);
  ASSERT_EQ(::chdir(before), 0);
  EXPECT_TRUE(parsed);
  EXPECT_EQ(PAL::fileNameToBytes(relative), dd + "/real/run.mzXML ");
  EXPECT_EQ(PAL::fileNameToBytes(dashed), dd + "/a/-run");
}

TEST(CommandLineFile, OtherFormsAreUsageErrors) {
  std::wstring file;
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{""}, {"-x"}, {"a", "b"}, {"--", "a", "b"}, {"-x", "a"}}) {
    EXPECT_FALSE(parse(arguments, file)) << arguments.size();
  }
}

// Another instance opens the name in its own working folder: a start whose working folder was
// removed hands on no relative name, it is refused with the reason; an absolute name still goes.
TEST(CommandLineFile, WithoutAWorkingFolderOnlyAnAbsoluteNameIsTaken) {
  const std::string gone = makeLinkedTestFolder("wcg") + "/real/sub";
  char before[4096];
  ASSERT_NE(::getcwd(before, sizeof(before)), nullptr);
  ASSERT_EQ(::chdir(gone.c_str()), 0);
  ASSERT_EQ(::rmdir(gone.c_str()), 0);
  std::wstring relative = L"stale";
  std::wstring absolute;
  std::string refusal = "stale";
  std::string none = "stale";
  const bool relativeTaken = parse({"run.mzXML"}, relative, &refusal);
  const bool absoluteTaken = parse({"/d/run.mzXML"}, absolute, &none);
  ASSERT_EQ(::chdir(before), 0);
  EXPECT_FALSE(relativeTaken);
  EXPECT_TRUE(relative.empty());
  EXPECT_EQ(refusal, "the file 'run.mzXML' cannot be named: the working folder was removed (No such file or directory)");
  EXPECT_TRUE(absoluteTaken);
  EXPECT_EQ(PAL::fileNameToBytes(absolute), "/d/run.mzXML");
  EXPECT_EQ(none, "");
  std::string usage = "stale";
  EXPECT_FALSE(parse({"-x"}, relative, &usage));
  EXPECT_EQ(usage, "");
}

// A name ending in "/" or "/." names a folder: a data folder is taken (without the "/"), a
// file's name so written is refused, as the system refuses to open it.
TEST(CommandLineFile, ANameEndingInASlashNamesAFolder) {
  const std::string dd = makeLinkedTestFolder("wcs");
  std::FILE* created = std::fopen((dd + "/real/run.txt").c_str(), "w");
  ASSERT_NE(created, nullptr);
  std::fclose(created);
  std::wstring file;
  std::string refusal;
  for (const std::string& folder : {dd + "/real/", dd + "/real/.", dd + "/a/link/"}) {
    ASSERT_TRUE(parse({folder}, file, &refusal)) << folder << ": " << refusal;
    EXPECT_EQ(PAL::fileNameToBytes(file), folder.substr(0, folder.find_last_not_of("/.") + 1)) << folder;
  }
  for (const std::string& name : {dd + "/real/run.txt/", dd + "/real/run.txt/."}) {
    file = L"stale";
    EXPECT_FALSE(parse({name}, file, &refusal)) << name;
    EXPECT_TRUE(file.empty());
    EXPECT_EQ(refusal, "the file '" + name + "' cannot be opened (Not a directory)");
  }
  EXPECT_FALSE(parse({dd + "/real/missing/"}, file, &refusal));
  EXPECT_EQ(refusal, "the file '" + dd + "/real/missing/' cannot be opened (No such file or directory)");
}

// A name quoted on standard error holds one line and drives no terminal.
TEST(CommandLineFile, StandardErrorShowsControlsEscaped) {
  EXPECT_EQ(wizard::standardErrorText(PAL::fileNameToWide("/d/a\rERR:forged\x1B]0;t\x07\x1B[2J\xE9\n")),
            "/d/a\\x0DERR:forged\\x1B]0;t\\x07\\x1B[2J\\xE9\\x0A");
}
