// The option objects of the engine's COM server: the checks of the four views, the defaults,
// the charge arrays, sharing between views, the listing, copies and read-only options.

#include "options_api_support.h"
#include "processing_options.h"
#include "private_access.h"
#include "recording_stream.h"

#include "pal/code_cvt.h"

#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace {

using com::ComPtr;
using optapi::Views;

// Refusals are told apart by cause. kNotInEnum is for a number outside the enum, kWrongAggregation
// for a real enum member that the view in question does not take, and kMinAboveMax for a reversed
// pair.
constexpr HRESULT kOutOfRange = static_cast<HRESULT>(0x8004041Bu);
constexpr HRESULT kNotInEnum = static_cast<HRESULT>(0x8004041Cu);
constexpr HRESULT kTwice = static_cast<HRESULT>(0x8004041Du);
constexpr HRESULT kMinAboveMax = static_cast<HRESULT>(0x80040419u);
constexpr HRESULT kWrongAggregation = static_cast<HRESULT>(0x80040810u);
constexpr HRESULT kExpectedWidth = static_cast<HRESULT>(0x80040811u);
constexpr HRESULT kNoCharges = static_cast<HRESULT>(0x80040829u);

// Gives each test a fresh options object and its views. The tests change options through the views
// and mostly use the listing of the whole object to see what changed or stayed.
class ProcessingOptionsTest : public apitest::ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    m_options = create<IProcessingOptions2>(CLSID_ProcessingOptions);
    // A fatal failure in SetUp keeps the test body from running, so the tests can use m_options
    // without checking it.
    ASSERT_TRUE(m_options);
    m_views = optapi::viewsOf(m_options.get());
  }
  void TearDown() override {
    // The views and the object are released before the base fixture tears down, so no reference
    // held here outlives it.
    m_views = Views{};
    m_options.reset();
    ApiTest::TearDown();
  }

  // Makes this object's options read-only, as a peak-list collection hands them out.
  void makeReadOnly() {
    // Declared outside the call so that it lives until assignOptions has run through the raw
    // object pointer.
    ComPtr<IProcessingOptions2> held;
    auto* object = raxoapi::reachImplementation<raxoapi::ProcessingOptions>(m_options.get(), held);
    // The options are replaced by a copy of themselves with the read-only flag set, so the values
    // stay the same. Views fetched earlier were taken from the options before this swap.
    object->assignOptions(object->copyOptions(), true);
  }

  ComPtr<IProcessingOptions2> m_options;
  Views m_views;
};

struct CheckCase {
  const char* what;
  // The views come in as an argument, so the rows need no capture and the table does not depend on
  // the fixture.
  std::function<HRESULT(Views&)> call;
  HRESULT expected;
  const wchar_t* bounds;  // the range in the refusal's text, when it has one
};

