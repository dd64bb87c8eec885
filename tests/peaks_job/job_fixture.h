#pragma once
// An in-memory data source for the grouping and job tests: a scan table and one profile
// spectrum per scan, served through the same locked calls as a plug-in, with a count of the
// spectrum fetches per scan, a format per scan, a latch that holds the fetch of one scan until the test opens
// it, and a scan whose fetch fails with an application error.

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "ds/datasource_intf.h"
#include "eng/data_source_header.h"
#include "eng/proc_opts.h"
#include "eng/scan_colln.h"
#include "eng/scan_pool.h"
#include "pal/app_error.h"
#include "synthetic_profile.h"

namespace job_test {

using peaks_test::Envelope;

constexpr int32_t kInjectedHresult = static_cast<int32_t>(0x80040845);

class FakeSource : public raxoeng::DataSourceIntf {
public:
  void openForBrowse(const std::wstring&, int32_t, const raxoeng::EventSocketPtr&) override {}
  raxoeng::ScanTable open(const std::wstring&, int32_t, const raxoeng::OpenParams&, const raxoeng::EventSocketPtr&,
                          const raxoeng::ProgressPtr&) override
  {
    return raxoeng::ScanTable(new std::vector<raxoeng::ScanHeader>(headers));
  }
  int32_t getSampleCount() override { return 1; }
  raxoeng::HeaderInfo getHeaderInfo() override { return raxoeng::HeaderInfo(); }
  bool isDataAcquisitionComplete() override { return true; }
  bool isCentroided() override { return false; }
  int32_t getExperimentType() override { return 0; }
  int32_t getTICStyle() override { return 1; }
  void getRawSpecInfo(uint32_t id, raxoeng::RawSpecInfo& info) override
  {
    info.pointCount = static_cast<int32_t>(spectra[id].size());
    info.centroided = false;
  }
  raxoeng::DsSpectrumPtr getRawSpectrum(uint32_t id, const raxoeng::EventSocketPtr&) override
  {
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      ++m_fetches[id];
      if (id == blockId) {
        m_entered = true;
        m_changed.notify_all();
        m_changed.wait_for(lock, std::chrono::seconds(20), [this] { return m_released; });
      }
    }
    if (id == failId) {
      throw PAL::AppError(failHresult, PAL::Message(0xC8020045), __LINE__, "job_fixture");
    }
    raxoeng::DsSpectrumPtr record(new raxoeng::DsSpectrum());
    const auto format = formats.find(id);
    record->formatCode = format == formats.end() ? 1 : format->second;
    record->profileState = record->formatCode == 1 ? 0 : 1;
    record->stepValue = record->formatCode == 1 ? 0.1 : 0.0;
    *record->points = spectra[id];
    return record;
  }

  // Waits (at most 20 s) until the worker is inside the held fetch.
  bool waitEntered()
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(20), [this] { return m_entered; });
  }
  void release()
  {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_released = true;
    m_changed.notify_all();
  }
  int fetches(uint32_t id)
  {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_fetches[id];
  }

  std::vector<raxoeng::ScanHeader> headers;
  std::map<uint32_t, raxoeng::SpectrumPoints> spectra;
  // Spectrum formats other than 1 (a linear profile of stepping 0.1), by scan id.
  std::map<uint32_t, int32_t> formats;
  uint32_t blockId = 0;
  uint32_t failId = 0;
  int32_t failHresult = kInjectedHresult;  // the error the read of failId throws

private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::map<uint32_t, int> m_fetches;
  bool m_entered = false;
  bool m_released = false;
};

inline raxoeng::SpectrumPoints profile(const std::vector<Envelope>& envelopes, uint32_t seed = 7)
{
  return peaks_test::syntheticProfile(300.0, 1200.0, 10.0, envelopes, 20.0, 2.0, seed);
}

// A run built scan by scan; pool() makes the scan pool once the table is complete.
struct TestRun {
  PAL::SmartPtr<FakeSource> source{new FakeSource()};
  PAL::SmartPtr<raxoeng::ScanPool> pool;

  void add(uint32_t id, const raxoeng::ScanType& type, double mz, int16_t charge, uint32_t survey,
           const raxoeng::SpectrumPoints& points)
  {
    raxoeng::ScanHeader header;
    header.id = id;
    header.scanType = type;
    header.retentionTime = 10.0 * id;
    header.intensity = 1000.0;
    header.precursorMz = mz;
    header.precursorCharge = charge;
    header.precursorId = survey;
    source->headers.push_back(header);
    source->spectra[id] = points;
  }
  void ms1(uint32_t id, const std::vector<Envelope>& envelopes = {{600.3, 2, 20000.0, 0.3}})
  {
    add(id, raxoeng::ScanType(0, 1, 0), 0.0, raxoeng::kUnknownCharge, raxoeng::kUnknownScanId, profile(envelopes, id));
  }
  void ms2(uint32_t id, double mz, int16_t charge, uint32_t survey = raxoeng::kUnknownScanId)
  {
    add(id, raxoeng::ScanType(0, 2, 0), mz, charge, survey,
        profile({{450.2, 1, 15000.0, 0.3}, {700.4, 1, 12000.0, 0.3}}, id));
  }

  PAL::SmartPtr<raxoeng::ScanCollection> all()
  {
    if (!pool) makePool();
    return PAL::SmartPtr<raxoeng::ScanCollection>(new raxoeng::ScanCollection(pool));
  }
  PAL::SmartPtr<raxoeng::ScanCollection> only(const std::set<int32_t>& ids)
  {
    if (!pool) makePool();
    return PAL::SmartPtr<raxoeng::ScanCollection>(new raxoeng::ScanCollection(pool, ids));
  }

private:
  void makePool()
  {
    raxoeng::ScanTable table(new std::vector<raxoeng::ScanHeader>(source->headers));
    pool.reset(new raxoeng::ScanPool(PAL::SmartPtr<raxoeng::DataSourceIntf>(source), table, 1, L"",
                                     PAL::SmartPtr<raxoeng::DataSourceHeader>(
                                         new raxoeng::DataSourceHeader(raxoeng::HeaderInfo())),
                                     raxoeng::EventSocketPtr()));
  }
};

// Options that make every choice of the grouping explicit.
inline raxoeng::ProcOpts groupingOptions(int32_t ms1Method, int32_t msmsMethod)
{
  const raxoeng::ScanType ms = raxoeng::optionScanType(1);
  const raxoeng::ScanType msms = raxoeng::optionScanType(2);
  raxoeng::ProcOpts options;
  options.setAggregationMethod(ms, ms1Method);
  options.setAggregationMethod(msms, msmsMethod);
  options.setMaxPeakCharge(ms, 2);
  options.setMaxPeakCharge(msms, 2);
  options.setMinPeakCount(ms, 1);
  options.setMinPeakCount(msms, 1);
  options.setUsePrecursorAsMaxCharge(msms, false);
  options.setPrecursorChargeSources(msms, {raxoeng::kChargeSourceFile});
  options.setPrecursorDefaultChargeRange(msms, 2, 3);
  options.setIgnoreSingleChargedPrecursor(msms, false);
  options.setRedeterminePrecursorMZ(msms, false);
  options.setPrecursorMZTolerance(msms, 0.5);
  options.setPrecursorMassRange(100.0, 10000.0);
  options.setPrecursorGroupingTolerance(0.5);
  options.setMaxIntermediateScans(2);
  options.setMinScansInGroup(1);
  return options;
}

}  // namespace job_test
