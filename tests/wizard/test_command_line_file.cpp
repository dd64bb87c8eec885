// The file named on the wizard's command line: its own bytes, made absolute, a ".." resolved
// by the file system; and names shown on standard error as one line.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/command_line_file.h"
#include "pal/utf8_lenient.h"
#include "test_folder.h"

namespace {

bool parse(const std::vector<std::string>& arguments, std::wstring& file) {
  std::vector<const char*> argv{"ParvexWizard"};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  return wizard::commandLineFile(static_cast<int>(argv.size()), argv.data(), file);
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

// A name quoted on standard error holds one line and drives no terminal.
TEST(CommandLineFile, StandardErrorShowsControlsEscaped) {
  EXPECT_EQ(wizard::standardErrorText(PAL::fileNameToWide("/d/a\rERR:forged\x1B]0;t\x07\x1B[2J\xE9\n")),
            "/d/a\\x0DERR:forged\\x1B]0;t\\x07\\x1B[2J\xEF\xBF\xBD\\x0A");
}