TEST_F(ProcessingOptionsTest, ViewsCheckEveryValueAndKeepRefusedOnes) {
  // SetPeakWidthRange takes minimum, expected, maximum in that order. So (0.01, 2, 1) has a valid
  // range with the expected width 2 above the maximum 1. In (0.5, 0.1, 0.2) the expected width is
  // outside as well, but the reversed limits are reported first. For counts, a negative number
  // gives E_INVALIDARG, while 0 gives the out-of-range error with its bounds. The limits
  // themselves are accepted, as with 10000, 0.999 and three equal widths.
  const CheckCase cases[] = {
      {"MS aggregation time domain", [](Views& v) { return v.ms->put_AggregationMethod(raxoAggregationMethodTimeDomain); },
       kWrongAggregation, nullptr},
      {"MS/MS aggregation sum", [](Views& v) { return v.msms->put_AggregationMethod(raxoAggregationMethodSum); },
       kWrongAggregation, nullptr},
      {"MS aggregation 3", [](Views& v) { return v.ms->put_AggregationMethod(static_cast<raxoAggregationMethod_e>(3)); },
       kNotInEnum, nullptr},
      {"MS/MS aggregation 3",
       [](Views& v) { return v.msms->put_AggregationMethod(static_cast<raxoAggregationMethod_e>(3)); }, kNotInEnum,
       nullptr},
      {"MS min peak count -1", [](Views& v) { return v.ms->put_MinPeakCount(-1); }, E_INVALIDARG, nullptr},
      {"MS min peak count 0", [](Views& v) { return v.ms->put_MinPeakCount(0); }, kOutOfRange, L"(1 to 10000)"},
      {"MS min peak count 10000", [](Views& v) { return v.ms->put_MinPeakCount(10000); }, S_OK, nullptr},
      {"MS/MS points per Da -1", [](Views& v) { return v.msms->put_UncentroidingPointsPerDa(-1); }, E_INVALIDARG,
       nullptr},
      {"MS max peak charge 0", [](Views& v) { return v.ms->put_MaxPeakCharge(0); }, kOutOfRange, L"(1 to 40)"},
      {"MS max peak charge 41", [](Views& v) { return v.ms->put_MaxPeakCharge(41); }, kOutOfRange, L"(1 to 40)"},
      {"widths reversed", [](Views& v) { return v.ps->SetPeakWidthRange(0.5, 0.1, 0.2); }, kMinAboveMax, nullptr},
      {"expected width outside", [](Views& v) { return v.ps->SetPeakWidthRange(0.01, 2, 1); }, kExpectedWidth,
       nullptr},
      {"width minimum 0", [](Views& v) { return v.ps->SetPeakWidthRange(0, 0.1, 1); }, kOutOfRange,
       L"(1e-06 to 1000)"},
      {"widths all equal", [](Views& v) { return v.ps->SetPeakWidthRange(0.01, 0.01, 0.01); }, S_OK, nullptr},
      {"filtering m/z up to 1e6", [](Views& v) { return v.ps->SetFilteringPeakMZRange(50, 1000000); }, S_OK, nullptr},
      {"filtering m/z from 0.5", [](Views& v) { return v.ps->SetFilteringPeakMZRange(0.5, 100); }, kOutOfRange,
       L"(1 to 1e+06)"},
      {"precursor masses reversed", [](Views& v) { return v.td->SetPrecursorMassRange(5000, 500); }, kMinAboveMax,
       nullptr},
      {"max intermediate scans 0", [](Views& v) { return v.td->put_MaxIntermediateScans(0); }, S_OK, nullptr},
      {"min scans in group 0", [](Views& v) { return v.td->put_MinScansInGroup(0); }, kOutOfRange, L"(1 to 100)"},
      {"filtering threshold 1.0", [](Views& v) { return v.ps->put_FilteringThreshold(1.0); }, kOutOfRange,
       L"(0.1 to 0.999)"},
      {"filtering threshold 0.999", [](Views& v) { return v.ps->put_FilteringThreshold(0.999); }, S_OK, nullptr},
      {"max iterations -5", [](Views& v) { return v.ps->put_MaxIterations(-5); }, E_INVALIDARG, nullptr},
  };
  for (const CheckCase& c : cases) {
    // Taken again for each row because accepted rows change the options. The listing covers all
    // views, so a refused call that touched a different view would show as well.
    const std::vector<std::wstring> before = optapi::listing(m_options.get());
    EXPECT_EQ(c.call(m_views), c.expected) << c.what;
    // Read straight after the call and before the next listing, so that the text belongs to this
    // row.
    const std::wstring text = optapi::errorText();
    if (c.expected == S_OK) continue;
    EXPECT_EQ(optapi::listing(m_options.get()), before) << c.what;
    if (c.bounds != nullptr) {
      EXPECT_EQ(text, std::wstring(L"The value is outside its valid range ") + c.bounds + L".") << c.what;
    }
  }
  // The reversed call passed 5000 and 500. Finding 500 and 5000 still in place shows that neither
  // half of the refused pair was stored, and no accepted row sets these two.
  double minimum = 0;
  double maximum = 0;
  EXPECT_EQ(m_views.td->get_MinPrecursorMass(&minimum), S_OK);
  EXPECT_EQ(m_views.td->get_MaxPrecursorMass(&maximum), S_OK);
  EXPECT_EQ(minimum, 500.0);
  EXPECT_EQ(maximum, 5000.0);
}

