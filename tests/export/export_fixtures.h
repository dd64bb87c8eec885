/*
 * Builds peak lists in memory, without reading a data file, and offers small helpers for checking
 * what is made of them. Source turns scan headers into a pool and hands out scan groups that share
 * its processing options. The list builders join that pool, a group and a peak collection into a
 * PeakList and then assign its id. ListTarget receives lists and options and lets a test look at
 * them afterwards. The remaining helpers turn thrown errors and text output into plain values that
 * a test can compare.
 */
#pragma once
// Peak lists built by hand for the export and archive tests: a small scan pool over a fake
// data-source interface, scan groups, peak collections and lists with assigned ids, and a
// list target that plays the peak-list collection for the archive reader.

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ds/datasource_intf.h"
#include "ds/types.h"
#include "eng/peak.h"
#include "eng/peak_colln.h"
#include "eng/peak_list.h"
#include "eng/pkl_arc_target.h"
#include "eng/proc_opts.h"
#include "eng/scan.h"
#include "eng/scan_group.h"
#include "eng/scan_pool.h"
#include "pal/app_error.h"
#include "pal/assert_failure.h"
#include "pal/message.h"
#include "pal/smart_ptr.h"

namespace export_test {

using PAL::SmartPtr;
using raxoeng::Peak;
using raxoeng::PeakColln;
using raxoeng::PeakList;
using raxoeng::ProcOpts;
using raxoeng::ScanGroup;
using raxoeng::ScanPool;
using ListVector = std::vector<SmartPtr<PeakList>>;

// A data source that is already open: scans come from the pool's table, never from here.
class FakeIntf : public raxoeng::DataSourceIntf {
public:
  void openForBrowse(const std::wstring&, int32_t, const raxoeng::EventSocketPtr&) override {}
  raxoeng::ScanTable open(const std::wstring&, int32_t, const raxoeng::OpenParams&, const raxoeng::EventSocketPtr&,
                          const raxoeng::ProgressPtr&) override
  {
    // The table is empty but not null.
    return raxoeng::ScanTable(new std::vector<raxoeng::ScanHeader>());
  }
  int32_t getSampleCount() override { return 1; }
  raxoeng::HeaderInfo getHeaderInfo() override { return raxoeng::HeaderInfo(); }
  bool isDataAcquisitionComplete() override { return true; }
  bool isCentroided() override { return true; }
  int32_t getExperimentType() override { return 0; }
  int32_t getTICStyle() override { return 1; }
  // Zero points agrees with the empty spectrum returned below; the other fields of info keep what
  // the caller put there.
  void getRawSpecInfo(uint32_t, raxoeng::RawSpecInfo& info) override { info.pointCount = 0; }
  raxoeng::DsSpectrumPtr getRawSpectrum(uint32_t, const raxoeng::EventSocketPtr&) override
  {
    return raxoeng::DsSpectrumPtr(new raxoeng::DsSpectrum());
  }
};

// Sets only the fields the fixtures need and leaves the rest at their defaults. Survey scans pass
// 0.0 and the unknown charge because they have no precursor.
inline raxoeng::ScanHeader scanHeader(uint32_t id, int16_t level, double rt, double intensity, double precursorMz,
                                      int16_t charge, int32_t polarity = 0)
{
  raxoeng::ScanHeader h;
  h.id = id;
  h.scanType = raxoeng::ScanType(0, level, polarity);
  h.retentionTime = rt;
  h.intensity = intensity;
  h.precursorMz = precursorMz;
  h.precursorCharge = charge;
  return h;
}

// The member initialisers run before either constructor body, so the interface already exists when
// open() passes it to the pool.
struct Source {
  SmartPtr<FakeIntf> intf{new FakeIntf()};
  SmartPtr<ScanPool> pool;
  SmartPtr<ProcOpts> options{new ProcOpts()};

