// Every number that a client puts into the object model is finite: NaN and the infinities are
// refused by each setter with its own range error (E_INVALIDARG where it has none), and the
// value held before stays.

#include "api_test_support.h"

#include <functional>
#include <limits>

namespace {

// The codes have their top bit set and do not fit a signed HRESULT as literals, hence the unsigned
// parameter and the cast.
constexpr HRESULT hr(uint32_t value) { return static_cast<HRESULT>(value); }
const HRESULT kOutOfRange = hr(0x8004041Bu);
const HRESULT kBadPrecursorMz = hr(0x8004080Du);
// The expected peak width is refused with a code of its own, apart from the one for the two bounds
// passed beside it.
const HRESULT kExpectedWidthOutside = hr(0x80040811u);
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One setter: how to put a value, how to read what is held, and the code that refuses it.
struct Setter {
  // Printed when a check fails, but also read by the test: "minimum" or "maximum" in the name
  // marks the value as one bound of a range. Keep those words when renaming a row.
  const char* name;
  // Fixes the other arguments of a setter that takes several, so that one value alone varies.
  std::function<HRESULT(double)> put;
  std::function<double()> held;
  // Expected for NaN and for an infinity that lies outward; for a reversed range the test accepts
  // any failure.
  HRESULT refused;
};

// Binds an object and one of its getters into a function without arguments. The object is kept as
// a raw pointer and must outlive the function. Callers name T themselves because the getter may
// belong to a base: params is an IDataSourceParams2, while get_PrecursorMZRatio is taken from
// IDataSourceParams, and deduction would find two different types.
template <class T>
std::function<double()> reader(T* object, HRESULT (T::*get)(double*)) {
  return [object, get] {
    double value = -12345.0;
    EXPECT_EQ((object->*get)(&value), S_OK);
    return value;
  };
}

class NonFiniteTest : public apitest::ApiTest {};

TEST_F(NonFiniteTest, EverySetterRefusesNaNAndInfinities) {
  auto peak = create<IPeak3>(CLSID_Peak);
  auto params = create<IDataSourceParams2>(CLSID_DataSourceParams);
  // A new object has no precursor m/z and its getter fails, but the reader expects S_OK and the
  // test needs a value to compare, so one is stored first.
  ASSERT_EQ(params->put_PrecursorMZRatio(500.25), S_OK);
  auto options = create<IProcessingOptions>(CLSID_ProcessingOptions);
  const apitest::OptionViews views = apitest::optionViews(options.get());
  ASSERT_TRUE(views.ms && views.msms && views.timeDomain && views.selection);
  // These pointers are borrowed: the references stay in views, peak and options, which live until
  // the end of the test.
  IMSProcessingOptions* ms = views.ms.get();
  IMSMSProcessingOptions* msms = views.msms.get();
  IPeak* p = peak.get();
  IPeakSelectionOptions* s = views.selection.get();
  ITimeDomainOptions* t = views.timeDomain.get();

  // A setter that takes a whole range has one row for each argument, with the others held at
  // finite values in proper order. Such a row reads back just the argument it varies.
  const Setter setters[] = {
      {"Peak.MZRatio", [p](double v) { return p->put_MZRatio(v); }, reader<IPeak>(p, &IPeak::get_MZRatio), E_INVALIDARG},
      {"Peak.Area", [p](double v) { return p->put_Area(v); }, reader<IPeak>(p, &IPeak::get_Area), E_INVALIDARG},
      {"Peak.Width", [p](double v) { return p->put_Width(v); }, reader<IPeak>(p, &IPeak::get_Width), E_INVALIDARG},
      {"Peak.Rho", [p](double v) { return p->put_Rho(v); }, reader<IPeak>(p, &IPeak::get_Rho), E_INVALIDARG},
      {"Peak.SNRatio", [p](double v) { return p->put_SNRatio(v); }, reader<IPeak>(p, &IPeak::get_SNRatio), E_INVALIDARG},
      {"DataSourceParams.PrecursorMZRatio", [&](double v) { return params->put_PrecursorMZRatio(v); },
       reader<IDataSourceParams>(params.get(), &IDataSourceParams::get_PrecursorMZRatio), kBadPrecursorMz},
      {"MS.UncentroidingHalfWidth", [ms](double v) { return ms->put_UncentroidingHalfWidth(v); },
       reader<IMSProcessingOptions>(ms, &IMSProcessingOptions::get_UncentroidingHalfWidth), kOutOfRange},
      {"MSMS.UncentroidingHalfWidth", [msms](double v) { return msms->put_UncentroidingHalfWidth(v); },
       reader<IMSMSProcessingOptions>(msms, &IMSMSProcessingOptions::get_UncentroidingHalfWidth), kOutOfRange},
      {"MSMS.PrecursorMZTolerance", [msms](double v) { return msms->put_PrecursorMZTolerance(v); },
       reader<IMSMSProcessingOptions>(msms, &IMSMSProcessingOptions::get_PrecursorMZTolerance), kOutOfRange},
      {"TimeDomain.PrecursorGroupingTolerance", [t](double v) { return t->put_PrecursorGroupingTolerance(v); },
       reader<ITimeDomainOptions>(t, &ITimeDomainOptions::get_PrecursorGroupingTolerance), kOutOfRange},
      {"TimeDomain.SetPrecursorMassRange minimum", [t](double v) { return t->SetPrecursorMassRange(v, 5000.0); },
       reader<ITimeDomainOptions>(t, &ITimeDomainOptions::get_MinPrecursorMass), kOutOfRange},
      {"TimeDomain.SetPrecursorMassRange maximum", [t](double v) { return t->SetPrecursorMassRange(500.0, v); },
       reader<ITimeDomainOptions>(t, &ITimeDomainOptions::get_MaxPrecursorMass), kOutOfRange},
      {"PeakSelection.FilteringThreshold", [s](double v) { return s->put_FilteringThreshold(v); },
       reader<IPeakSelectionOptions>(s, &IPeakSelectionOptions::get_FilteringThreshold), kOutOfRange},
      {"PeakSelection.FilteringMinSNRatio", [s](double v) { return s->put_FilteringMinSNRatio(v); },
       reader<IPeakSelectionOptions>(s, &IPeakSelectionOptions::get_FilteringMinSNRatio), kOutOfRange},
      {"PeakSelection.SetPeakWidthRange minimum", [s](double v) { return s->SetPeakWidthRange(v, 0.1, 0.5); },
       reader<IPeakSelectionOptions>(s, &IPeakSelectionOptions::get_MinPeakWidth), kOutOfRange},
      {"PeakSelection.SetPeakWidthRange expected", [s](double v) { return s->SetPeakWidthRange(0.01, v, 0.5); },
       reader<IPeakSelectionOptions>(s, &IPeakSelectionOptions::get_ExpectedPeakWidth), kExpectedWidthOutside},
      {"PeakSelection.SetPeakWidthRange maximum", [s](double v) { return s->SetPeakWidthRange(0.01, 0.1, v); },
       reader<IPeakSelectionOptions>(s, &IPeakSelectionOptions::get_MaxPeakWidth), kOutOfRange},
      {"PeakSelection.SetFilteringPeakMZRange minimum", [s](double v) { return s->SetFilteringPeakMZRange(v, 4000.0); },
       reader<IPeakSelectionOptions>(s, &IPeakSelectionOptions::get_MinFilteringPeakMZ), kOutOfRange},
      {"PeakSelection.SetFilteringPeakMZRange maximum", [s](double v) { return s->SetFilteringPeakMZRange(100.0, v); },
       reader<IPeakSelectionOptions>(s, &IPeakSelectionOptions::get_MaxFilteringPeakMZ), kOutOfRange},
  };
  for (const Setter& setter : setters) {
    // The same objects serve all rounds, which works because a refused call must leave the held
    // value alone.
    for (double value : {kNaN, kInf, -kInf}) {
      // A bound of a range is refused as out of range only outward: an infinite minimum above
      // the maximum is a reversed range, told as such.
      const std::string what = std::string(setter.name) + " " + std::to_string(value);
      // SetPrecursorMassRange(+inf, 5000.0) puts the minimum above the maximum and counts as
      // reversed, while (-inf, 5000.0) is in order but too low and must give kOutOfRange. For a
      // maximum it is the other way round, with -inf reversed. NaN equals neither infinity and so
      // is held to the row's own code, as is the expected width, whose name has neither word.
      const bool reversed = (value == kInf && std::string(setter.name).find("minimum") != std::string::npos) ||
                            (value == -kInf && std::string(setter.name).find("maximum") != std::string::npos);
      // Read from the object instead of being written down here, so the test does not depend on
      // the default values.
      const double before = setter.held();
      const HRESULT got = setter.put(value);
      if (reversed) {
        EXPECT_TRUE(FAILED(got)) << what;
      } else {
        EXPECT_EQ(got, setter.refused) << what;
      }
      const double after = setter.held();
      // Exact comparison is wanted. If NaN had been stored after all, this would fail too, since
      // NaN is not equal to anything.
      EXPECT_EQ(after, before) << what;
    }
  }
}

// A finite value still goes through every setter of a peak, however large or small.
TEST_F(NonFiniteTest, FinitePeakValuesAreKept) {
  auto peak = create<IPeak3>(CLSID_Peak);
  // The largest double, the smallest step below zero and zero itself: for these four setters
  // neither size nor sign matters, only that the value is finite.
  for (double value : {std::numeric_limits<double>::max(), -std::numeric_limits<double>::denorm_min(), 0.0}) {
    EXPECT_EQ(peak->put_MZRatio(value), S_OK);
    EXPECT_EQ(peak->put_Area(value), S_OK);
    EXPECT_EQ(peak->put_Rho(value), S_OK);
    EXPECT_EQ(peak->put_SNRatio(value), S_OK);
    // 1.0 is none of the values tried, so a getter that wrote nothing would be noticed.
    double held = 1.0;
    EXPECT_EQ(peak->get_MZRatio(&held), S_OK);
    EXPECT_EQ(held, value);
  }
}

}  // namespace