TEST_F(ProcessingOptionsTest, NewObjectsReadTheEngineDefaults) {
  struct Default {
    const char* what;
    // Returning double lets enums, LONG, SHORT and double share one table; the small integers
    // convert exactly.
    std::function<double(Views&)> read;
    double expected;
  };
  const Default cases[] = {
      {"MS aggregation", [](Views& v) { raxoAggregationMethod_e a{}; v.ms->get_AggregationMethod(&a); return double(a); }, 1},
      {"MS/MS aggregation", [](Views& v) { raxoAggregationMethod_e a{}; v.msms->get_AggregationMethod(&a); return double(a); }, 2},
      {"MS/MS min peak count", [](Views& v) { LONG n = 0; v.msms->get_MinPeakCount(&n); return double(n); }, 10},
      {"MS/MS max peak charge", [](Views& v) { SHORT n = 0; v.msms->get_MaxPeakCharge(&n); return double(n); }, 2},
      {"MS max peak charge", [](Views& v) { SHORT n = 0; v.ms->get_MaxPeakCharge(&n); return double(n); }, 1},
      {"precursor m/z tolerance", [](Views& v) { double d = 0; v.msms->get_PrecursorMZTolerance(&d); return d; }, 3.0},
      {"filtering threshold", [](Views& v) { double d = 0; v.ps->get_FilteringThreshold(&d); return d; }, 0.7},
      {"max iterations", [](Views& v) { LONG n = 0; v.ps->get_MaxIterations(&n); return double(n); }, 500},
      {"expected peak width", [](Views& v) { double d = 0; v.ps->get_ExpectedPeakWidth(&d); return d; }, 0.1},
      {"grouping tolerance", [](Views& v) { double d = 0; v.td->get_PrecursorGroupingTolerance(&d); return d; }, 1.0},
  };
  // The comparison is exact on purpose: a value such as 0.7 must come back as the same double.
  // Passing it through a float would give about 0.69999999 and fail.
  for (const Default& c : cases) EXPECT_EQ(c.read(m_views), c.expected) << c.what;
}

TEST_F(ProcessingOptionsTest, ChargeSourcesAreAnOrderedListOfRealSources) {
  IMSMSProcessingOptions2* msms = m_views.msms.get();
  // Each call reads into a new holder, so no result is left over from an earlier get.
  auto sources = [&] {
    com::VariantHolder value;
    EXPECT_EQ(msms->get_PrecursorChargeSources(value.get()), S_OK);
    return optapi::elementsOf(*value, VT_I4);
  };
  EXPECT_EQ(sources(), (std::vector<std::wstring>{L"0", L"1"}));
  struct Case {
    std::vector<int32_t> values;
    size_t empties;
    HRESULT expected;
    std::vector<std::wstring> after;
  };
  // The rows build on each other, and the last column is the full list after the row. {1, 0} is
  // stored in the given order; the duplicate {0, 0} and the unknown -2 are refused and leave 1, 0
  // in place. The last row passes no values and one empty element, which is accepted and clears
  // the list.
  const Case cases[] = {
      {{1, 0}, 0, S_OK, {L"1", L"0"}},
      {{0, 0}, 0, kTwice, {L"1", L"0"}},
      {{0, -2}, 0, kNotInEnum, {L"1", L"0"}},
      {{}, 1, S_OK, {}},
  };
  for (const Case& c : cases) {
    com::VariantHolder argument;
    optapi::putIntegers(*argument, c.values, c.empties);
    EXPECT_EQ(msms->put_PrecursorChargeSources(*argument), c.expected) << c.values.size();
    EXPECT_EQ(sources(), c.after);
  }
  // A single integer is not taken as a list of one; the argument has to be an array.
  VARIANT plain;
  plain.vt = VT_I4;
  plain.lVal = 1;
  EXPECT_EQ(msms->put_PrecursorChargeSources(plain), E_INVALIDARG);

  // An array passed by reference is read through the reference.
  com::VariantHolder held;
  optapi::putIntegers(*held, {0});
  VARIANT byReference;
  byReference.vt = VT_BYREF | VT_ARRAY | VT_VARIANT;
  // The reference points at the array pointer inside held, which keeps ownership, so held must
  // outlive the call. The list was empty before this, so the 0 read back must have come through
  // the reference.
  byReference.pparray = &held->parray;
  EXPECT_EQ(msms->put_PrecursorChargeSources(byReference), S_OK);
  EXPECT_EQ(sources(), std::vector<std::wstring>{L"0"});
}