  // Survey scan 1 and 2 (MS), MS/MS scans 10, 11, 12 and 15 at 500.25 (charge 2), scan 20
  // at 800.5; retention times 600.1, 601.2, 602.3, 605 seconds for 10, 11, 12, 15.
  explicit Source(const std::wstring& path = L"/data/run one/sample.mzXML", int32_t polarity = 0)
  {
    // Polarity 1 turns the known precursor charges to -2. The ids have gaps, for example position
    // 2 holds id 10, so an id cannot stand in for a table index.
    std::vector<raxoeng::ScanHeader> headers = {
        scanHeader(1, 1, 590.0, 1000.0, 0.0, raxoeng::kUnknownCharge, polarity),
        scanHeader(2, 1, 595.5, 2000.0, 0.0, raxoeng::kUnknownCharge, polarity),
        scanHeader(10, 2, 600.1, 100.0, 500.25, polarity == 1 ? -2 : 2, polarity),
        scanHeader(11, 2, 601.2, 200.0, 500.25, polarity == 1 ? -2 : 2, polarity),
        scanHeader(12, 2, 602.3, 300.0, 500.25, polarity == 1 ? -2 : 2, polarity),
        scanHeader(15, 2, 605.0, 50.5, 500.25, polarity == 1 ? -2 : 2, polarity),
        scanHeader(20, 2, 1234.5678, 7.0, 800.5, raxoeng::kUnknownCharge, polarity),
    };
    open(headers, path);
  }

  // A pool of these scans.
  Source(const std::vector<raxoeng::ScanHeader>& headers, const std::wstring& path) { open(headers, path); }

  // Copies the headers into a new table and replaces the pool, while the interface and the options
  // stay the same objects.
  void open(const std::vector<raxoeng::ScanHeader>& headers, const std::wstring& path)
  {
    raxoeng::ScanTable table(new std::vector<raxoeng::ScanHeader>(headers));
    // The angle brackets in the sample name are markup characters, so a writer of XML or HTML has
    // to escape them.
    raxoeng::HeaderInfo info{{0, L"Sample <A>"}, {4, L"J. Smith"}, {6, L"QSTAR"}};
    SmartPtr<raxoeng::DataSourceHeader> header(new raxoeng::DataSourceHeader(info));
    pool.reset(new ScanPool(SmartPtr<raxoeng::DataSourceIntf>(intf), table, 9, path, header,
                            raxoeng::EventSocketPtr()));
  }

