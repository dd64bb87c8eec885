// The MS/MS spectra of a generated YEP analysis, read through the plug-in's YEP data source,
// exported as PGF text and read back by OpenMS's FileConverter (its generic peak-list input):
// the same number of spectra with the same precursor m/z. Skipped where OpenMS (Debian
// package topp) is not installed.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "../../export/tool_runner.h"
#include "aida/read_creator_registry.h"
#include "ds/datasource_intf_factory.h"
#include "eng/data_source_header.h"
#include "pal/general_number_text.h"
#include "eng/peak_colln.h"
#include "eng/peak_list.h"
#include "eng/peak_list_export.h"
#include "eng/peak_list_fmt_opts.h"
#include "eng/proc_opts.h"
#include "eng/scan.h"
#include "eng/scan_group.h"
#include "eng/scan_pool.h"
#include "pal/code_cvt.h"
#include "yellop_test_support.h"

using namespace raxoeng;
using PAL::SmartPtr;

namespace {

// Takes the MS/MS scans of a generated analysis from the data source to a text file, has an
// outside program convert it, and compares the precursors that come back. Scans of level 2 become
// one peak list each, and the expected m/z is noted in the same loop, so both vectors share one
// order. The export and the converted file are then matched by position, which means the converter
// must keep the order of the spectra as well as their number.
const char* const kFileConverter = "/usr/bin/FileConverter";

// The PEPMASS values of the BEGIN IONS blocks of an MGF text.
std::vector<double> precursorsOf(const std::string& text)
{
  std::vector<double> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // getline removes only the line feed, so a file with CR LF line ends would leave a carriage
    // return here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // rfind with position 0 matches at the start of the line only, and 8 is the length of
    // "PEPMASS=". stod stops at the first character that is no part of the number, so an intensity
    // after the mass is ignored.
    if (line.rfind("PEPMASS=", 0) == 0) out.push_back(std::stod(line.substr(8)));
  }
  return out;
}

}  // namespace

class YepPgfExport : public YellopFiles {};

TEST_F(YepPgfExport, OpenMsReadsTheExportedSpectra)
{
  if (!export_test::fileExists(kFileConverter)) GTEST_SKIP() << "OpenMS FileConverter (Debian package topp) is not installed";
  ASSERT_TRUE(ZDAL::AIDA::RegisterYepReader());
  DataSourceIntfFactory* factory = ds_zirido_yep_get_intf_factory(kInterfaceVersion, EventSocketPtr());
  ASSERT_NE(factory, nullptr);
  SmartPtr<DataSourceIntf> source(factory->createIntf());
  const std::wstring path = PAL::fromUtf8(Path("run1.d"));
  const ScanTable table = source->open(path, 1, OpenParams(), EventSocketPtr(), ProgressPtr());
  SmartPtr<DataSourceHeader> header(new DataSourceHeader(source->getHeaderInfo()));
  SmartPtr<ScanPool> pool(new ScanPool(source, table, 6, path, header, EventSocketPtr()));
  SmartPtr<ProcOpts> options(new ProcOpts());

  std::vector<SmartPtr<PeakList>> lists;
  std::vector<double> written;
  for (const ScanHeader& scan : *table) {
    // Only level 2 scans have a precursor to compare; the generator gives the even ones of its six
    // spectra this level.
    if (scan.scanType.msLevel != 2) continue;
    SmartPtr<ScanGroup> group(new ScanGroup(static_cast<int32_t>(scan.id), options));
    group->addScan(pool->scan(static_cast<int32_t>(scan.id)), scan.precursorMz, 2, EventSocketPtr());
    SmartPtr<PeakColln> peaks(new PeakColln());
    const DsSpectrumPtr spectrum = source->getRawSpectrum(scan.id, EventSocketPtr());
    // Every twentieth point is enough for a peak list: a profile of 200 points gives 10 peaks.
    for (size_t j = 0; j < spectrum->points->size(); j += 20) {
      Peak peak;
      peak.mz = (*spectrum->points)[j].mz;
      // The added 1.0 keeps the area above zero even where the stored intensity is 0.
      peak.area = (*spectrum->points)[j].intensity + 1.0;
      peak.charge = 1;
      peaks->peaks().push_back(peak);
    }
    SmartPtr<PeakList> list(new PeakList(pool, group, peaks, scan.precursorMz, static_cast<int16_t>(2)));
    list->setId(scan.id);
    lists.push_back(list);
    // The expected m/z takes the way through number text and back, so rounding by that text is
    // already part of the expectation and does not count against the tight tolerance below.
    written.push_back(std::stod(PAL::generalText(scan.precursorMz, 8)));
  }
  // Without this fixed count, an analysis that yielded no MS/MS scan would compare two empty lists
  // and pass.
  ASSERT_EQ(lists.size(), 3u);

  PeakListFmtOpts format;
  format.setSeparateMultiPrecursorCharges(true);
  std::ostringstream out;
  PeakListExport::exportPeakLists(out, lists, format, EventSocketPtr(), EventSocketPtr());
  const std::string ours = Path("ours.mgf");
  export_test::writeFile(ours, out.str());
  const std::string converted = Path("converted.mgf");
  const export_test::ToolResult result =
      export_test::runTool({kFileConverter, "-in", ours, "-out", converted}, Path("convert.log"));
  ASSERT_EQ(result.exitCode, 0) << result.output;
  std::ifstream in(converted);
  std::ostringstream text;
  text << in.rdbuf();
  const std::vector<double> read = precursorsOf(text.str());
  ASSERT_EQ(read.size(), written.size());
  // The tolerance is relative: for a precursor of 400.5 it is about 4e-7.
  for (size_t i = 0; i < read.size(); ++i) EXPECT_NEAR(read[i], written[i], std::fabs(written[i]) * 1e-9) << i;
}