TEST_F(ProcessingOptionsTest, DefaultChargesAreASetOfOneToForty) {
  IMSMSProcessingOptions2* msms = m_views.msms.get();
  auto charges = [&] {
    com::VariantHolder value;
    EXPECT_EQ(msms->get_PrecursorDefaultCharges(value.get()), S_OK);
    return optapi::elementsOf(*value, VT_I2);
  };
  EXPECT_EQ(charges(), (std::vector<std::wstring>{L"2", L"3"}));
  struct Case {
    std::vector<int32_t> values;
    HRESULT expected;
  };
  // {4, 5} first moves the set away from its default 2, 3. {3, 2, 3} then has to bring it back,
  // which shows that duplicates are merged and the result is ordered. The last three rows must
  // leave that alone: an empty set has its own error, 0 is below the range, and 70000 does not fit
  // the 16-bit element type, so it fails as an overflow instead of a range error.
  const Case cases[] = {{{4, 5}, S_OK}, {{3, 2, 3}, S_OK}, {{}, kNoCharges}, {{0}, kOutOfRange}, {{70000}, DISP_E_OVERFLOW}};
  for (const Case& c : cases) {
    com::VariantHolder argument;
    optapi::putIntegers(*argument, c.values);
    EXPECT_EQ(msms->put_PrecursorDefaultCharges(*argument), c.expected) << c.values.size();
  }
  EXPECT_EQ(charges(), (std::vector<std::wstring>{L"2", L"3"}));
}

