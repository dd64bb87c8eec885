// Text helpers of the AIDA layer, as tables of their edge cases.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "aida/text_helpers.h"
#include "zfl/zfl_supp_exception.h"

using namespace ZDAL::AIDA;
using ZDAL::ZFL::GENERIC::DateTime;
using ZDAL::ZFL::GENERIC::DateTimeValue;

namespace {

// One table row: output is the text expected after an in-place edit or, in the extension table,
// the expected return value.
struct EditCase {
  std::string input;
  std::string output;
};

void checkEdits(const std::function<void(std::string&)>& edit, const std::vector<EditCase>& cases)
{
  for (const EditCase& c : cases) {
    // The helper edits its argument, so it gets a copy and c.input stays intact for the failure
    // message.
    std::string text = c.input;
    edit(text);
    EXPECT_EQ(text, c.output) << "input '" << c.input << "'";
  }
}

TEST(TextHelpers, InPlaceEdits)
{
  // One newline goes from either end, not a whole run: "\n\nx\n\n" becomes "\nx\n". Blanks and
  // tabs behind that newline go too.
  checkEdits(Trim, {{"\n  abc \t\n", "abc"}, {" \t ", ""}, {"\n", ""}, {"\n\nx\n\n", "\nx\n"}, {"", ""}});
  // The two ends are handled independently, so "x>" and "<x" both give "x", but a lone "<" stays.
  checkEdits([](std::string& t) { StripEnclosingChars(t, '<', '>'); },
             {{"<x>", "x"}, {"x>", "x"}, {"<", "<"}, {"<>", ""}, {"<x", "x"}});
  // A trailing slash is dropped before the last part is taken, and a backslash does not separate
  // parts.
  checkEdits(LastPathComponent, {{"/data/run/", "run"}, {"/data/run", "run"}, {"run", "run"}, {"run/", "run"}, {"/d/a\\b", "a\\b"}});
  // Removal repeats on its own result: "X.D.DLLLL" becomes "X.DLL" and then "X". A text that is
  // nothing but the substring stays.
  checkEdits([](std::string& t) { RemoveSubstring(t, ".DLL"); },
             {{"A.B.DLL", "A.B"}, {"X.DLL.DLL", "X"}, {".DLL", ".DLL"}, {"X.D.DLLLL", "X"}, {"abc", "abc"}});
  checkEdits(ToUpper, {{"analysis.Baf", "ANALYSIS.BAF"}});
  checkEdits(ToLower, {{"ANALYSIS.Baf", "analysis.baf"}});
}

TEST(TextHelpers, ExtensionsAndSplitting)
{
  const std::vector<EditCase> extensions = {
      {"analysis.baf", "baf"}, {"analysis.baf_idx", ""}, {"noext", ""}, {"a.", ""}, {"x.y.fid", "fid"}};
  for (const EditCase& c : extensions) EXPECT_EQ(FileExtension(c.input), c.output) << c.input;

  struct SplitCase {
    std::string path;
    std::string pathAfter;
    std::string name;
    std::string directory;
  };
  const std::vector<SplitCase> splits = {
      {"/data/run", "/data/run", "run", "/data"},
      {"run/", "run", "<name>", "run"},
      {"run", "run", "<name>", "<dir>"},
      {"/data/run/", "/data/run", "run", "/data"},
      {"/d/a\\b", "/d/a\\b", "a\\b", "/d"},
  };
  for (const SplitCase& c : splits) {
    std::string path = c.path;
    // These placeholders show which outputs SplitPath leaves alone: "run" sets neither, while
    // "run/" sets the directory and not the name.
    std::string name = "<name>";
    std::string directory = "<dir>";
    SplitPath(path, name, directory);
    EXPECT_EQ(path, c.pathAfter) << c.path;
    EXPECT_EQ(name, c.name) << c.path;
    EXPECT_EQ(directory, c.directory) << c.path;
  }

  // The old element shows that Tokenize replaces the contents; empty pieces between separators are
  // dropped.
  std::vector<std::string> pieces = {"old"};
  Tokenize(pieces, '_', "__A__B_");
  EXPECT_EQ(pieces, (std::vector<std::string>{"A", "B"}));
  Tokenize(pieces, ';', "");
  EXPECT_TRUE(pieces.empty());
}

TEST(TextHelpers, DateTexts)
{
  // Text of an unsupported form must leave the output untouched, so those rows expect this date
  // back.
  const DateTime marker(DateTimeValue(1999, 1, 1, 0, 0, 0, 0));
  const std::string moment = "2007-03-15T10:20:30.000";
  struct Case {
    const char* text;
    std::string result;  // ToIsoString(true) afterwards
  };
  const std::vector<Case> cases = {
      {"2007-03-15T10:20:30", moment},
      {"<Thu Mar 15 10:20:30 2007>", moment},
      {"\n <Thu mar 15 10:20:30 2007> \n", moment},
      {"2007-03-15T10:20:30Z", marker.ToIsoString(true)},
      {"2007-03-15 10:20:30 UTC", marker.ToIsoString(true)},
      {"2007-03-15", marker.ToIsoString(true)},
      {"Thu March 15 10:20:30 2007", marker.ToIsoString(true)},
  };
  for (const Case& c : cases) {
    DateTime out = marker;
    ParseDateTimeText(out, c.text, '-', ':', 'T');
    EXPECT_EQ(out.ToIsoString(true), c.result) << c.text;
  }
  DateTime out;
  // Month 13 has the right form but an impossible value, which raises an exception instead of
  // leaving the output as it was.
  EXPECT_THROW(ParseDateTimeText(out, "2007-13-15T10:20:30", '-', ':', 'T'), ZDAL::ZFL::GENERIC::CZflSuppException);
}

}  // namespace