  // The charge given here applies to each scan in the group, whatever its header says. A negative
  // adjustedMz means that each scan brings its own precursor m/z, so group(3, {10}, 2) adds scan
  // 10 at 500.25; 0.0 counts as a given value.
  SmartPtr<ScanGroup> group(int32_t id, const std::vector<uint32_t>& scans, int16_t charge,
                            double adjustedMz = -1.0) const
  {
    SmartPtr<ScanGroup> g(new ScanGroup(id, options));
    for (uint32_t scanId : scans) {
      SmartPtr<raxoeng::Scan> scan = pool->scan(static_cast<int32_t>(scanId));
      g->addScan(scan, adjustedMz >= 0.0 ? adjustedMz : scan->precursorMz(), charge, raxoeng::EventSocketPtr());
    }
    return g;
  }
};

// Only m/z, area, charge and the ignore flag vary. Sigma has many digits so that rounding in
// written output shows up, and the rank of 1 is a placeholder for callers that number their peaks.
inline Peak peak(double mz, double area, int16_t charge, bool ignore = false)
{
  Peak p;
  p.mz = mz;
  p.area = area;
  p.sigma = 0.0123456789;
  p.rho = 0.75;
  p.snRatio = 12.5;
  p.rank = 1;
  p.selector = 0;
  p.charge = charge;
  p.ignore = ignore;
  return p;
}

inline SmartPtr<PeakColln> peaks(const std::vector<Peak>& values)
{
  SmartPtr<PeakColln> c(new PeakColln());
  c->peaks() = values;
  return c;
}

// The standard MS/MS peaks: four written, one ignored.
inline std::vector<Peak> msmsPeaks()
{
  std::vector<Peak> v = {peak(175.119, 1520.5, 1), peak(262.151, 830.25, 1), peak(333.2, 99.0, 2, true),
                         peak(401.7345678, 12345.678, 2), peak(802.4123, 77.125, 1)};
  // Ranks follow list order and count the ignored peak, which takes rank 3, so the peaks that are
  // written carry 1, 2, 4 and 5.
  for (std::size_t i = 0; i < v.size(); ++i) v[i].rank = static_cast<uint32_t>(i + 1);
  return v;
}

// List 3: precursor 500.25, charges 2 and 3, scan 10.
inline SmartPtr<PeakList> msmsList(const Source& s, uint32_t id = 3, std::vector<uint32_t> scans = {10})
{
  // The id names both the group and the list. The list's precursor stays at 500.25 whatever scans
  // are passed, while the group takes each scan's own m/z.
  SmartPtr<PeakList> list(new PeakList(s.pool, s.group(static_cast<int32_t>(id), scans, 2), peaks(msmsPeaks()),
                                       500.25, static_cast<int16_t>(2)));
  // The constructor takes a single charge, so the second one is added afterwards.
  list->addPrecursorCharge(3);
  list->setId(id);
  return list;
}

// An MS list from survey scans 1 and 2.
inline SmartPtr<PeakList> msList(const Source& s, uint32_t id = 1)
{
  // Zero m/z and the unknown charge are passed for each scan as well as for the list, since survey
  // scans have no precursor.
  SmartPtr<ScanGroup> g(new ScanGroup(static_cast<int32_t>(id), s.options));
  g->addScan(s.pool->scan(1), 0.0, raxoeng::kUnknownCharge, raxoeng::EventSocketPtr());
  g->addScan(s.pool->scan(2), 0.0, raxoeng::kUnknownCharge, raxoeng::EventSocketPtr());
  SmartPtr<PeakList> list(new PeakList(s.pool, g, peaks({peak(400.5, 10.0, 1), peak(500.75, 20.0, 2)}), 0.0,
                                       raxoeng::kUnknownCharge));
  list->setId(id);
  return list;
}

// Plays the peak-list collection for the archive reader.
class ListTarget : public raxoeng::PklArcTarget {
public:
  ListVector lists;
  ProcOpts options;
  bool optionsSet = false;

  std::size_t count() const override { return lists.size(); }
  // Keeps the order of arrival and does not check for duplicate ids.
  void add(const SmartPtr<PeakList>& list) override { lists.push_back(list); }
  SmartPtr<PeakList> byId(uint32_t id) const override
  {
    // A linear search that returns the first match if an id occurs twice. An unknown id throws an
    // AppError with the id in its message and never yields a null pointer.
    for (const SmartPtr<PeakList>& list : lists) {
      if (list->id() == id) return list;
    }
    throw PAL::AppError(static_cast<int32_t>(0x80040831), PAL::Message(0xC8020031).arg(id), __LINE__, "test");
  }
  void setProcOpts(const ProcOpts& o) override
  {
    options = o;
    // Lets a test tell options that were delivered from the default ones the member starts with.
    optionsSet = true;
  }
};

// Returns a fixed text when nothing is thrown, so a missing failure shows up as a mismatch in the
// comparison. Exceptions of other types pass through to the test.
inline std::wstring assertText(const std::function<void()>& f)
{
  try {
    f();
  } catch (const PAL::AssertFailure& e) {
    return e.message();
  }
  return L"(no failure)";
}

// Zero means that no AppError was thrown. The cast to unsigned lets results be compared with
// literals such as 0x80040831, which are negative as a signed HRESULT.
inline uint32_t appErrorCode(const std::function<void()>& f)
{
  try {
    f();
  } catch (const PAL::AppError& e) {
    return static_cast<uint32_t>(e.hresult());
  }
  return 0;
}

// A final newline adds no empty entry, but blank lines inside the text are kept: "a\n\nb\n" gives
// "a", "" and "b".
inline std::vector<std::string> lines(const std::string& text)
{
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

}  // namespace export_test
