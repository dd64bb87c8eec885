/*
 * Exercises the text and binary readers behind a spectrum folder: parameter files, the type file
 * and raw intensity files. Texts go either through a string stream or through files in a temporary
 * folder, end up in a string map or a vector, and are then converted by the typed parsers. The
 * tests fix which failures are reported by a false result, which by an exception code, and what
 * the caller's output holds afterwards. Tests share no state beyond the constant sample text,
 * since each builds its own folder and maps.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "aida/aida_content_exception.h"
#include "aida/aida_file_exception.h"
#include "pal/code_cvt.h"
#include "plugin/sptype_word.h"
#include "xmass/xmass_util.h"
#include "zirido_test_support.h"

using ZDAL::AIDA::CAIDAContentException;
using ZDAL::AIDA::CAIDAFileException;
using ZDAL::AIDA::XMASS::CXMassUtil;
using ZDAL::AIDA::XMASS::XmassParameterMap;
using zirido_test::TempFolder;

namespace {

// Mixes a plain label (TITLE) with two "$" labels and closes with the END marker. The blank after
// each "=" matters, because it belongs to the value: TD is read as " 1024".
const std::string kFile = "##TITLE= x\n##$TD= 1024\n##$NC= 0\n##END=\n";

bool readText(XmassParameterMap& map, const std::string& text)
{
  std::istringstream in(text);
  return CXMassUtil::ReadParameter(map, in);
}

// Turns each line feed into a carriage return plus line feed, so one sample can be checked with
// both line ends.
std::string crlf(const std::string& text)
{
  std::string out;
  for (const char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

}  // namespace

TEST(XmassParameterFiles, ReadsEntriesUpToTheEndMarker)
{
  // TITLE is absent because the map takes just the "$" labels, stored without "##$". Values keep
  // their leading blank but lose the line end, also in the carriage return form.
  const XmassParameterMap expected = {{"NC", " 0"}, {"TD", " 1024"}};
  for (const std::string& text : {kFile, crlf(kFile)}) {
    XmassParameterMap map;
    EXPECT_TRUE(readText(map, text));
    EXPECT_EQ(expected, map);
  }

  XmassParameterMap arrays;
  // A value runs on over line breaks until the next "##" label, so ML keeps its range header and
  // the numbers below it as one text.
  EXPECT_TRUE(readText(arrays, "##$ML= (0..2)\n1 2 3\n##$X= 1\n##END=\n"));
  EXPECT_EQ(" (0..2)\n1 2 3", arrays["ML"]);
  std::vector<double> values;
  EXPECT_TRUE(CXMassUtil::ParseDoubleArray(values, arrays["ML"]));
  EXPECT_EQ((std::vector<double>{1, 2, 3}), values);
  double single = 0.0;
  // The same text is refused as a single number, so a caller has to pick the array parser for it.
  EXPECT_FALSE(CXMassUtil::ParseDouble(single, arrays["ML"]));

  // Two texts give false: one without the END marker and one without any "$" label. The entry
  // already in the map must survive both, so nothing may be stored before the whole text is
  // accepted.
  XmassParameterMap untouched = {{"A", "1"}};
  EXPECT_FALSE(readText(untouched, "##$TD= 1024\n"));
  EXPECT_FALSE(readText(untouched, "##TITLE= x\n##END=\n"));
  EXPECT_EQ((XmassParameterMap{{"A", "1"}}), untouched);
  // An empty stream is a different case from an incomplete text and raises code 122 instead of
  // returning false.
  EXPECT_EQ(122, zirido_test::RaisedCode<CAIDAContentException>([] {
              XmassParameterMap map;
              readText(map, "");
            }));
}

TEST(XmassParameterFiles, FilesOnDisk)
{
  TempFolder folder;
  folder.Write("acqus", kFile);
  folder.Write("procs", "##$NC= 3\n##$DW= 0.5\n##END=\n");
  XmassParameterMap map;
  // The files were written in lower case and are asked for in upper case, so the lookup has to
  // ignore letter case. Both reads go into one map: NC is first 3 from procs, then 0 from acqus,
  // while DW stays.
  EXPECT_TRUE(CXMassUtil::ReadParameterFile(map, folder.Path() + "/PROCS"));
  EXPECT_TRUE(CXMassUtil::ReadParameterFile(map, folder.Path() + "/ACQUS"));
  EXPECT_EQ(" 0", map["NC"]);
  EXPECT_EQ(" 0.5", map["DW"]);
  // A missing parameter file counts as success here, whereas the single parameter lookup further
  // down raises code 98 for it.
  EXPECT_TRUE(CXMassUtil::ReadParameterFile(map, folder.Path() + "/missing"));

  EXPECT_EQ(" 1024", CXMassUtil::ReadSingleParameter("TD", folder.Path() + "/acqus"));
  // The single lookup also finds plain labels such as TITLE, which the map reader drops. An
  // unknown name gives an empty text, not an error.
  EXPECT_EQ(" x", CXMassUtil::ReadSingleParameter("TITLE", folder.Path() + "/acqus"));
  EXPECT_EQ("", CXMassUtil::ReadSingleParameter("XX", folder.Path() + "/acqus"));
  // TD has no blank after "=", and the single lookup then yields an empty text. ON has the blank,
  // and its "yes" is converted to 1 despite the carriage return.
  folder.Write("tight", "##$TD=1024\r\n##$ON= yes\r\n##END=\r\n");
  EXPECT_EQ("", CXMassUtil::ReadSingleParameter("TD", folder.File("tight")));
  int flag = 0;
  EXPECT_TRUE(CXMassUtil::ReadSingleInt(flag, "ON", folder.File("tight")));
  EXPECT_EQ(1, flag);
  EXPECT_EQ(98, zirido_test::RaisedCode<CAIDAFileException>([&] { CXMassUtil::ReadSingleParameter("TD", folder.File("none")); }));

  std::string line = "kept";
  folder.Write("sptype", "tof\r\nrest\n");
  EXPECT_TRUE(CXMassUtil::ReadFirstLine(line, folder.Path() + "/SPTYPE"));
  EXPECT_EQ("tof", line);
  // A missing file gives true and leaves the line as it was, so true alone does not prove that a
  // line was read.
  EXPECT_TRUE(CXMassUtil::ReadFirstLine(line, folder.File("none")));
  EXPECT_EQ("tof", line);
}

// The type file is read only as far as its type word can reach: a file of 4 MiB without a
// line break gives its first line and its word cut at the bound, from one small read, and a
// short word is still read whole.
TEST(XmassParameterFiles, TheTypeFileIsReadOnlyAsFarAsItsWord)
{
  TempFolder folder;
  folder.Write("SPTYPE", std::string(size_t{4} << 20, 'x'));
  std::string line;
  EXPECT_TRUE(CXMassUtil::ReadFirstLine(line, folder.Path() + "/SPTYPE"));
  EXPECT_EQ(line, std::string(CXMassUtil::kFirstLineBytes, 'x'));
  EXPECT_EQ(raxoeng::ReadSptypeWord(PAL::fromUtf8(folder.Path())), std::string(raxoeng::kSptypeHeadBytes, 'x'));

  // The word reader skips leading white space across the line break and finds "psd" on the second
  // line. The line reader stops at the first break and returns the blank and tab unchanged.
  folder.Write("SPTYPE", " \t\r\n psd \r\n" + std::string(size_t{1} << 20, 'y'));
  EXPECT_EQ(raxoeng::ReadSptypeWord(PAL::fromUtf8(folder.Path())), "psd");
  EXPECT_TRUE(CXMassUtil::ReadFirstLine(line, folder.Path() + "/SPTYPE"));
  EXPECT_EQ(line, " \t");
}

TEST(XmassParameterFiles, ValueTexts)
{
  const XmassParameterMap map = {{"A", " yes"}, {"B", " <yes>"}, {"C", " 12.7"}, {"D", " -2.5E-3"}};
  int value = 0;
  // Integers also accept yes as 1 and cut off decimals, so 12.7 becomes 12. Angle brackets make
  // the text unreadable as a number, and an absent key leaves the caller's 7 in place.
  EXPECT_TRUE(CXMassUtil::GetInt(value, "A", map));
  EXPECT_EQ(1, value);
  EXPECT_FALSE(CXMassUtil::GetInt(value, "B", map));
  EXPECT_TRUE(CXMassUtil::GetInt(value, "C", map));
  EXPECT_EQ(12, value);
  value = 7;
  EXPECT_FALSE(CXMassUtil::GetInt(value, "Z", map));
  EXPECT_EQ(7, value);
  double number = 0.0;
  EXPECT_TRUE(CXMassUtil::GetDouble(number, "D", map));
  EXPECT_EQ(-2.5e-3, number);

  struct BoolCase {
    const char* text;
    bool parses;
    bool value;
  };
  // Surrounding white space and letter case are ignored, but a digit or a bracketed word is not a
  // truth value.
  for (const BoolCase& c : {BoolCase{" xsfalse ", true, false}, BoolCase{"\nNo\n", true, false},
                            BoolCase{" YES", true, true}, BoolCase{" 1", false, false}, BoolCase{"<yes>", false, false}}) {
    // Starts at the opposite of the expected value, so a parser that returns true without writing
    // its result is caught.
    bool out = !c.value;
    EXPECT_EQ(c.parses, CXMassUtil::ParseBool(out, c.text)) << c.text;
    if (c.parses) {
      EXPECT_EQ(c.value, out) << c.text;
    }
  }
  std::string text;
  // Outer blanks and the angle brackets are removed. An empty pair of brackets is a valid empty
  // string, while a text with nothing in it is a failure.
  EXPECT_TRUE(CXMassUtil::ParseString(text, " <Apex> "));
  EXPECT_EQ("Apex", text);
  EXPECT_TRUE(CXMassUtil::ParseString(text, " <>"));
  EXPECT_EQ("", text);
  EXPECT_FALSE(CXMassUtil::ParseString(text, ""));
  std::vector<std::string> words;
  // Unlike the single string, array elements keep their brackets. The range header is required:
  // the integer list without one is refused.
  EXPECT_TRUE(CXMassUtil::ParseStringArray(words, " (0..1)\n<a> <b>"));
  EXPECT_EQ((std::vector<std::string>{"<a>", "<b>"}), words);
  std::vector<int> ints;
  EXPECT_FALSE(CXMassUtil::ParseIntArray(ints, " 1 2 3"));
}

TEST(XmassParameterFiles, IntensityFiles)
{
  TempFolder folder;
  // The length 8 is passed explicitly because the data holds zero bytes, at which a plain C string
  // would end.
  folder.Write("fid", std::string("\x01\x00\x00\x00\xFF\xFF\xFF\xFF", 8));
  std::vector<int32_t> values;
  CXMassUtil::ReadRawYData(values, folder.Path() + "/FID", 2, true);
  EXPECT_EQ((std::vector<int32_t>{1, -1}), values);
  // With the flag false the first four bytes are taken as big-endian, so 01 00 00 00 becomes
  // 16777216 instead of 1. Four FF bytes are -1 in either order.
  CXMassUtil::ReadRawYData(values, folder.File("fid"), 2, false);
  EXPECT_EQ((std::vector<int32_t>{16777216, -1}), values);
  CXMassUtil::ReadRawYData(values, folder.File("fid"), 0, true);
  EXPECT_TRUE(values.empty());
  // Counts beyond the file are refused before anything is allocated for them.
  for (const int count : {3, 1000000000}) {
    // The file holds 8 bytes. Three values would need 12, and the large count 4000000000, which no
    // longer fits a signed 32-bit byte size.
    EXPECT_EQ(100, zirido_test::RaisedCode<CAIDAFileException>([&] { CXMassUtil::ReadRawYData(values, folder.File("fid"), count, true); }))
        << count;
  }
  EXPECT_EQ(98, zirido_test::RaisedCode<CAIDAFileException>([&] { CXMassUtil::ReadRawYData(values, folder.File("1r"), 2, true); }));
}

// Parameter, type and intensity files are read only when they are regular files: a named pipe
// would wait for a writer for ever and a folder fails its reads. Either is refused as a file
// that cannot be opened, naming its path.
TEST(XmassParameterFiles, OnlyRegularFilesAreRead)
{
  TempFolder folder;
  ASSERT_EQ(0, ::mkfifo(folder.File("acqus").c_str(), 0600));
  ASSERT_EQ(0, ::mkdir(folder.File("procs").c_str(), 0700));
  ASSERT_EQ(0, ::mkfifo(folder.File("fid").c_str(), 0600));
  ASSERT_EQ(0, ::mkfifo(folder.File("sptype").c_str(), 0600));
  const std::string files[] = {"ACQUS", "PROCS", "FID", "SPTYPE"};
  // Runs one read and expects code 98 with the path exactly as asked for, in upper case, although
  // the entry on disk is in lower case. The return inside the handler keeps a refused read from
  // reaching the failure at the end.
  const auto refused = [](const std::string& path, const auto& read) {
    try {
      read();
    } catch (const CAIDAFileException& error) {
      EXPECT_EQ(98, error.GetCode()) << path;
      EXPECT_EQ(path, error.GetFileName());
      EXPECT_NE(std::string::npos, error.GetMessage().find(path)) << error.GetMessage();
      return;
    }
    ADD_FAILURE() << path << " was read";
  };
  // Every reader is tried on every name, whichever file it normally handles. This also separates
  // an entry of the wrong kind from a missing one, which the parameter and first line readers
  // accept.
  for (const std::string& name : files) {
    const std::string path = folder.Path() + "/" + name;
    XmassParameterMap map;
    refused(path, [&] { CXMassUtil::ReadParameterFile(map, path); });
    refused(path, [&] { CXMassUtil::ReadSingleParameter("TD", path); });
    std::string line;
    refused(path, [&] { CXMassUtil::ReadFirstLine(line, path); });
    std::vector<int32_t> values;
    refused(path, [&] { CXMassUtil::ReadRawYData(values, path, 2, true); });
  }
}