TEST_F(ProcessingOptionsTest, DefaultChargeRangeIsCheckedBeforeItIsBuilt) {
  IMSMSProcessingOptions2* msms = m_views.msms.get();
  // Puts the completeness flag and both ends in one text, such as "-1 2..5", where -1 is
  // VARIANT_TRUE.
  auto state = [&] {
    VARIANT_BOOL complete = VARIANT_FALSE;
    SHORT minimum = 0;
    SHORT maximum = 0;
    EXPECT_EQ(msms->get_PrecursorDefChgRangeComplete(&complete), S_OK);
    EXPECT_EQ(msms->get_MinPrecursorDefaultCharge(&minimum), S_OK);
    EXPECT_EQ(msms->get_MaxPrecursorDefaultCharge(&maximum), S_OK);
    return std::to_string(complete) + " " + std::to_string(minimum) + ".." + std::to_string(maximum);
  };
  EXPECT_EQ(msms->SetPrecursorDefaultChargeRange(4, 2), kMinAboveMax);
  EXPECT_EQ(msms->SetPrecursorDefaultChargeRange(2, 5), S_OK);
  EXPECT_EQ(state(), "-1 2..5");
  // The minimum 1 is valid and only 41 is too high, yet the range stays at 2..5: both ends are
  // checked before anything is stored.
  EXPECT_EQ(msms->SetPrecursorDefaultChargeRange(1, 41), kOutOfRange);
  EXPECT_EQ(state(), "-1 2..5");
  com::VariantHolder gap;
  // Charge 3 is missing between 2 and 4, so the ends read 2..4 while the completeness flag drops
  // to 0.
  optapi::putIntegers(*gap, {2, 4});
  EXPECT_EQ(msms->put_PrecursorDefaultCharges(*gap), S_OK);
  EXPECT_EQ(state(), "0 2..4");

  // The top of the 16-bit range is refused at once; run it apart so a hang fails the test.
  auto result = std::make_shared<std::promise<HRESULT>>();
  std::future<HRESULT> done = result->get_future();
  // The thread needs its own reference, because after a timeout the fixture releases its views
  // while the call may still be running. The thread gives it back when the call is done.
  msms->AddRef();
  std::thread([msms, result] {
    // 32767 is the largest SHORT. A loop with a SHORT counter that runs while it is at most 32767
    // would never end, so the limit has to be refused before any charges are listed.
    result->set_value(msms->SetPrecursorDefaultChargeRange(1, 32767));
    msms->Release();
  }).detach();
  // The ASSERT leaves the test on a timeout, so the get below never blocks.
  ASSERT_EQ(done.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(done.get(), kOutOfRange);
  EXPECT_EQ(state(), "0 2..4");
}

TEST_F(ProcessingOptionsTest, ViewsShareTheOptionsAndOutliveTheirObject) {
  ComPtr<IMSProcessingOptions> second;
  ASSERT_EQ(m_options->get_MS(second.put()), S_OK);
  // In COM, the IUnknown pointer is an object's identity. Different pointers mean that get_MS
  // handed out a second view object, so the shared count below comes from common options and not
  // from a common view.
  EXPECT_NE(ComPtr<IUnknown>::queryFrom(second.get()).get(), ComPtr<IUnknown>::queryFrom(m_views.ms.get()).get());
  EXPECT_EQ(m_views.ms->put_MinPeakCount(7), S_OK);
  LONG count = 0;
  EXPECT_EQ(second->get_MinPeakCount(&count), S_OK);
  EXPECT_EQ(count, 7);
  EXPECT_EQ(optapi::listing(m_options.get())[4], L"MS.MinPeakCount = 7");

  // Drops the fixture's own reference to the parent. The two views must keep the options alive and
  // still see each other's changes.
  m_options.reset();
  EXPECT_EQ(second->put_MaxPeakCharge(5), S_OK);
  SHORT charge = 0;
  EXPECT_EQ(m_views.ms->get_MaxPeakCharge(&charge), S_OK);
  EXPECT_EQ(charge, 5);
}

TEST_F(ProcessingOptionsTest, ListingIsAnArrayOfThirtyThreeLines) {
  const std::vector<std::wstring> lines = optapi::listing(m_options.get());
  // Fatal, so that the index below stays inside the array. Other tests use fixed positions in this
  // listing, such as 4 for the MS minimum peak count and 14 for the default charges, so a new or
  // moved line breaks them too.
  ASSERT_EQ(lines.size(), 33u);
  EXPECT_EQ(lines.front(), L"MS.UncentroidingHalfWidth = 0.2");
  EXPECT_EQ(lines[22], L"TimeDomain.MinScansInGroup = 1");
  EXPECT_EQ(lines.back(), L"PeakSelection.BaselineCorrection = 0");
}

TEST_F(ProcessingOptionsTest, CopyIsWritableAndSharesNothing) {
  // The source is made read-only first, so a copy that took over the flag would refuse the puts
  // below.
  makeReadOnly();
  ComPtr<IProcessingOptions2> copy;
  ASSERT_EQ(m_options->Copy(copy.put()), S_OK);
  Views copyViews = optapi::viewsOf(copy.get());
  EXPECT_EQ(copyViews.ps->put_MaxIterations(42), S_OK);
  // Builds the charges 1, 2, 3 and 4 in the copy. The original must still list 2;3, which shows
  // that the charge set is duplicated as well as the plain numbers.
  EXPECT_EQ(copyViews.msms->SetPrecursorDefaultChargeRange(1, 4), S_OK);
  LONG iterations = 0;
  EXPECT_EQ(m_views.ps->get_MaxIterations(&iterations), S_OK);
  EXPECT_EQ(iterations, 500);
  const std::vector<std::wstring> lines = optapi::listing(copy.get());
  EXPECT_EQ(lines[14], L"MSMS.PrecursorDefaultCharges = 1;2;3;4");
  EXPECT_EQ(optapi::listing(m_options.get())[14], L"MSMS.PrecursorDefaultCharges = 2;3");
}

TEST_F(ProcessingOptionsTest, ReadOnlyOptionsRefuseEveryChangeButReadAndCopy) {
  makeReadOnly();
  // The views from SetUp were fetched before makeReadOnly swapped the options, so they are fetched
  // again from the object as it is now.
  m_views = optapi::viewsOf(m_options.get());
  // Two of the rows below capture this array by reference, so it must live as long as the table.
  com::VariantHolder charges;
  optapi::putIntegers(*charges, {2});
  const std::function<HRESULT(Views&)> changes[] = {
      [](Views& v) { return v.ms->put_UncentroidingHalfWidth(0.3); },
      [](Views& v) { return v.ms->put_UncentroidingPointsPerDa(5); },
      [](Views& v) { return v.ms->put_RegriddingPointsPerDa(5); },
      [](Views& v) { return v.ms->put_AggregationMethod(raxoAggregationMethodNone); },
      [](Views& v) { return v.ms->put_MinPeakCount(2); },
      [](Views& v) { return v.ms->put_MaxPeakCharge(2); },
      [](Views& v) { return v.msms->put_UncentroidingHalfWidth(0.3); },
      [](Views& v) { return v.msms->put_UncentroidingPointsPerDa(5); },
      [](Views& v) { return v.msms->put_RegriddingPointsPerDa(5); },
      [](Views& v) { return v.msms->put_AggregationMethod(raxoAggregationMethodNone); },
      [&](Views& v) { return v.msms->put_PrecursorChargeSources(*charges); },
      [&](Views& v) { return v.msms->put_PrecursorDefaultCharges(*charges); },
      [](Views& v) { return v.msms->put_PrecursorMZTolerance(2); },
      [](Views& v) { return v.msms->put_IgnoreSingleChargedPrecursor(VARIANT_TRUE); },
      [](Views& v) { return v.msms->put_MinPeakCount(2); },
      [](Views& v) { return v.msms->put_RedeterminePrecursorMZ(VARIANT_TRUE); },
      [](Views& v) { return v.msms->put_MaxPeakCharge(3); },
      [](Views& v) { return v.msms->put_UsePrecursorAsMaxCharge(VARIANT_TRUE); },
      [](Views& v) { return v.msms->SetPrecursorDefaultChargeRange(1, 2); },
      [](Views& v) { return v.ps->put_FilteringThreshold(0.5); },
      [](Views& v) { return v.ps->put_FilteringMinSNRatio(5); },
      [](Views& v) { return v.ps->put_MaxIterations(5); },
      [](Views& v) { return v.ps->put_RejectWidthOutliers(VARIANT_TRUE); },
      [](Views& v) { return v.ps->put_BaselineCorrection(VARIANT_TRUE); },
      [](Views& v) { return v.ps->SetPeakWidthRange(0.02, 0.2, 2); },
      [](Views& v) { return v.ps->SetFilteringPeakMZRange(60, 6000); },
      [](Views& v) { return v.td->put_PrecursorGroupingTolerance(2); },
      [](Views& v) { return v.td->put_MaxIntermediateScans(2); },
      [](Views& v) { return v.td->put_MinScansInGroup(2); },
      [](Views& v) { return v.td->SetPrecursorMassRange(600, 6000); },
  };
  // One snapshot serves the whole table, since no row may change anything.
  const std::vector<std::wstring> before = optapi::listing(m_options.get());
  int row = 0;
  for (const auto& change : changes) EXPECT_EQ(change(m_views), E_ACCESSDENIED) << "row " << row++;
  EXPECT_EQ(optapi::listing(m_options.get()), before);

  double threshold = 0;
  EXPECT_EQ(m_views.ps->get_FilteringThreshold(&threshold), S_OK);
  EXPECT_EQ(threshold, 0.7);
  // Nothing in this test creates this file, so the expected E_ACCESSDENIED shows that read-only is
  // reported ahead of any trouble with the file.
  com::BstrHolder path(L"options.xml");
  EXPECT_EQ(m_options->LoadFromFile(path.get()), E_ACCESSDENIED);
  // VT_ERROR with DISP_E_PARAMNOTFOUND is how COM passes an optional argument that the caller left
  // out.
  VARIANT missing;
  missing.vt = VT_ERROR;
  missing.scode = DISP_E_PARAMNOTFOUND;
  // The options object itself is passed where a stream belongs; the answer must still be the
  // read-only refusal, not a complaint about the argument.
  EXPECT_EQ(m_options->LoadFromStream(m_options.get(), missing), E_ACCESSDENIED);

  apitest::RecordingStream* stream = nullptr;
  // The raw pointer carries a reference that is released by hand below, after the written text has
  // been checked.
  ASSERT_EQ(com::createObject(&stream), S_OK);
  EXPECT_EQ(m_options->SaveToStream(stream->innerUnknown(), missing), S_OK);
  // With a start position of 0, rfind can only match at the very beginning, so this tests that the
  // text starts with the XML declaration.
  EXPECT_EQ(stream->written.rfind("<?xml", 0), 0u);
  stream->Release();
  // Registered ahead of SaveToFile; saving to the caller's own stream above works without it.
  ASSERT_EQ(apitest::callEntry("libstreamkit.so", "DllRegisterServer"), S_OK);
  com::BstrHolder file(PAL::fromUtf8(m_folder + "/read-only.xml"));
  EXPECT_EQ(m_options->SaveToFile(file.get()), S_OK);
}

}  // namespace
