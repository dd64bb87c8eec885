// Spectra, fitted traces and total-ion chromatograms as COM arrays, bound the way the engine's
// top object and peak lists bind them, over an in-process scan pool.

#include "api_test_support.h"
#include "ds/datasource_intf.h"
#include "eng/scan_colln.h"
#include "eng/scan_pool.h"
#include "platform/com/safearray.h"
#include "platform/com/variant_holder.h"
#include "pool_only_intf.h"
#include "spectrum.h"
#include "tic.h"
#include "xy_trace.h"

#include <string>
#include <vector>

namespace {

using com::ComPtr;
using raxoeng::ScanHeader;

// `count` MS scans, scan i at i minutes with intensity 100 i.
PAL::SmartPtr<raxoeng::ScanCollection> msScans(uint32_t count) {
  // The scan collection keeps no scans of its own here: the pool gets this table, and the
  // collection is built over the pool. Ids run from 1 to `count`, so a count of 0 gives an empty
  // table.
  auto table = raxoeng::ScanTable(new std::vector<ScanHeader>());
  for (uint32_t id = 1; id <= count; ++id) {
    ScanHeader scan;
    scan.id = id;
    scan.scanType.set(raxoScanClassMS, 1, raxoIonPolarityPos);
    // Retention times are in seconds in the header, while the chromatogram reports minutes: scan 3
    // gets 180.0 and appears at x = 3.
    scan.retentionTime = 60.0 * id;
    scan.intensity = 100.0 * id;
    table->push_back(scan);
  }
  PAL::SmartPtr<raxoeng::DataSourceIntf> intf(new PoolOnlyIntf(raxoTICStyleStandard));
  PAL::SmartPtr<raxoeng::ScanPool> pool(new raxoeng::ScanPool(intf, table, 0, L"", {}, {}));
  return PAL::SmartPtr<raxoeng::ScanCollection>(new raxoeng::ScanCollection(pool));
}

// Wraps the points in an engine record and that record in an engine spectrum. The scan type set
// here is what get_ScanType later reports as raxoScanTypeMS, so a change to it shows in that
// check.
PAL::SmartPtr<raxoeng::Spectrum> centroided(const std::vector<raxoeng::SpectrumPoint>& points) {
  PAL::SmartPtr<raxoeng::DsSpectrum> record(new raxoeng::DsSpectrum());
  record->formatCode = 0;
  *record->points = points;
  raxoeng::ScanType type;
  type.set(raxoScanClassMS, 1, raxoIonPolarityPos);
  return PAL::SmartPtr<raxoeng::Spectrum>(new raxoeng::Spectrum(record, type, 0.0, raxoeng::kUnknownCharge,
                                                                raxoeng::ProcOpts(), {}));
}

template <class T>
ComPtr<T> adopt(T* object) {
  // Takes over the reference the caller already holds, without adding one. The raw pointer passed
  // in stays usable for methods of the class that are on no interface, such as attach and
  // setPoints, as long as the returned pointer lives.
  return ComPtr<T>::attach(object);
}

// Count, units and ranges of any of the three as one line.
template <class Itf>
std::string summary(Itf* values) {
  // The results of the getters are not checked. A count or range that a getter leaves untouched
  // stays at -1 and so spoils the expected text.
  LONG count = -1;
  raxoUnits_e xUnits{};
  raxoUnits_e yUnits{};
  double xMin = -1, xMax = -1, yMin = -1, yMax = -1;
  values->get_Count(&count);
  values->get_XUnits(&xUnits);
  values->get_YUnits(&yUnits);
  values->get_XMin(&xMin);
  values->get_XMax(&xMax);
  values->get_YMin(&yMin);
  values->get_YMax(&yMax);
  std::string text;
  // The order is count, x units, y units, x minimum and maximum, y minimum and maximum. The cast
  // cuts off fractions, so 100.9 would print as 100, and a space follows each number, which is why
  // the expected strings end in one.
  for (double v : {double(count), double(xUnits), double(yUnits), xMin, xMax, yMin, yMax})
    text += std::to_string(static_cast<long>(v)) + " ";
  return text;
}

// The number of elements of a one-dimensional VT_ARRAY | VT_I4 array from 0 (-1 for another).
LONG idCount(const VARIANT& value) {
  LONG lower = -1, upper = -1;
  if (value.vt != (VT_ARRAY | VT_I4) || SafeArrayGetDim(value.parray) != 1) return -1;
  SafeArrayGetLBound(value.parray, 1, &lower);
  SafeArrayGetUBound(value.parray, 1, &upper);
  // Ten ids have bounds 0 to 9 and give 10. An empty array has bounds 0 to -1 and gives 0, which
  // stays distinct from the -1 for a wrong type, dimension or lower bound.
  return lower == 0 ? upper + 1 : -1;
}

// The shape of a VT_ARRAY | VT_R8 array: rows, columns and lower bounds.
std::string shape(const VARIANT& value) {
  if (value.vt != (VT_ARRAY | VT_R8) || SafeArrayGetDim(value.parray) != 2) return "not a 2-D array of doubles";
  // Starting at 9 makes a bound that was not written visible in the text, since the arrays are
  // expected to start from 0.
  LONG lower1 = 9, upper1 = 9, lower2 = 9, upper2 = 9;
  SafeArrayGetLBound(value.parray, 1, &lower1);
  SafeArrayGetUBound(value.parray, 1, &upper1);
  SafeArrayGetLBound(value.parray, 2, &lower2);
  SafeArrayGetUBound(value.parray, 2, &upper2);
  // Three points have row bounds 0 to 2 and column bounds 0 to 1, which gives "3x2 from 0,0".
  // Without points the upper row bound is -1 and the row count comes out as 0.
  return std::to_string(upper1 - lower1 + 1) + "x" + std::to_string(upper2 - lower2 + 1) + " from " +
         std::to_string(lower1) + "," + std::to_string(lower2);
}

using SpectraTest = apitest::ApiTest;

TEST_F(SpectraTest, SpectrumHandsOutItsPointsAndRefusesBadIndexes) {
  raxoapi::Spectrum* object = nullptr;
  ASSERT_EQ(com::createObject(&object), S_OK);
  auto spectrum = adopt<ISpectrum2>(object);
  object->attach(centroided({{100, 5}, {101, 7}, {102, 2}}), msScans(3));
  // Three points, x from 100 to 102 and y from 2 to 7. The y range has to come from a search over
  // the points, as the largest value sits in the middle and the smallest at the end.
  EXPECT_EQ(summary(spectrum.get()), "3 7 9 100 102 2 7 ");

  com::VariantHolder x, y;
  ASSERT_EQ(spectrum->GetXY(1, x.get(), y.get()), S_OK);
  EXPECT_EQ(x->vt, VT_R8);
  EXPECT_EQ(x->dblVal, 101.0);
  EXPECT_EQ(y->dblVal, 7.0);
  // Indexes count from 0, so with three points 3 is the first one past the end and -1 the first
  // one below.
  for (LONG bad : {3, -1}) {
    EXPECT_EQ(spectrum->GetXY(bad, x.put(), y.put()), DISP_E_BADINDEX) << bad;
    EXPECT_EQ(apitest::takeError().guid, IID_ISpectrum) << bad;
    // The holder had 101.0 from the good call before the loop, so an empty variant shows that no
    // old value survives a refused index.
    EXPECT_EQ(x->vt, VT_EMPTY);
  }
  EXPECT_EQ(spectrum->GetXY(0, x.get(), nullptr), E_POINTER);

  com::VariantHolder values;
  ASSERT_EQ(spectrum->get__XYValues(values.get()), S_OK);
  EXPECT_EQ(shape(*values), "3x2 from 0,0");
  // The row comes first and the column second: row 2, column 0 is the x value of the last point,
  // 102.
  LONG corner[2] = {2, 0};
  double element = 0;
  EXPECT_EQ(SafeArrayGetElement(values->parray, corner, &element), S_OK);
  EXPECT_EQ(element, 102.0);

  // The same point by name through IDispatch, the two out values by reference.
  DISPID getXY = 0;
  LPOLESTR name = const_cast<LPOLESTR>(L"GetXY");
  ASSERT_EQ(spectrum->GetIDsOfNames(IID_NULL, &name, 1, 0, &getXY), S_OK);
  com::VariantHolder byNameX, byNameY;
  VARIANT args[3];
  // IDispatch takes its arguments last to first, so args[0] is y, args[1] is x and args[2] is the
  // index. Swapping the first two would return x and y exchanged.
  args[0].vt = VT_BYREF | VT_VARIANT;
  args[0].pvarVal = byNameY.get();
  args[1].vt = VT_BYREF | VT_VARIANT;
  args[1].pvarVal = byNameX.get();
  args[2].vt = VT_I4;
  args[2].lVal = 2;
  DISPPARAMS params{args, nullptr, 3, 0};
  ASSERT_EQ(spectrum->Invoke(getXY, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(byNameX->vt, VT_R8);
  EXPECT_EQ(byNameX->dblVal, 102.0);
  EXPECT_EQ(byNameY->dblVal, 2.0);

  raxoScanType_e type{};
  EXPECT_EQ(spectrum->get_ScanType(&type), S_OK);
  EXPECT_EQ(type, raxoScanTypeMS);
  ComPtr<IScanType> scanType;
  ASSERT_EQ(spectrum->get_ScanType2(scanType.put()), S_OK);
  // The scan type handed out describes the spectrum and refuses changes.
  EXPECT_EQ(scanType->Set(raxoScanClassMS, 2, raxoIonPolarityPos), E_ACCESSDENIED);

  // The scans the spectrum was made from.
  ComPtr<IScanCollection2> scans;
  ASSERT_EQ(spectrum->get_Scans(scans.put()), S_OK);
  LONG scanCount = 0;
  ASSERT_EQ(scans->get_Count(&scanCount), S_OK);
  EXPECT_EQ(scanCount, 3);
  EXPECT_EQ(spectrum->get_Scans(nullptr), E_POINTER);
}

TEST_F(SpectraTest, EmptySpectrumAndTraceHaveNoPointsAndZeroRanges) {
  raxoapi::Spectrum* spectrumObject = nullptr;
  ASSERT_EQ(com::createObject(&spectrumObject), S_OK);
  auto spectrum = adopt<ISpectrum2>(spectrumObject);
  // Attached without an engine spectrum but with a scan collection: the object must still answer
  // with zero counts and ranges, and with an unknown scan type.
  spectrumObject->attach({}, msScans(1));
  raxoapi::XYTrace* traceObject = nullptr;
  ASSERT_EQ(com::createObject(&traceObject), S_OK);
  auto trace = adopt<IXYTrace>(traceObject);
  traceObject->setPoints({}, raxoUnitsMZRatio, raxoUnitsIntensity);

  EXPECT_EQ(summary(spectrum.get()), "0 7 9 0 0 0 0 ");
  EXPECT_EQ(summary(trace.get()), "0 7 9 0 0 0 0 ");
  com::VariantHolder values;
  ASSERT_EQ(trace->get__XYValues(values.get()), S_OK);
  // The array keeps its two columns when there are no rows, so a client can read its bounds in the
  // usual way.
  EXPECT_EQ(shape(*values), "0x2 from 0,0");
  raxoScanType_e type{};
  EXPECT_EQ(spectrum->get_ScanType(&type), S_OK);
  EXPECT_EQ(type, raxoScanTypeUnknown);
  com::VariantHolder x, y;
  // With no points even index 0 is out of range.
  EXPECT_EQ(trace->GetXY(0, x.get(), y.get()), DISP_E_BADINDEX);
  EXPECT_EQ(apitest::takeError().guid, IID_IXYTrace);
}

TEST_F(SpectraTest, TicCarriesScanIdsAndReadOnlyOptions) {
  raxoapi::TIC* object = nullptr;
  ASSERT_EQ(com::createObject(&object), S_OK);
  auto tic = adopt<ITIC2>(object);
  object->attach(msScans(10), raxoeng::TicOptions());
  // Ten scans give x from 1 to 10 minutes and y from 100 to 1000, one point per scan.
  EXPECT_EQ(summary(tic.get()), "10 4 9 1 10 100 1000 ");

  com::VariantHolder x, y, id;
  // The point index counts from 0 while the scan ids made by msScans count from 1, so point 0
  // belongs to scan 1.
  ASSERT_EQ(tic->GetXYId(0, x.get(), y.get(), id.get()), S_OK);
  EXPECT_EQ(x->dblVal, 1.0);
  EXPECT_EQ(y->dblVal, 100.0);
  EXPECT_EQ(id->vt, VT_I4);
  EXPECT_EQ(id->lVal, 1);
  // The last valid index is 9. The id has to be emptied like x and y, or a client could pair an
  // old id with a failed read.
  EXPECT_EQ(tic->GetXYId(10, x.put(), y.put(), id.put()), DISP_E_BADINDEX);
  EXPECT_EQ(id->vt, VT_EMPTY);

  com::VariantHolder ids;
  ASSERT_EQ(tic->get__ScanIdValues(ids.get()), S_OK);
  EXPECT_EQ(idCount(*ids), 10);

  ComPtr<ITICOptions> options;
  ASSERT_EQ(tic->get_Options(options.put()), S_OK);
  // The options of a finished chromatogram are read-only, while a copy of them can be changed.
  // Reading the options again afterwards must still give the automatic style, which shows that the
  // copy shares nothing with the chromatogram.
  EXPECT_EQ(options->put_Style(raxoTICStyleStandard), E_ACCESSDENIED);
  ComPtr<ITICOptions> copy;
  ASSERT_EQ(options->Copy(copy.put()), S_OK);
  EXPECT_EQ(copy->put_Style(raxoTICStyleStandard), S_OK);
  ComPtr<ITICOptions> again;
  ASSERT_EQ(tic->get_Options(again.put()), S_OK);
  raxoTICStyle_e style{};
  EXPECT_EQ(again->get_Style(&style), S_OK);
  EXPECT_EQ(style, raxoTICStyleAuto);
}

TEST_F(SpectraTest, TicWithoutPointsHasAnEmptyIdArray) {
  auto scans = msScans(5);
  // Narrows the collection in place. The ids are 1 to 5, so the range 200 to 300 leaves no scan
  // and the chromatogram gets no points.
  scans->subset(raxoeng::ScanIdRange{200, 300});
  raxoapi::TIC* object = nullptr;
  ASSERT_EQ(com::createObject(&object), S_OK);
  auto tic = adopt<ITIC2>(object);
  object->attach(scans, raxoeng::TicOptions());
  EXPECT_EQ(summary(tic.get()), "0 4 9 0 0 0 0 ");
  com::VariantHolder ids;
  ASSERT_EQ(tic->get__ScanIdValues(ids.get()), S_OK);
  // The result is 0 and not -1: the value is still a one-dimensional array of VT_I4 from 0, just
  // without elements.
  EXPECT_EQ(idCount(*ids), 0);
}

}  // namespace
