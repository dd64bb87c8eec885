// File specifications, the wildcard matcher and the case-insensitive helpers.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "zfl/file_spec.h"
#include "zfl/no_case_text.h"
#include "zfl/zfl_supp_exception.h"

using namespace ZDAL::ZFL::GENERIC;

namespace {

// Tests how FileSpec brings drive, directory and extension texts into one form and splits whole
// paths into these parts, then checks wildcard matching and the case-insensitive text helpers.
// Most tests run a table of inputs, using a fresh FileSpec for each entry so that no earlier
// setting carries over.
TEST(FileSpec, DriveTexts)
{
  for (const char* text : {"C", "C:", "C:/", "C:\\", "C//", "C/", "C: ", "C:// ", "C:\\ ", "C/ "}) {
    FileSpec spec;
    spec.SetDrive(text);
    EXPECT_EQ(spec.GetDrive(), "C:") << "'" << text << "'";
  }
  FileSpec spec;
  // A longer text with a colon is kept as it is, while "CD" below, with none, is refused. A server
  // name keeps its leading backslashes and loses the closing one.
  spec.SetDrive("abc:");
  EXPECT_EQ(spec.GetDrive(), "abc:");
  spec.SetDrive("\\\\server\\");
  EXPECT_EQ(spec.GetDrive(), "\\\\server");
  spec.SetDrive("");
  EXPECT_EQ(spec.GetDrive(), "");
  try {
    spec.SetDrive("CD");
    FAIL() << "CD accepted as a drive";
  } catch (const CZflSuppException& error) {
    EXPECT_EQ(error.m_zflErrorCode, 9u);
    EXPECT_STREQ(error.what(), "CZflSuppException::'CD' is not a valid drive name in line 532 of file Zfl\\ZFLGeneric\\FileSpec");
  }
}

TEST(FileSpec, DirectoriesAndExtensions)
{
  struct Case {
    const char* text;
    const char* directory;
  };
  // Slashes become backslashes, and one is added at each end where missing, but an empty text
  // stays empty. Three backslashes inside a path shrink to two, not one, and the double backslash
  // that starts a share is kept.
  const std::vector<Case> cases = {
      {"a/b", "\\a\\b\\"},  {"data//run1/", "\\data\\run1\\"}, {"\\\\srv\\share\\", "\\\\srv\\share\\"},
      {"", ""},             {" x", "\\x\\"},                   {"a\\\\\\b", "\\a\\\\b\\"},
  };
  for (const Case& c : cases) {
    FileSpec spec;
    spec.SetDirectory(c.text);
    EXPECT_EQ(spec.GetDirectory(), c.directory) << c.text;
  }
  for (const auto& [text, extension] : std::vector<std::pair<std::string, std::string>>{
           {".", "."}, {"", ""}, {"txt", ".txt"}, {".yep", ".yep"}}) {
    FileSpec spec;
    spec.SetExtension(text);
    EXPECT_EQ(spec.GetExtension(), extension) << text;
  }
}

TEST(FileSpec, WholePaths)
{
  const FileSpec spec("C:\\data\\run1.d\\analysis.yep");
  EXPECT_EQ(spec.GetDrive(), "C:");
  EXPECT_EQ(spec.GetDirectory(), "\\data\\run1.d\\");
  EXPECT_EQ(spec.GetName(), "analysis");
  EXPECT_EQ(spec.GetExtension(), ".yep");
  EXPECT_EQ(spec.GetDirectoryPath(), "C:\\data\\run1.d\\");
  std::string folder = spec.GetDirectoryPath();
  // The directory path ends in a backslash. Without it the last folder becomes the file name, so
  // "run1.d" is returned with its extension.
  folder.pop_back();
  EXPECT_EQ(FileSpec(folder).GetFileName(), "run1.d");

  const FileSpec network("\\\\server\\share\\dir\\file.txt");
  EXPECT_EQ(network.GetDrive(), "\\\\server");
  EXPECT_EQ(network.GetDirectory(), "\\share\\dir\\");
  EXPECT_EQ(network.GetFileName(), "file.txt");
}

TEST(FileSpec, WildcardsAndNoCaseHelpers)
{
  struct Case {
    const char* pattern;
    const char* text;
    bool matches;
  };
  // "*" may match nothing, "?" needs one character, and the whole text must match, so "*:" fails
  // on a trailing blank. A "]" placed first in a set is literal, a reversed range such as "[c-a]"
  // does not cover "b", and an unclosed set still matches. Case counts here, unlike in the helpers
  // below.
  const std::vector<Case> cases = {
      {"[!a-c]x", "dx", true}, {"[!a-c]x", "bx", false}, {"*", "", true},       {"?", "", false},
      {"*:", "C:", true},      {"*:", "C: ", false},     {"a*b*c", "axxbyc", true}, {"a*b", "ab", true},
      {"[]x]", "]", true},     {"[c-a]", "-", true},     {"[c-a]", "b", false}, {"[a-", "-", true},
      {"A", "a", false},       {".*?*", ".", false},     {".*?*", ".t", true},  {"\\\\*", "\\\\srv", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchWildcard(c.pattern, c.text), c.matches) << c.pattern << " on '" << c.text << "'";
  }
  EXPECT_EQ(FindNoCase("xaby", "AB"), 1);
  EXPECT_EQ(FindNoCase("xaby", "c"), -1);
  EXPECT_EQ(StringReplaceAll("xABy-ab", "ab", "_"), "x_y-_");
  // Three backslashes hold one pair and a single one, giving two. The result is not scanned again,
  // or only one would be left.
  EXPECT_EQ(StringReplaceAll("\\\\\\", "\\\\", "\\"), "\\\\");
  EXPECT_EQ(RemoveSuffix("Name.DLL", ".dll"), "Name");
  EXPECT_EQ(RemoveSuffix("Name", ".dll"), "Name");
  EXPECT_TRUE(EqualNoCase("Analysis.BAF", "analysis.baf"));
}

}  // namespace
