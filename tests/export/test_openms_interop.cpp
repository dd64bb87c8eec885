// Independent readers take our files: OpenMS (Debian package topp) validates our mzData and
// reads it and our PGF text (its generic peak-list input, MGF), and what it reads back, the
// spectra, their peak counts and precursor m/z, equals what we wrote to the precision we
// write (6 significant digits in mzData, 8 in PGF). Skipped where OpenMS is not installed.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "pal/general_number_text.h"
#include "eng/peak_list_export.h"
#include "eng/peak_list_fmt_opts.h"
#include "export_fixtures.h"
#include "tool_runner.h"

using namespace export_test;
using raxoeng::PeakListExport;
using raxoeng::PeakListFmtOpts;

namespace {

const char* const kFileInfo = "/usr/bin/FileInfo";
const char* const kFileConverter = "/usr/bin/FileConverter";

// One spectrum as a generic peak-list reader sees it.
struct Spectrum {
  double precursorMz = 0.0;
  std::size_t peakCount = 0;
};

// The BEGIN IONS blocks of a PGF (MGF) text: PEPMASS and the number of peak lines.
std::vector<Spectrum> readBlocks(const std::string& text)
{
  std::vector<Spectrum> out;
  bool inBlock = false;
  for (const std::string& line : lines(text)) {
    if (line == "BEGIN IONS") {
      out.emplace_back();
      inBlock = true;
    } else if (line == "END IONS") {
      inBlock = false;
    } else if (inBlock && line.rfind("PEPMASS=", 0) == 0) {
      out.back().precursorMz = std::stod(line.substr(8));
    } else if (inBlock && !line.empty() && (std::isdigit(static_cast<unsigned char>(line[0])) != 0)) {
      ++out.back().peakCount;
    }
  }
  return out;
}

// The lists of the check: different sizes, one ignored peak, an adjusted precursor m/z
// whose text is shorter than the double.
ListVector interopLists(const Source& s)
{
  ListVector lists;
  for (uint32_t id = 1; id <= 3; ++id) {
    std::vector<Peak> v = msmsPeaks();
    v.resize(2 + id);
    SmartPtr<PeakList> list(new PeakList(s.pool, s.group(static_cast<int32_t>(id), {9 + id}, 2), peaks(v),
                                         500.2512345 + id, static_cast<int16_t>(2)));
    list->setId(id);
    lists.push_back(list);
  }
  return lists;
}

std::size_t writtenPeaks(const PeakList& list)
{
  std::size_t n = 0;
  for (const Peak& p : list.peaks()->peaks()) n += p.ignore ? 0 : 1;
  return n;
}

void expectSameAsWritten(const std::vector<Spectrum>& read, const ListVector& lists, int digits)
{
  ASSERT_EQ(read.size(), lists.size());
  for (std::size_t i = 0; i < lists.size(); ++i) {
    EXPECT_EQ(read[i].peakCount, writtenPeaks(*lists[i])) << i;
    const double written = std::stod(PAL::generalText(lists[i]->precursorMZ(), digits));
    EXPECT_NEAR(read[i].precursorMz, written, std::fabs(written) * 1e-12) << i;
  }
}

std::string fileText(const std::string& path)
{
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class OpenMsInterop : public ::testing::Test {
protected:
  void SetUp() override
  {
    if (!fileExists(kFileInfo) || !fileExists(kFileConverter)) {
      GTEST_SKIP() << "OpenMS command-line tools (Debian package topp) are not installed";
    }
    folder = testFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  std::string folder;
};

}  // namespace

TEST_F(OpenMsInterop, ReadsAndValidatesOurMzData)
{
  Source s;
  const ListVector lists = interopLists(s);
  PeakListFmtOpts options;
  options.setFormat(PeakListFmtOpts::kFormatMzData);
  std::ostringstream out;
  PeakListExport::exportPeakLists(out, lists, options, {}, {});
  const std::string ours = folder + "/ours.mzData";
  writeFile(ours, out.str());

  const ToolResult valid = runTool({kFileInfo, "-in", ours, "-v"}, folder + "/fileinfo.log");
  EXPECT_EQ(valid.exitCode, 0) << valid.output;
  EXPECT_NE(valid.output.find("valid"), std::string::npos) << valid.output;
  EXPECT_EQ(valid.output.find("not valid"), std::string::npos) << valid.output;

  const std::string converted = folder + "/converted.mgf";
  const ToolResult conv = runTool({kFileConverter, "-in", ours, "-out", converted}, folder + "/convert.log");
  ASSERT_EQ(conv.exitCode, 0) << conv.output;
  expectSameAsWritten(readBlocks(fileText(converted)), lists, 6);
}

TEST_F(OpenMsInterop, ReadsOurPgfText)
{
  Source s;
  const ListVector lists = interopLists(s);
  PeakListFmtOpts options;
  options.setSeparateMultiPrecursorCharges(true);  // one charge per block
  std::ostringstream out;
  PeakListExport::exportPeakLists(out, lists, options, {}, {});
  const std::string ours = folder + "/ours.mgf";
  writeFile(ours, out.str());
  // Our own reading of what we wrote, as a reference for the checker itself.
  expectSameAsWritten(readBlocks(out.str()), lists, 8);

  const std::string converted = folder + "/converted.mgf";
  const ToolResult conv = runTool({kFileConverter, "-in", ours, "-out", converted}, folder + "/convert.log");
  ASSERT_EQ(conv.exitCode, 0) << conv.output;
  expectSameAsWritten(readBlocks(fileText(converted)), lists, 8);
}
