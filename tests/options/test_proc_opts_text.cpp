/*
 * Checks the text form of the processing options: a header, then one line for each option with its
 * section, name and value. A load starts from the values the options already hold and changes
 * those the text names; when it fails, the options stay as they were. The tests also cover the way
 * back through formatAsText, the parsers for charge lists and the description written for mzData.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "eng/proc_opts.h"
#include "options_test_support.h"
#include "pal/file_path.h"
#include "pal/str_cvt_error.h"
#include "xml_utils/writer.h"

namespace {

using raxoeng::ProcOpts;
using raxoeng::optionScanType;

class ProcOptsText : public ::testing::Test {
protected:
  void SetUp() override
  {
    optest::useOwnRegistry(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }

  // Passes an empty schema folder and empty last arguments, as the text form is read without
  // schemas.
  static void load(ProcOpts& options, const std::string& text)
  {
    std::istringstream in(text);
    options.load(in, PAL::FilePath(), {}, {});
  }
};

// The expected object is changed through the setter, so any other option that the load touched
// would break the equality.
TEST_F(ProcOptsText, OneLineChangesOnlyThatOption)
{
  ProcOpts options;
  load(options, "@RPO;1\nMS.MinPeakCount = 5\n");
  ProcOpts expected;
  expected.setMinPeakCount(optionScanType(1), 5);
  EXPECT_TRUE(options == expected);
}

// formatAsText gives no header, so the test puts one in front. The minimum mass 6000 is read while
// the maximum is still the default 5000, which must not stop the load.
TEST_F(ProcOptsText, FormatAsTextUnderAHeaderReadsBackEqual)
{
  ProcOpts source;
  source.setPrecursorChargeSources(optionScanType(2), {1, 0});
  source.setPrecursorDefaultCharges(optionScanType(2), {2, 5});
  source.setPrecursorMassRange(6000, 8000);
  source.setRejectWidthOutliers(true);
  std::string text = "@RPO;1\n";
  for (const std::wstring& line : source.formatAsText()) {
    // Narrowing one character at a time keeps the text intact because the option lines are plain
    // ASCII.
    text += std::string(line.begin(), line.end()) + "\n";
  }
  ProcOpts loaded;
  load(loaded, text);
  EXPECT_TRUE(loaded == source);
}

// One failing text, the HRESULT it gives and the message arguments; for a bad line the single
// argument is its number.
struct TextCase {
  const char* text;
  int32_t hresult;
  std::vector<std::wstring> arguments;
};

// Version 2 in the header gives 0x8004082B, a malformed header 0x8004082A. A bad line gives
// 0x8004082C with its number, counted from 1 and including header, blank lines and comments, hence
// 4 in the row that has both; there the word true is refused as a boolean. Errors about the value
// itself carry no line number: an empty charge list, a minimum of 6000 above the default maximum
// of 5000, or 1.5 outside 0.1 to 0.999.
TEST_F(ProcOptsText, FailuresAndTheirLines)
{
  const std::vector<TextCase> cases = {
      {"@RPO;2\n", int32_t(0x8004082B), {}},
      {"@RPO;\n", int32_t(0x8004082A), {}},
      {"@RPO1\n", int32_t(0x8004082A), {}},
      {"@RPO;x\n", int32_t(0x8004082A), {}},
      {"@RPO;1\nMS.UsePrecursorAsMaxCharge = 1\n", int32_t(0x8004082C), {L"2"}},
      {"@RPO;1\n\n# comment\nMSMS.UsePrecursorAsMaxCharge = true\n", int32_t(0x8004082C), {L"4"}},
      {"@RPO;1\nMSMS.PrecursorDefaultCharges = 2;;3\n", int32_t(0x8004082C), {L"2"}},
      {"@RPO;1\nMSMS.PrecursorDefaultCharges =\n", int32_t(0x80040829), {}},
      {"@RPO;1\nno equals sign\n", int32_t(0x8004082C), {L"2"}},
      {"@RPO;1\nNoDot = 1\n", int32_t(0x8004082C), {L"2"}},
      {"@RPO;1\nOther.MinPeakCount = 1\n", int32_t(0x8004082C), {L"2"}},
      {"@RPO;1\nMS.Unknown = 1\n", int32_t(0x8004082C), {L"2"}},
      {"@RPO;1\nMS.MinPeakCount = \xFF\n", int32_t(0x8004082C), {L"2"}},
      {"@RPO;1\nTimeDomain.MinPrecursorMass = 6000\n", int32_t(0x80040419), {}},
      {"@RPO;1\nPeakSelection.FilteringThreshold = 1.5\n", int32_t(0x8004041B), {L"0.1", L"0.999"}},
  };
  for (const TextCase& c : cases) {
    ProcOpts options;
    const ProcOpts before = options;
    const PAL::AppError error = optest::appErrorThrown([&] { load(options, c.text); });
    EXPECT_EQ(error.hresult(), c.hresult) << c.text;
    EXPECT_EQ(error.message().arguments(), c.arguments) << c.text;
    EXPECT_TRUE(options == before) << "a failed load changes nothing: " << c.text;
  }
}

// Carriage returns, and tabs or blanks around name and value, must not end up in the values.
TEST_F(ProcOptsText, ValuesAndLineEnds)
{
  ProcOpts options;
  load(options,
       "@RPO;1\r\n"
       "MSMS.PrecursorChargeSources = 1;0\r\n"
       "TimeDomain.MinPrecursorMass = 6000\r\n"
       "TimeDomain.MaxPrecursorMass = 8000\r\n"
       "\tMS.UncentroidingHalfWidth\t=\t0.5 \r\n"
       "PeakSelection.BaselineCorrection = 1\r\n");
  const auto msms = optionScanType(2);
  EXPECT_EQ(options.precursorChargeSources(msms), (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(options.minPrecursorMass(), 6000);
  EXPECT_EQ(options.maxPrecursorMass(), 8000);
  EXPECT_EQ(options.uncentroidingHalfWidth(optionScanType(1)), 0.5);
  EXPECT_TRUE(options.baselineCorrection());
  // A second load into the same options: an empty value clears the source list, whereas for the
  // default charges it is an error.
  load(options, "@RPO;1\nMSMS.PrecursorChargeSources =\n");
  EXPECT_TRUE(options.precursorChargeSources(msms).empty());
  // The maximum first, then the minimum: the pair is checked at the end of the input.
  ProcOpts reversed;
  load(reversed, "@RPO;1\nTimeDomain.MaxPrecursorMass = 8000\nTimeDomain.MinPrecursorMass = 6000");
  // The last line of that text has no line end and must still be read.
  EXPECT_EQ(reversed.minPrecursorMass(), 6000);
}

// An empty text is an empty source list, a repeated charge is kept once, and a trailing semicolon
// leaves an empty item that does not convert.
TEST_F(ProcOptsText, ListHelpers)
{
  EXPECT_TRUE(raxoeng::parseChargeSourceList(L"").empty());
  EXPECT_EQ(raxoeng::parseChargeSourceList(L"1;0"), (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(raxoeng::parseDefaultChargeList(L"3;2;3"), (std::set<int16_t>{2, 3}));
  EXPECT_THROW(raxoeng::parseDefaultChargeList(L"2;"), PAL::StrCvtError);
}

TEST_F(ProcOptsText, MzDataDescription)
{
  std::ostringstream out;
  {
    // The writer's scope ends before the text is taken from the stream, so anything it writes on
    // destruction is included.
    xmlu::XmlWriter writer(out);
    writer.startElement(L"dataProcessing");
    ProcOpts().writeMzDataProcessing(writer, true, {}, {});
    writer.endElement();
  }
  const std::string xml = out.str();
  // Counts the opening tags; 33 is also the number of lines that formatAsText gives for default
  // options.
  std::size_t count = 0;
  for (std::size_t at = xml.find("<userParam"); at != std::string::npos;
       at = xml.find("<userParam", at + 1)) {
    ++count;
  }
  EXPECT_EQ(count, 33u);
  EXPECT_NE(xml.find("\t\t<cvParam cvLabel=\"psi\" accession=\"PSI:1000034\" "
                     "name=\"ChargeDeconvolution\" value=\"true\"/>\n"),
            std::string::npos);
  // Values are words here where the text form has numbers: sources 0 and 1 become file and
  // surveyScan, aggregation method 1 becomes sum. Lists use a comma or a blank instead of the
  // semicolon.
  EXPECT_NE(xml.find("<userParam name=\"MSMS.PrecursorChargeSources\" value=\"file, surveyScan\"/>"),
            std::string::npos);
  EXPECT_NE(xml.find("<userParam name=\"MSMS.PrecursorDefaultCharges\" value=\"2 3\"/>"),
            std::string::npos);
  EXPECT_NE(xml.find("<userParam name=\"MS.AggregationMethod\" value=\"sum\"/>"),
            std::string::npos);
  EXPECT_NE(xml.find("<userParam name=\"TimeDomain.MinScansInGroup\" value=\"1\"/>\n"
                     "\t\t<userParam name=\"PeakSelection.FilteringThreshold\" value=\"0.7\"/>"),
            std::string::npos);
}

}  // namespace
