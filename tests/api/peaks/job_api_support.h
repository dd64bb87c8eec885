#pragma once
// Helpers of the tests that run peak-detection jobs through the processing driver: scans of
// the in-memory data source as a COM scan collection, engine options put into a driver, and
// waiting for a job while the thread pumps its messages.

#include "job_fixture.h"
#include "peaks_api_support.h"
#include "private_access.h"
#include "processing_options.h"
#include "scan_colln.h"

namespace peakapi {

inline ComPtr<IScanCollection> comScans(const PAL::SmartPtr<raxoeng::ScanCollection>& scans) {
  return ComPtr<IScanCollection>::queryFrom(raxoapi::ScanCollection::create(scans).get());
}

// A writable ProcessingOptions object holding `options`.
inline ComPtr<IProcessingOptions> comOptions(const raxoeng::ProcOpts& options) {
  ComPtr<IProcessingOptions> object;
  EXPECT_EQ(CoCreateInstance(CLSID_ProcessingOptions, nullptr, CLSCTX_INPROC_SERVER, IID_IProcessingOptions,
                             object.putVoid()),
            S_OK);
  ComPtr<IProcessingOptions2> held;
  raxoapi::reachImplementation<raxoapi::ProcessingOptions>(object.get(), held)->assignOptions(options, false);
  return object;
}

// The engine options behind a ProcessingOptions object.
inline raxoeng::ProcOpts engineOptions(IProcessingOptions* options) {
  ComPtr<IProcessingOptions2> held;
  return raxoapi::reachImplementation<raxoapi::ProcessingOptions>(options, held)->copyOptions();
}

inline raxoProcessingStatus_e statusOf(IPeakListCollection* lists) {
  raxoProcessingStatus_e status = raxoProcessingStatusUnknown;
  EXPECT_EQ(lists->get_Status(&status), S_OK);
  return status;
}

// Polls Status every 100 ms while pumping, as the desktop program does; the final status
// (still 0 when 30 s passed).
inline raxoProcessingStatus_e waitDone(IPeakListCollection* lists) {
  apitest::pumpUntil([&] { return statusOf(lists) != raxoProcessingStatusInProgress; });
  return statusOf(lists);
}

inline LONG countOf(IPeakListCollection* lists) {
  LONG count = -1;
  EXPECT_EQ(lists->get_Count(&count), S_OK);
  return count;
}

inline LONG contextOf(IPeakListCollection* lists) {
  LONG id = 0;
  EXPECT_EQ(lists->get_ContextId(&id), S_OK);
  return id;
}

// Four MS scans, each its own group (aggregation none), two or more peaks each.
inline void fourScans(job_test::TestRun& run) {
  for (uint32_t id = 1; id <= 4; ++id) run.ms1(id, {{500.25 + id, 1, 20000.0, 0.3}, {800.4, 2, 16000.0, 0.3}});
}

// Four MS/MS scans of different precursors (charge 2 from the file), each its own group.
inline void fourMsmsScans(job_test::TestRun& run) {
  for (uint32_t id = 1; id <= 4; ++id) run.ms2(id, 450.25 + 100.0 * id, 2);
}

inline raxoeng::ProcOpts eachScanAlone() { return job_test::groupingOptions(0, 0); }

// A driver with `options`.
inline ComPtr<IStrovel3> newDriver(const raxoeng::ProcOpts& options) {
  ComPtr<IStrovel3> driver;
  EXPECT_EQ(CoCreateInstance(CLSID_Strovel, nullptr, CLSCTX_INPROC_SERVER, IID_IStrovel3, driver.putVoid()), S_OK);
  EXPECT_EQ(driver->put_ProcessingOptions(comOptions(options).get()), S_OK);
  return driver;
}

inline ComPtr<IPeakListCollection2> startJob(IStrovel* driver, const PAL::SmartPtr<raxoeng::ScanCollection>& scans) {
  ComPtr<IPeakListCollection> lists;
  EXPECT_EQ(driver->CreatePeakLists(comScans(scans).get(), lists.put()), S_OK);
  return ComPtr<IPeakListCollection2>::queryFrom(lists.get());
}

}  // namespace peakapi
