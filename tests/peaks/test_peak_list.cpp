// Peak lists: charges, ids, titles, scan runs and precursor intensity over a small scan pool.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ds/datasource_intf.h"
#include "ds/types.h"
#include "eng/peak_colln.h"
#include "eng/peak_list.h"
#include "eng/peak_list_fmt_opts.h"
#include "eng/proc_opts.h"
#include "eng/scan.h"
#include "eng/scan_group.h"
#include "eng/scan_pool.h"
#include "pal/app_error.h"
#include "pal/assert_failure.h"

namespace {

using PAL::SmartPtr;
using raxoeng::PeakColln;
using raxoeng::PeakList;
using raxoeng::PeakListFmtOpts;
using raxoeng::ScanGroup;
using raxoeng::ScanPool;

// Tests the peak list built over a small in-memory pool of scans: its charges, id, title, run
// texts and precursor values. Each test turns a table of scan specs into scan headers and a pool,
// picks scans by id into a group, and wraps that group with an empty peak collection in a list.
// The data source below supplies no spectra, so the expected values follow from the headers and
// constructor arguments. Refused calls run through two helpers that turn the exception into a text
// or a code to compare.
const int16_t U = raxoeng::kUnknownCharge;

// An open data source whose scans come from the pool's table only.
class TableIntf : public raxoeng::DataSourceIntf {
public:
  void openForBrowse(const std::wstring&, int32_t, const raxoeng::EventSocketPtr&) override {}
  raxoeng::ScanTable open(const std::wstring&, int32_t, const raxoeng::OpenParams&, const raxoeng::EventSocketPtr&,
                          const raxoeng::ProgressPtr&) override
  {
    return raxoeng::ScanTable(new std::vector<raxoeng::ScanHeader>());
  }
  int32_t getSampleCount() override { return 1; }
  raxoeng::HeaderInfo getHeaderInfo() override { return raxoeng::HeaderInfo(); }
  bool isDataAcquisitionComplete() override { return true; }
  bool isCentroided() override { return true; }
  int32_t getExperimentType() override { return 0; }
  int32_t getTICStyle() override { return 1; }
  void getRawSpecInfo(uint32_t, raxoeng::RawSpecInfo& info) override { info.pointCount = 0; }
  raxoeng::DsSpectrumPtr getRawSpectrum(uint32_t, const raxoeng::EventSocketPtr&) override
  {
    return raxoeng::DsSpectrumPtr(new raxoeng::DsSpectrum());
  }
};

struct ScanSpec {
  uint32_t id;
  double seconds;
  int16_t level;
  double intensity;
  int32_t cycle;  // label kind 0: period 0, this cycle, experiment 2
};

// A pool of the given scans in a data source of `format` at `path`.
struct Pool {
  SmartPtr<TableIntf> intf{new TableIntf()};
  SmartPtr<ScanPool> pool;
  // One options object, shared by the groups this pool makes.
  SmartPtr<raxoeng::ProcOpts> options{new raxoeng::ProcOpts()};

  Pool(const std::vector<ScanSpec>& scans, int32_t format, const std::wstring& path = L"/data/run.wiff")
  {
    std::vector<raxoeng::ScanHeader> headers;
    for (const ScanSpec& s : scans) {
      raxoeng::ScanHeader h;
      h.id = s.id;
      h.scanType = raxoeng::ScanType(0, s.level, 0);
      h.retentionTime = s.seconds;
      h.intensity = s.intensity;
      h.precursorMz = s.level > 1 ? 500.25 : 0.0;
      // Scans above level 1 get the same precursor, m/z 500.25 with charge 2; level 1 scans get
      // m/z 0 and the unknown charge.
      h.precursorCharge = s.level > 1 ? 2 : U;
      h.label.kind = 0;
      h.label.pce.period = 0;
      h.label.pce.cycle = s.cycle;
      h.label.pce.experiment = 2;
      headers.push_back(h);
    }
    raxoeng::ScanTable table(new std::vector<raxoeng::ScanHeader>(headers));
    SmartPtr<raxoeng::DataSourceHeader> header(new raxoeng::DataSourceHeader(raxoeng::HeaderInfo()));
    pool.reset(new ScanPool(SmartPtr<raxoeng::DataSourceIntf>(intf), table, format, path, header,
                            raxoeng::EventSocketPtr()));
  }

  // Each scan is added with the precursor m/z from its header but with the caller's charge, so the
  // charge 2 in the header of a level 2 scan is not used here.
  SmartPtr<ScanGroup> group(const std::vector<uint32_t>& ids, int16_t charge = U, int32_t groupId = 1) const
  {
    SmartPtr<ScanGroup> g(new ScanGroup(groupId, options));
    for (uint32_t id : ids) {
      SmartPtr<raxoeng::Scan> scan = pool->scan(static_cast<int32_t>(id));
      g->addScan(scan, scan->precursorMz(), charge, raxoeng::EventSocketPtr());
    }
    return g;
  }

