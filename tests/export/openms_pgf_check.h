#pragma once
// The MS/MS scans of an opened data source exported as PGF text and read back by OpenMS's
// FileConverter (its generic peak-list input): the precursor m/z written and the PEPMASS
// values that OpenMS wrote out again, for the checks of the data-source suites.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ds/datasource_intf.h"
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
#include "tool_runner.h"

namespace export_test {

const char* const kFileConverter = "/usr/bin/FileConverter";

struct PgfRoundTrip {
  std::vector<double> written;  // precursor m/z of the exported lists, as the PGF text holds them
  std::vector<double> read;     // PEPMASS values of FileConverter's output
  ToolResult conversion;
};

// The PEPMASS values of the BEGIN IONS blocks of an MGF text.
inline std::vector<double> precursorsOf(const std::string& text)
{
  std::vector<double> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("PEPMASS=", 0) == 0) out.push_back(std::stod(line.substr(8)));
  }
  return out;
}

// Exports every MS/MS scan of `table` (every `step`-th raw point as a peak) into
// `folder`/ours.mgf and converts it with FileConverter into `folder`/converted.mgf.
inline PgfRoundTrip exportMsmsScansThroughOpenMs(const PAL::SmartPtr<raxoeng::DataSourceIntf>& source,
                                                 const std::wstring& path, const raxoeng::ScanTable& table,
                                                 const std::string& folder, size_t step)
{
  using namespace raxoeng;
  using PAL::SmartPtr;
  SmartPtr<DataSourceHeader> header(new DataSourceHeader(source->getHeaderInfo()));
  SmartPtr<ScanPool> pool(new ScanPool(source, table, 6, path, header, EventSocketPtr()));
  SmartPtr<ProcOpts> options(new ProcOpts());
  PgfRoundTrip trip;
  std::vector<SmartPtr<PeakList>> lists;
  for (const ScanHeader& scan : *table) {
    if (scan.scanType.msLevel != 2) continue;
    SmartPtr<ScanGroup> group(new ScanGroup(static_cast<int32_t>(scan.id), options));
    group->addScan(pool->scan(static_cast<int32_t>(scan.id)), scan.precursorMz, 2, EventSocketPtr());
    SmartPtr<PeakColln> peaks(new PeakColln());
    const DsSpectrumPtr spectrum = source->getRawSpectrum(scan.id, EventSocketPtr());
    for (size_t j = 0; j < spectrum->points->size(); j += step) {
      Peak peak;
      peak.mz = (*spectrum->points)[j].mz;
      peak.area = (*spectrum->points)[j].intensity + 1.0;
      peak.charge = 1;
      peaks->peaks().push_back(peak);
    }
    SmartPtr<PeakList> list(new PeakList(pool, group, peaks, scan.precursorMz, static_cast<int16_t>(2)));
    list->setId(scan.id);
    lists.push_back(list);
    trip.written.push_back(std::stod(PAL::generalText(scan.precursorMz, 8)));
  }
  PeakListFmtOpts format;
  format.setSeparateMultiPrecursorCharges(true);
  std::ostringstream out;
  PeakListExport::exportPeakLists(out, lists, format, EventSocketPtr(), EventSocketPtr());
  const std::string ours = folder + "/ours.mgf";
  writeFile(ours, out.str());
  const std::string converted = folder + "/converted.mgf";
  trip.conversion = runTool({kFileConverter, "-in", ours, "-out", converted}, folder + "/convert.log");
  std::ifstream in(converted);
  std::ostringstream text;
  text << in.rdbuf();
  trip.read = precursorsOf(text.str());
  return trip;
}

}  // namespace export_test
