// The processing driver through the COM interface: its own options, monitors and features,
// the fit data a job keeps when told to, spectra of one scan, of scan groups and of nothing,
// and chromatograms.

#include "eng/peak_detector.h"
#include "job_api_support.h"
#include "platform/registry/key.h"
#include "platform/registry/value.h"

#include <set>

namespace {

using apitest::ApiTest;
using com::ComPtr;
using optapi::listing;
using peakapi::waitDone;

// A client's own feature object, not one of the engine's.
class ClientFeatures final : public com::ObjectBase, public IStrovelFeatures {
 public:
  ClientFeatures() : ObjectBase(nullptr) {}
  COM_OBJECT_UNKNOWN()
  void* findInterface(REFIID iid) override {
    // Both ids lead to the same IStrovelFeatures subobject. The cast matters because the class has
    // two bases and the caller receives a bare void*, which must already point at the right one.
    return iid == IID_IStrovelFeatures || iid == IID_IDispatch ? static_cast<IStrovelFeatures*>(this) : nullptr;
  }
  // Automation is left out: the tests reach this object through its vtable, so these four methods
  // only have to exist.
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
  HRESULT Copy(IStrovelFeatures**) override { return E_NOTIMPL; }
  // Reports -1, the true value that the engine's own object gives too, whatever was put before.
  HRESULT get_RetainFitData(BOOL* pVal) override {
    *pVal = -1;
    return S_OK;
  }
  HRESULT put_RetainFitData(BOOL) override { return S_OK; }
};

registry::Key engineKey() {
  registry::Key key;
  registry::Key::create(registry::Hive::LocalMachine, L"SOFTWARE\\Halvorn\\RAXO", key);
  return key;
}

// Returns x before y, as LONG so that a test can compare the pair with plain numbers. Both start
// as Unknown, so a getter that writes nothing does not pass for a real unit.
template <class Values>
std::pair<LONG, LONG> unitsOf(Values* values) {
  raxoUnits_e x = raxoUnitsUnknown;
  raxoUnits_e y = raxoUnitsUnknown;
  EXPECT_EQ(values->get_XUnits(&x), S_OK);
  EXPECT_EQ(values->get_YUnits(&y), S_OK);
  return {x, y};
}

// Jobs here run without a latch, so there is nothing to unblock at the end; TearDown only has to
// pump until the sweep finds no released job before the base class tears down.
class StrovelTest : public ApiTest {
 protected:
  void TearDown() override {
    apitest::pumpUntil([] { return raxoeng::PeakDetector::sweepReleasedJobs() == 0; });
    ApiTest::TearDown();
  }
  ComPtr<IStrovel3> newDriver() { return create<IStrovel3>(CLSID_Strovel); }
};

TEST_F(StrovelTest, NewDriverHasNoMonitorsAndItsVersion) {
  ComPtr<IStrovel3> driver = newDriver();
  ComPtr<IMonitor> monitor;
  EXPECT_EQ(driver->get_LogMonitor(monitor.put()), S_OK);
  EXPECT_FALSE(monitor);
  EXPECT_EQ(driver->get_ProgressMonitor(monitor.put()), S_OK);
  EXPECT_FALSE(monitor);
  // Null is a valid monitor and means none, unlike null options or features, which give E_POINTER.
  EXPECT_EQ(driver->put_LogMonitor(nullptr), S_OK);
  EXPECT_EQ(driver->get_LogMonitor(monitor.put()), S_OK);
  EXPECT_FALSE(monitor);
  auto log = create<IMonitor>(CLSID_Monitor);
  EXPECT_EQ(driver->put_ProgressMonitor(log.get()), S_OK);
  EXPECT_EQ(driver->get_ProgressMonitor(monitor.put()), S_OK);
  // COM promises a stable pointer only for IUnknown, so identity is tested on that and not on the
  // two IMonitor pointers.
  EXPECT_EQ(ComPtr<IUnknown>::queryFrom(monitor.get()).get(), ComPtr<IUnknown>::queryFrom(log.get()).get());

  com::VariantHolder version;
  ASSERT_EQ(driver->get_Version(version.get()), S_OK);
  EXPECT_EQ(peakapi::elementsOf(*version.get(), VT_I4), (std::vector<std::wstring>{L"2", L"1", L"1", L"0"}));
}

// Follows one change through the copies: first is altered, second was taken before the change and
// third after it, and those two must still match. put_ProcessingOptions then carries the change
// into the driver, and a copy fetched afterwards shows it.
TEST_F(StrovelTest, ProcessingOptionsAreCopies) {
  ComPtr<IStrovel3> driver = newDriver();
  ComPtr<IProcessingOptions> first;
  ComPtr<IProcessingOptions> second;
  ASSERT_EQ(driver->get_ProcessingOptions(first.put()), S_OK);
  ASSERT_EQ(driver->get_ProcessingOptions(second.put()), S_OK);
  EXPECT_NE(first.get(), second.get());
  EXPECT_EQ(listing(first.get()), listing(second.get()));
  ComPtr<IMSProcessingOptions> ms;
  ASSERT_EQ(first->get_MS(ms.put()), S_OK);
  ASSERT_EQ(ms->put_UncentroidingHalfWidth(0.5), S_OK) << "a writable copy";
  ComPtr<IProcessingOptions> third;
  ASSERT_EQ(driver->get_ProcessingOptions(third.put()), S_OK);
  EXPECT_EQ(listing(second.get()), listing(third.get())) << "the change reached neither the driver nor the other";
  EXPECT_NE(listing(first.get()), listing(third.get()));
  ASSERT_EQ(driver->put_ProcessingOptions(first.get()), S_OK);
  ASSERT_EQ(driver->get_ProcessingOptions(third.put()), S_OK);
  EXPECT_EQ(listing(first.get()), listing(third.get())) << "until it is put back";
  EXPECT_EQ(driver->put_ProcessingOptions(nullptr), E_POINTER);
}

TEST_F(StrovelTest, RetainedFitDataAnswerTheTraces) {
  job_test::TestRun run;
  peakapi::fourScans(run);
  for (bool retain : {true, false}) {
    ComPtr<IStrovel3> driver = peakapi::newDriver(peakapi::eachScanAlone());
    ComPtr<IStrovelFeatures> features;
    ComPtr<IStrovelFeatures> same;
    ASSERT_EQ(driver->get_Features(features.put()), S_OK);
    ASSERT_EQ(driver->get_Features(same.put()), S_OK);
    // Features are shared where options are copied: the driver hands out the same object both
    // times, so the put below takes effect without being handed back to the driver.
    EXPECT_EQ(features.get(), same.get());
    ASSERT_EQ(features->put_RetainFitData(retain ? 1 : 0), S_OK);

    auto lists = peakapi::startJob(driver.get(), run.all());
    ASSERT_EQ(waitDone(lists.get()), raxoProcessingStatusCompleted);
    ComPtr<IPeakList> list;
    ASSERT_EQ(lists->get_Item(1, list.put()), S_OK);
    auto list3 = ComPtr<IPeakList3>::queryFrom(list.get());
    ComPtr<IPeak3> peak = peakapi::item(peakapi::peaksOf(list.get()).get(), 1);
    ComPtr<IXYTrace> peakTrace;
    ComPtr<IXYTrace> baseline;
    ComPtr<IXYTrace> summed;
    // The job completes either way; only the traces depend on the flag. Without it all three
    // getters give the same error, and the rest of the loop body is skipped because there are no
    // traces to look at.
    const HRESULT expected = retain ? S_OK : static_cast<HRESULT>(0x80040850u);
    EXPECT_EQ(peak->get_FitTrace(peakTrace.put()), expected);
    EXPECT_EQ(list3->get_BaselineFitTrace(baseline.put()), expected);
    EXPECT_EQ(list3->get_SummedFitTrace(summed.put()), expected);
    if (!retain) continue;
    for (IXYTrace* trace : {peakTrace.get(), baseline.get(), summed.get()}) {
      EXPECT_EQ(unitsOf(trace), std::make_pair(LONG{7}, LONG{9}));
      LONG count = 0;
      EXPECT_EQ(trace->get_Count(&count), S_OK);
      EXPECT_GT(count, 0);
    }
  }
}

TEST_F(StrovelTest, FeaturesFollowTheRegistry) {
  struct RegistryCase {
    const char* name;
    bool set;
    registry::Value value;
    BOOL expected;
  };
  // Only a DWORD counts: the string "1" reads as false, just like a missing value, while DWORD 1
  // comes out as -1. The value in the last row is never written, since its set is false.
  const RegistryCase cases[] = {{"dword 1", true, registry::Value::dword(1), -1},
                                {"dword 0", true, registry::Value::dword(0), 0},
                                {"string", true, registry::Value::string(L"1"), 0},
                                {"missing", false, registry::Value::dword(1), 0}};
  for (const RegistryCase& c : cases) {
    registry::Key key = engineKey();
    // Clears what the case before left; without it the missing case would find the string. As that
    // case comes last, no value stays behind for later tests.
    key.deleteValue(L"RetainFitData");
    if (c.set) {
      ASSERT_EQ(key.setValue(L"RetainFitData", c.value), 0);
    }
    auto features = create<IStrovelFeatures>(CLSID_StrovelFeatures);
    // 7 is neither of the expected answers, so an untouched variable fails the check.
    BOOL retain = 7;
    ASSERT_EQ(features->get_RetainFitData(&retain), S_OK);
    EXPECT_EQ(retain, c.expected) << c.name;
    ComPtr<IStrovelFeatures> copy;
    ASSERT_EQ(features->Copy(copy.put()), S_OK);
    ASSERT_EQ(copy->get_RetainFitData(&retain), S_OK);
    EXPECT_EQ(retain, c.expected) << c.name << " copy";
  }
}

TEST_F(StrovelTest, ClientFeaturesAreAcceptedButCannotRunAJob) {
  job_test::TestRun run;
  peakapi::fourScans(run);
  ComPtr<IStrovel3> driver = peakapi::newDriver(peakapi::eachScanAlone());
  ClientFeatures* own = nullptr;
  ASSERT_EQ(com::createObject(&own), S_OK);
  auto held = ComPtr<IStrovelFeatures>::attach(own);
  // The driver accepts this object and hands back the very same pointer; the refusal comes only
  // when a job is to start. CreatePeakLists then gives E_NOINTERFACE and leaves the out-pointer
  // empty.
  ASSERT_EQ(driver->putref_Features(held.get()), S_OK);
  ComPtr<IStrovelFeatures> back;
  ASSERT_EQ(driver->get_Features(back.put()), S_OK);
  EXPECT_EQ(back.get(), held.get());
  ComPtr<IPeakListCollection> lists;
  EXPECT_EQ(driver->CreatePeakLists(peakapi::comScans(run.all()).get(), lists.put()), E_NOINTERFACE);
  EXPECT_FALSE(lists);
  EXPECT_EQ(driver->putref_Features(nullptr), E_POINTER);
}

TEST_F(StrovelTest, SpectrumOfOneScanIsItsProcessedSpectrum) {
  job_test::TestRun run;
  peakapi::fourScans(run);
  const raxoeng::ProcOpts options = peakapi::eachScanAlone();
  ComPtr<IStrovel3> driver = peakapi::newDriver(options);
  const auto one = run.only({2});
  ComPtr<ISpectrum> spectrum;
  ASSERT_EQ(driver->CreateSpectrum(peakapi::comScans(one).get(), spectrum.put()), S_OK);
  // The reference comes straight from the engine's scan with the same options, so the COM object
  // must match it exactly, with no tolerance.
  const auto expected = (*one->begin())->spectrum(options, raxoeng::EventSocketPtr());
  LONG count = -1;
  ASSERT_EQ(spectrum->get_Count(&count), S_OK);
  ASSERT_EQ(count, static_cast<LONG>(expected->points().size()));
  // Points are indexed from 0, unlike the items of the collections, so the last is count - 1.
  // First, middle and last stand for the whole, as the sizes are already known to agree.
  for (LONG i : {LONG{0}, count / 2, count - 1}) {
    com::VariantHolder x;
    com::VariantHolder y;
    ASSERT_EQ(spectrum->GetXY(i, x.get(), y.get()), S_OK);
    EXPECT_EQ(x->dblVal, expected->points()[static_cast<size_t>(i)].mz);
    EXPECT_EQ(y->dblVal, expected->points()[static_cast<size_t>(i)].intensity);
  }
}

TEST_F(StrovelTest, SpectrumOfSeveralScansIsThatOfTheLargestGroup) {
  job_test::TestRun run;
  for (uint32_t id = 1; id <= 3; ++id) run.ms2(id, 500.2, 2);
  // Ids 1 to 3 share precursor 500.2 and ids 4 to 8 share 650.3, which makes groups of three and
  // five. The larger wins, so the spectrum reports five scans and the first has id 4.
  for (uint32_t id = 4; id <= 8; ++id) run.ms2(id, 650.3, 2);
  ComPtr<IStrovel3> driver = peakapi::newDriver(job_test::groupingOptions(0, 2));
  ComPtr<ISpectrum> spectrum;
  ASSERT_EQ(driver->CreateSpectrum(peakapi::comScans(run.all()).get(), spectrum.put()), S_OK);
  auto spectrum2 = ComPtr<ISpectrum2>::queryFrom(spectrum.get());
  ComPtr<IScanCollection2> scans;
  ASSERT_EQ(spectrum2->get_Scans(scans.put()), S_OK);
  LONG count = 0;
  ASSERT_EQ(scans->get_Count(&count), S_OK);
  EXPECT_EQ(count, 5);
  ComPtr<IScan> first;
  ASSERT_EQ(scans->get_Item(1, first.put()), S_OK);
  LONG id = 0;
  EXPECT_EQ(first->get_Id(&id), S_OK);
  EXPECT_EQ(id, 4);
  EXPECT_EQ(spectrum->get_Count(&count), S_OK);
  EXPECT_GT(count, 0);
}

TEST_F(StrovelTest, SpectrumOfNothingAndOfNoGroup) {
  job_test::TestRun run;
  run.ms2(1, 5.0, 2);  // a precursor below m/z 10 is no valid scan
  run.ms2(2, 5.0, 2);
  ComPtr<IStrovel3> driver = peakapi::newDriver(job_test::groupingOptions(0, 2));
  ComPtr<ISpectrum> spectrum;
  // No scans at all is a valid request, answered with an empty spectrum.
  ASSERT_EQ(driver->CreateSpectrum(peakapi::comScans(run.only({})).get(), spectrum.put()), S_OK);
  LONG count = -1;
  EXPECT_EQ(spectrum->get_Count(&count), S_OK);
  EXPECT_EQ(count, 0);
  spectrum.reset();
  // Here there are scans, but both have precursor 5.0 and drop out as invalid, so no group remains
  // and the call fails. Empty input and input without a group are thus kept apart.
  EXPECT_EQ(driver->CreateSpectrum(peakapi::comScans(run.all()).get(), spectrum.put()),
            static_cast<HRESULT>(0x80040820u));
  const apitest::ErrorRecord error = apitest::takeError();
  EXPECT_EQ(error.guid, IID_IStrovel);
  EXPECT_EQ(error.description, L"The scans form no scan group.");
  EXPECT_EQ(driver->CreateSpectrum(nullptr, spectrum.put()), E_POINTER);
}

TEST_F(StrovelTest, ChromatogramInTheGivenUnits) {
  job_test::TestRun run;
  peakapi::fourScans(run);
  ComPtr<IStrovel3> driver = newDriver();
  ComPtr<ITIC> tic;
  ASSERT_EQ(driver->CreateTIC(peakapi::comScans(run.all()).get(), raxoUnitsMinutes, tic.put()), S_OK);
  raxoUnits_e units = raxoUnitsUnknown;
  EXPECT_EQ(tic->get_XUnits(&units), S_OK);
  EXPECT_EQ(units, raxoUnitsMinutes);
  LONG count = 0;
  EXPECT_EQ(tic->get_Count(&count), S_OK);
  EXPECT_EQ(count, 4);

  tic.reset();
  // An m/z ratio is no unit for the time axis of a chromatogram, so the call is refused.
  EXPECT_EQ(driver->CreateTIC(peakapi::comScans(run.all()).get(), raxoUnitsMZRatio, tic.put()),
            static_cast<HRESULT>(0x8004081Eu));
  const apitest::ErrorRecord error = apitest::takeError();
  // The generic wording appears in place of a specific text. Its number is the HRESULT less
  // 0x80040200: 0x8004081E gives 0x61E, which is 1566.
  EXPECT_EQ(error.description, L"IDispatch error #1566");
  EXPECT_EQ(error.guid, IID_IStrovel);
}

}  // namespace