  // The precursor m/z goes to the list only, so it can differ from that of the scans: 0.0 over
  // scans at 500.25, for example.
  SmartPtr<PeakList> list(const std::vector<uint32_t>& ids, double precursorMz = 0.0, int16_t charge = U) const
  {
    return SmartPtr<PeakList>(new PeakList(pool, group(ids, charge), SmartPtr<PeakColln>(new PeakColln()),
                                           precursorMz, charge));
  }
};

// Returns the message, not just the fact of a failure, so a test can tell which check refused the
// call. Exceptions of unrelated types pass through and fail the test.
std::wstring assertText(const std::function<void()>& f)
{
  try {
    f();
  } catch (const PAL::AssertFailure& e) {
    return e.message();
  }
  return L"(none)";
}

int32_t appError(const std::function<void()>& f)
{
  try {
    f();
  } catch (const PAL::AppError& e) {
    return e.hresult();
  }
  return 0;
}

// Times are minutes times 60 because headers hold seconds. The first has more digits than a title
// prints, so rounding shows: 12.345678 min is 740.74068 s.
const std::vector<ScanSpec> kAnalystScans = {{1234, 12.345678 * 60.0, 1, 10.0, 55}, {1240, 12.4012 * 60.0, 1, 20.0, 58}};

}  // namespace

TEST(PeakList, ChargesStayAscendingWithoutRepeats)
{
  Pool p(kAnalystScans, 1);
  SmartPtr<PeakList> list = p.list({1234});
  // The list was built with the unknown charge, which must not be stored as a charge.
  EXPECT_EQ(list->precursorChargeCount(), 0u);
  list->addPrecursorCharge(2);
  list->addPrecursorCharge(3);
  // Adding 1 after 2 and 3 needs an insertion at the front; appending would leave 2, 3, 1.
  list->addPrecursorCharge(1);
  EXPECT_EQ(list->chargeVector(), (std::vector<int16_t>{1, 2, 3}));
  EXPECT_EQ(list->precursorCharges(), (std::set<int16_t>{1, 2, 3}));
  EXPECT_EQ(assertText([&] { list->addPrecursorCharge(2); }), L"Duplicate precursor charge");
  EXPECT_EQ(assertText([&] { list->addPrecursorCharge(U); }), L"Unknown precursor charge");
  // The two refused calls must leave the charges as they were.
  EXPECT_EQ(list->chargeVector(), (std::vector<int16_t>{1, 2, 3}));
}

TEST(PeakList, FindPrecursorCharge)
{
  Pool p(kAnalystScans, 1);
  SmartPtr<PeakList> list = p.list({1234}, 500.0, 2);
  list->addPrecursorCharge(3);
  // With true, the unknown charge yields the end iterator; with false, it throws the same code as
  // a charge that is absent.
  EXPECT_EQ(list->findPrecursorCharge(U, true), list->chargeVector().end());
  EXPECT_EQ(*list->findPrecursorCharge(3, false), 3);
  EXPECT_EQ(appError([&] { list->findPrecursorCharge(4, false); }), int32_t(0x8004080E));
  EXPECT_EQ(appError([&] { list->findPrecursorCharge(U, false); }), int32_t(0x8004080E));
}

TEST(PeakList, ArchiveAndLinkedConstructors)
{
  Pool p(kAnalystScans, 1);
  SmartPtr<PeakColln> peaks(new PeakColln());
  // A single unknown charge in the set refuses the whole construction.
  EXPECT_EQ(assertText([&] { PeakList(p.pool, p.group({1234}), peaks, 500.0, std::set<int16_t>{2, U}); }),
            L"Unknown precursor charge");
  SmartPtr<PeakList> base(new PeakList(p.pool, p.group({1234}), peaks, 500.0, std::set<int16_t>{3, 2}));
  EXPECT_EQ(base->chargeVector(), (std::vector<int16_t>{2, 3}));

  // A linked list shares the peaks and precursor m/z of its base but takes its charge from its own
  // group: 4, not the base's 2 and 3.
  PeakList linked(base, p.group({1240}, 4, 2));
  EXPECT_TRUE(linked.isLinked());
  EXPECT_EQ(linked.peaks().get(), peaks.get());
  EXPECT_EQ(linked.precursorMZ(), 500.0);
  EXPECT_EQ(linked.chargeVector(), (std::vector<int16_t>{4}));
  EXPECT_EQ(assertText([&] { PeakList(base, p.group({1240}, U, 3)); }), L"Unknown precursor charge");
}

