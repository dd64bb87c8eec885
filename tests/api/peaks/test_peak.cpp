// Peaks through the COM interface: the mass arithmetic, the width as a standard deviation,
// the charge bounds, free and bound peaks, read-only engine peaks and adding a client's peak
// to a list's collection.

#include "export_fixtures.h"
#include "peaks_api_support.h"

#include <cmath>

namespace {

using apitest::ApiTest;
using com::ComPtr;
using peakapi::comList;
using peakapi::item;
using peakapi::peaksOf;

// Gives the tests free peaks made through the server. Such a peak belongs to no list and can be
// changed until, and also after, it is added to one.
class PeakTest : public ApiTest {
 protected:
  ComPtr<IPeak3> newPeak() { return create<IPeak3>(CLSID_Peak); }
};

// One m/z and charge with the masses expected from them. The number 32767 is what a peak reports
// while it has no charge.
struct MassCase {
  double mz;
  SHORT charge;  // 32767: left unassigned
  double mr;
  double mhPlus;
};

TEST_F(PeakTest, MassesFollowChargeAndMz) {
  const MassCase cases[] = {
      {1000.5, 2, 1998.985448, 1999.992724},
      {500.0, -1, 501.007276, 500.0},
      {500.0, 1, 498.992724, 500.0},
      {500.0, 32767, 0.0, 0.0},
      {0.0, 2, 0.0, 0.0},
  };
  for (const MassCase& c : cases) {
    ComPtr<IPeak3> peak = newPeak();
    ASSERT_EQ(peak->put_MZRatio(c.mz), S_OK);
    // A new peak already has no charge, and put_Charge refuses 32767, so that case is made by
    // leaving the setter out.
    if (c.charge != 32767) {
      ASSERT_EQ(peak->put_Charge(c.charge), S_OK);
    }
    // Starting from -1 shows that the expected zeros were really written by the getters.
    double mr = -1.0;
    double mh = -1.0;
    ASSERT_EQ(peak->get_Mr(&mr), S_OK);
    ASSERT_EQ(peak->get_MHPlus(&mh), S_OK);
    EXPECT_NEAR(mr, c.mr, 1e-9) << c.mz << " z=" << c.charge;
    EXPECT_NEAR(mh, c.mhPlus, 1e-9) << c.mz << " z=" << c.charge;
    if (std::abs(c.charge) == 1) {
      EXPECT_EQ(mh, c.mz) << "MH+ of a singly charged ion is its m/z";
    }
  }
}

// Mr and MH+ are formed in extended precision and rounded once: in plain double arithmetic the
// rounding of the difference (and of Mr before MH+) shows in the last bit of these.
TEST_F(PeakTest, MassesAreRoundedOnceFromExtendedPrecision) {
  struct Case {
    double mz;
    SHORT charge;
    double mr;
    double mhPlus;
  };
  // Both are chosen to show the last bit. The first goes through the negative branch: 40 x 999.999
  // plus 40 x 1.007276 is 40040.25104, and MH+ is 1.007276 less.
  const Case cases[] = {
      {999.999, -40, 40040.251040000003, 40039.243763999999},
      {517.15870616424149, 11, 5677.6657318066564, 5678.6730078066566},
  };
  for (const Case& c : cases) {
    ComPtr<IPeak3> peak = newPeak();
    ASSERT_EQ(peak->put_MZRatio(c.mz), S_OK);
    ASSERT_EQ(peak->put_Charge(c.charge), S_OK);
    double mr = -1.0;
    double mh = -1.0;
    ASSERT_EQ(peak->get_Mr(&mr), S_OK);
    ASSERT_EQ(peak->get_MHPlus(&mh), S_OK);
    // Compared exactly, since a tolerance would hide the very rounding this test is about.
    EXPECT_EQ(mr, c.mr) << c.mz << " z=" << c.charge;
    EXPECT_EQ(mh, c.mhPlus) << c.mz << " z=" << c.charge;
  }
}

// Both limits belong to the range: 40 and -40 are accepted, 41 and -41 are not. Zero is refused as
// well, and so is 32767, so a charge once set cannot be turned back into an unassigned one through
// this setter.
TEST_F(PeakTest, ChargeMustLieWithinFortyEitherWay) {
  struct ChargeCase {
    SHORT value;
    HRESULT expected;
  };
  const ChargeCase cases[] = {{0, static_cast<HRESULT>(0x8004080Eu)},   {41, static_cast<HRESULT>(0x8004080Eu)},
                              {-41, static_cast<HRESULT>(0x8004080Eu)}, {32767, static_cast<HRESULT>(0x8004080Eu)},
                              {40, S_OK},                               {-40, S_OK}};
  for (const ChargeCase& c : cases) {
    // Each case gets a new peak, so a refused value is compared with the unassigned state and not
    // with a charge left from the case before.
    ComPtr<IPeak3> peak = newPeak();
    EXPECT_EQ(peak->put_Charge(c.value), c.expected) << c.value;
    SHORT stored = 0;
    ASSERT_EQ(peak->get_Charge(&stored), S_OK);
    EXPECT_EQ(stored, c.expected == S_OK ? c.value : 32767) << "a refused charge leaves the peak unchanged";
  }
}

TEST_F(PeakTest, NewPeakIsFreeWritableAndEmpty) {
  ComPtr<IPeak3> peak = newPeak();
  double value = -1.0;
  // These getters share one signature, so a single loop over pointers to members covers them. The
  // value is set back to -1 each time, or the zero of one getter would pass for the next.
  for (auto getter : {&IPeak::get_MZRatio, &IPeak::get_Area, &IPeak::get_Width, &IPeak::get_Rho, &IPeak::get_SNRatio,
                      &IPeak::get_Mr, &IPeak::get_MHPlus}) {
    value = -1.0;
    ASSERT_EQ((peak.get()->*getter)(&value), S_OK);
    EXPECT_EQ(value, 0.0);
  }
  // The variables start with values other than those expected, so a getter that writes nothing is
  // caught.
  SHORT charge = 0;
  LONG rank = -1;
  raxoPeakSelector_e selector = raxoPeakSelectorRAXO;
  VARIANT_BOOL ignore = VARIANT_TRUE;
  EXPECT_EQ(peak->get_Charge(&charge), S_OK);
  EXPECT_EQ(charge, 32767);
  EXPECT_EQ(peak->get_Rank(&rank), S_OK);
  EXPECT_EQ(rank, 0);
  EXPECT_EQ(peak->get_Selector(&selector), S_OK);
  EXPECT_EQ(selector, raxoPeakSelectorUnknown);
  EXPECT_EQ(peak->get_Ignore(&ignore), S_OK);
  EXPECT_EQ(ignore, VARIANT_FALSE);

  EXPECT_EQ(peak->put_MZRatio(700.25), S_OK);
  EXPECT_EQ(peak->put_Area(12.5), S_OK);
  EXPECT_EQ(peak->put_Width(1.0), S_OK);
  EXPECT_EQ(peak->put_Rho(0.5), S_OK);
  EXPECT_EQ(peak->put_SNRatio(33.0), S_OK);
  EXPECT_EQ(peak->put_Rank(4), S_OK);
  EXPECT_EQ(peak->put_Charge(3), S_OK);
  // The flag is stored as a truth value: 7 goes in and VARIANT_TRUE, which is -1, comes out.
  EXPECT_EQ(peak->put_Ignore(7), S_OK);
  EXPECT_EQ(peak->get_Ignore(&ignore), S_OK);
  EXPECT_EQ(ignore, VARIANT_TRUE) << "any non-zero value sets the flag";
  EXPECT_EQ(peak->get_Width(&value), S_OK);
  EXPECT_EQ(value, 1.0);
  EXPECT_EQ(peak->get_Rank(&rank), S_OK);
  EXPECT_EQ(rank, 4);
  ComPtr<IXYTrace> trace;
  // A free peak has no list and no spectrum behind it, so asking for its fitted trace is an error.
  EXPECT_EQ(peak->get_FitTrace(trace.put()), static_cast<HRESULT>(0x80040850u));
  EXPECT_EQ(peak->get_MZRatio(nullptr), E_POINTER);
}

TEST_F(PeakTest, EnginePeaksAreReadOnlyButIgnorable) {
  const export_test::Source source;
  auto engineList = export_test::msmsList(source);
  ComPtr<IPeakList3> list = comList(engineList);
  ComPtr<IPeak3> peak = item(peaksOf(list.get()).get(), 1);
  // Peaks found by the engine refuse changes to their measured values. The ignore flag is the
  // exception, as it is the client's choice and not a result.
  EXPECT_EQ(peak->put_MZRatio(1.0), E_ACCESSDENIED);
  EXPECT_EQ(apitest::takeError().guid, IID_IPeak);
  EXPECT_EQ(peak->put_Charge(3), E_ACCESSDENIED);
  EXPECT_EQ(peak->put_Width(1.0), E_ACCESSDENIED);
  EXPECT_EQ(peak->put_Rank(9), E_ACCESSDENIED);
  EXPECT_EQ(engineList->peaks()->peaks()[0].mz, 175.119) << "unchanged";

  EXPECT_EQ(peak->put_Ignore(VARIANT_TRUE), S_OK);
  VARIANT_BOOL ignore = VARIANT_FALSE;
  EXPECT_EQ(item(peaksOf(list.get()).get(), 1)->get_Ignore(&ignore), S_OK);
  EXPECT_EQ(ignore, VARIANT_TRUE) << "seen through a second Peaks call";
  // The flag is written through to the engine's list, which is why a peak fetched later sees it
  // too.
  EXPECT_TRUE(engineList->peaks()->peaks()[0].ignore);

  // Copy hands out the older IPeak2 interface, so IPeak3 has to be asked for separately.
  ComPtr<IPeak2> copy2;
  ASSERT_EQ(peak->Copy(copy2.put()), S_OK);
  auto copy = ComPtr<IPeak3>::queryFrom(copy2.get());
  double mz = 0.0;
  SHORT charge = 0;
  raxoPeakSelector_e selector = raxoPeakSelectorRAXO;
  EXPECT_EQ(copy->get_MZRatio(&mz), S_OK);
  EXPECT_EQ(mz, 175.119);
  EXPECT_EQ(copy->get_Charge(&charge), S_OK);
  EXPECT_EQ(charge, 1);
  EXPECT_EQ(copy->get_Selector(&selector), S_OK);
  EXPECT_EQ(selector, raxoPeakSelectorUnknown);
  EXPECT_EQ(copy->put_MZRatio(176.0), S_OK) << "a copy is writable";
  EXPECT_EQ(engineList->peaks()->peaks()[0].mz, 175.119) << "and belongs to no list";
  ComPtr<IXYTrace> trace;
  EXPECT_EQ(copy->get_FitTrace(trace.put()), static_cast<HRESULT>(0x80040850u));
}

TEST_F(PeakTest, AddBindsAClientPeakToTheList) {
  const export_test::Source source;
  auto engineList = export_test::msmsList(source);
  ComPtr<IPeakList3> list = comList(engineList);
  ComPtr<IPeakCollection> peaks = peaksOf(list.get());
  // Made before the peak is added, to show the difference afterwards: the collection on which Add
  // is called grows to 6, while this one stays at 5.
  ComPtr<IPeakCollection> earlier = peaksOf(list.get());
  LONG count = 0;
  ASSERT_EQ(peaks->get_Count(&count), S_OK);
  ASSERT_EQ(count, 5);

  ComPtr<IPeak3> added = newPeak();
  ASSERT_EQ(added->put_MZRatio(950.5), S_OK);
  ASSERT_EQ(added->put_Width(1.0), S_OK);
  ASSERT_EQ(peaks->Add(added.get()), S_OK);
  EXPECT_EQ(peaks->get_Count(&count), S_OK);
  EXPECT_EQ(count, 6);
  ComPtr<IPeak> last;
  ASSERT_EQ(peaks->get_Item(count, last.put()), S_OK);
  // Two interface pointers of one COM object may differ, so identity is decided by comparing their
  // IUnknown pointers. The collection returns the client's own object and not a new one.
  EXPECT_EQ(ComPtr<IUnknown>::queryFrom(last.get()).get(), ComPtr<IUnknown>::queryFrom(added.get()).get());
  EXPECT_EQ(earlier->get_Count(&count), S_OK);
  EXPECT_EQ(count, 5) << "collections made before keep their items";

  const raxoeng::Peak& stored = engineList->peaks()->peaks().back();
  EXPECT_EQ(stored.mz, 950.5);
  // The width given is the full width at half maximum. Dividing it by 2.35482, twice the square
  // root of 2 ln 2, gives the standard deviation: 1.0 becomes 0.42466.
  EXPECT_EQ(stored.sigma, 0.42466090014400937) << "the width is kept as a standard deviation";

  ComPtr<IPeak3> again = item(peaksOf(list.get()).get(), 6);
  EXPECT_EQ(again->put_MZRatio(951.0), S_OK) << "a client's peak read back is writable";
  double mz = 0.0;
  EXPECT_EQ(added->get_MZRatio(&mz), S_OK);
  EXPECT_EQ(mz, 951.0) << "both designate the same entry";

  // A peak can be added once. The second call uses another object that stands for the same entry,
  // and it is refused too, so the check goes by the entry and not by the object's address. The
  // list keeps its 6 peaks.
  EXPECT_EQ(peaks->Add(added.get()), static_cast<HRESULT>(0x80040438u));
  EXPECT_EQ(peaks->Add(again.get()), static_cast<HRESULT>(0x80040438u));
  EXPECT_EQ(engineList->peaks()->size(), 6u);
  EXPECT_EQ(peaks->Add(nullptr), E_POINTER);
  auto notPeak = peakapi::formatOptions(raxoPeakListFormatPGF);
  // The cast passes an object that is no peak at all. Add has to ask it for a peak interface
  // before using it, and reports the refusal.
  EXPECT_EQ(peaks->Add(reinterpret_cast<IPeak*>(notPeak.get())), E_NOINTERFACE);

  ComPtr<IPeak> none;
  // The two ends give different errors: 0 is invalid because items count from 1, while 7 is merely
  // past the sixth and last item.
  EXPECT_EQ(peaks->get_Item(0, none.put()), E_INVALIDARG);
  EXPECT_EQ(peaks->get_Item(7, none.put()), E_FAIL);
  ComPtr<IUnknown> enumerator;
  ASSERT_EQ(peaks->get__NewEnum(enumerator.put()), S_OK);
  EXPECT_EQ(apitest::enumerated<IPeak>(enumerator.get()).size(), 6u);
}

// The source, the engine list and both COM collections leave scope in the inner block, so the peak
// alone must keep alive what it reads its values from.
TEST_F(PeakTest, PeaksOutliveTheirList) {
  ComPtr<IPeak3> peak;
  {
    const export_test::Source source;
    ComPtr<IPeakList3> list = comList(export_test::msmsList(source));
    peak = item(peaksOf(list.get()).get(), 4);
  }
  double mz = 0.0;
  EXPECT_EQ(peak->get_MZRatio(&mz), S_OK);
  EXPECT_EQ(mz, 401.7345678);
}

}  // namespace