TEST(PeakList, IdIsSetOnceAndNeverZero)
{
  Pool p(kAnalystScans, 1);
  SmartPtr<PeakList> list = p.list({1234});
  EXPECT_EQ(assertText([&] { list->id(); }), L"Id not assigned");
  EXPECT_EQ(assertText([&] { list->setId(0); }), L"Invalid Id");
  list->setId(7);
  EXPECT_EQ(list->id(), 7u);
  EXPECT_EQ(assertText([&] { list->setId(8); }), L"Id already assigned");
  EXPECT_EQ(list->id(), 7u);
}

TEST(PeakList, TitleOfTwoScansWithDefaultOptions)
{
  Pool p(kAnalystScans, 1);
  SmartPtr<PeakList> list = p.list({1234, 1240});
  // The default options prefix the title with the id, so it must be set first.
  list->setId(7);
  EXPECT_EQ(list->title(PeakListFmtOpts()),
            L"7: Sum of 2 scans in range 1234 (rt=12.3457, p=0, c=55, e=2) to 1240 (rt=12.4012, p=0, c=58, e=2)");
}

TEST(PeakList, TitleVariants)
{
  Pool p(kAnalystScans, 1, L"/data/run one.wiff");
  SmartPtr<PeakList> list = p.list({1234});
  PeakListFmtOpts bare;
  bare.setTitleIncludeScanLabel(false);
  bare.setTitlePrefixPeakListNumber(false);
  EXPECT_EQ(list->title(bare), L"Scan 1234 (rt=12.3457)");
  // The same list without an id had a title above only because the prefix was off.
  EXPECT_EQ(assertText([&] { list->title(PeakListFmtOpts()); }), L"Id not assigned");

  PeakListFmtOpts named = bare;
  named.setTitleIncludeDataSourceName(true);
  // Unit 3 prints seconds, again to six significant digits: 740.74068 becomes 740.741.
  named.setTitleTimeUnits(3);
  EXPECT_EQ(list->title(named), L"Scan 1234 (rt=740.741) [/data/run one.wiff]");

  // Format 2 reads function and index labels: a period label is the wrong kind.
  Pool masslynx(kAnalystScans, 2);
  PeakListFmtOpts labelled = bare;
  labelled.setTitleIncludeScanLabel(true);
  EXPECT_EQ(appError([&] { masslynx.list({1234})->title(labelled); }), int32_t(0x80040807));
  // Other formats show no label parts.
  Pool text(kAnalystScans, 9);
  EXPECT_EQ(text.list({1240})->title(labelled), L"Scan 1240 (rt=12.4012)");
  // A null scan gives an empty title instead of an error.
  EXPECT_EQ(PeakList::scanTitle(SmartPtr<raxoeng::Scan>(), labelled, 1), L"");
}

TEST(PeakList, ScanIdsAndTimesAsRuns)
{
  const std::vector<ScanSpec> scans = {
      {3, 10.0, 1, 1.0, 1}, {4, 11.0, 1, 1.0, 2}, {5, 12.0, 1, 1.0, 3}, {10, 600.1, 1, 1.0, 4},
      {11, 601.2, 1, 1.0, 5}, {12, 602.3, 1, 1.0, 6}, {15, 605.0, 1, 1.0, 7}};
  Pool p(scans, 9);
  struct Case {
    std::vector<uint32_t> ids;
    const wchar_t* idText;
    const wchar_t* timeText;
  };
  // Consecutive ids join into a run and the times follow the same grouping: 10, 11, 12 join, 15
  // starts anew. In the last case scan 4 is in the pool but not in the list, so 3 and 5 stay
  // apart.
  const std::vector<Case> cases = {
      {{10, 11, 12, 15}, L"10-12,15", L"600.1-602.3,605"},
      {{3, 4, 5}, L"3-5", L"10-12"},
      {{3}, L"3", L"10"},
      {{3, 5}, L"3,5", L"10,12"},
  };
  for (const Case& c : cases) {
    std::wstring ids;
    std::wstring times;
    p.list(c.ids)->scanIdsAndTimes(ids, times);
    EXPECT_EQ(ids, c.idText);
    EXPECT_EQ(times, c.timeText);
  }
}

TEST(PeakList, PrecursorIntensityAndScanType)
{
  const std::vector<ScanSpec> scans = {{1, 1.0, 1, 1000.0, 1}, {10, 2.0, 2, 100.0, 1}, {11, 3.0, 2, 250.5, 1}};
  Pool p(scans, 9);
  // The sum over the scans: 100 + 250.5 = 350.5.
  EXPECT_EQ(p.list({10, 11}, 500.25, 2)->precursorIntensity(), 350.5);
  // A list precursor m/z of 0 gives intensity 0, although the same scans have intensities.
  EXPECT_EQ(p.list({10, 11}, 0.0, 2)->precursorIntensity(), 0.0);
  EXPECT_EQ(p.list({10, 11}, 500.25, 2)->scanType(), raxoeng::ScanType(0, 2, 0));
  EXPECT_EQ(appError([&] { p.list({1})->fitData(); }), int32_t(0x80040850));
}
