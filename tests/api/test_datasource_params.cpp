/*
 * Drives the data source parameters object through its COM interfaces and checks which values its
 * setters take, which code refuses the others, and what a getter answers before anything was
 * stored. The scan type can be reached in two ways, as an enumeration value and as an IScanType
 * object, and the tests fix how far the two follow each other. The last test works beneath the
 * interfaces: it wraps a shared engine object read-only and checks that the setters are refused
 * while a copy can be changed.
 */
#include "api_test_support.h"

#include "datasource_params.h"
#include "pal/smart_ptr.h"

namespace {

using com::ComPtr;

constexpr HRESULT kNotSet = static_cast<HRESULT>(0x8004041Au);
constexpr HRESULT kBadScanType = static_cast<HRESULT>(0x8004080Bu);
constexpr HRESULT kBadMz = static_cast<HRESULT>(0x8004080Du);
constexpr HRESULT kBadCharge = static_cast<HRESULT>(0x8004080Eu);

class ParamsTest : public apitest::ApiTest {
 protected:
  ComPtr<IDataSourceParams2> newParams() { return create<IDataSourceParams2>(CLSID_DataSourceParams); }
};

TEST_F(ParamsTest, NewObjectHasNothingSet) {
  auto params = newParams();
  raxoScanType_e type{};
  double mz = 0;
  SHORT charge = 0;
  VARIANT_BOOL centroided = 0;
  ComPtr<IScanType> scanType;
  EXPECT_EQ(params->get_ScanType(&type), kNotSet);
  const auto error = apitest::takeError();
  // The error record names the interface that the failing member belongs to: the first interface
  // for get_ScanType, the second one for get_ScanType2 further down.
  EXPECT_EQ(error.guid, IID_IDataSourceParams);
  EXPECT_EQ(error.source, L"RAXO.DataSourceParams.1");
  EXPECT_EQ(params->get_PrecursorMZRatio(&mz), kNotSet);
  EXPECT_EQ(params->get_PrecursorCharge(&charge), kNotSet);
  EXPECT_EQ(params->get_IsCentroided(&centroided), kNotSet);
  EXPECT_EQ(params->get_ScanType2(scanType.put()), kNotSet);
  EXPECT_EQ(apitest::takeError().guid, IID_IDataSourceParams2);
  // The unset state is copied as such, so the copy's getter fails too instead of answering zero.
  ComPtr<IDataSourceParams2> copy;
  ASSERT_EQ(params->Copy(copy.put()), S_OK);
  EXPECT_EQ(copy->get_PrecursorCharge(&charge), kNotSet);
  EXPECT_EQ(params->get_ScanType(nullptr), E_POINTER);
  EXPECT_EQ(params->putref_ScanType2(nullptr), E_POINTER);
}

TEST_F(ParamsTest, PrecursorChargeBounds) {
  auto params = newParams();
  // Charges run from -40 to 40 without zero: both ends pass, and one step outward, 41 or -41, is
  // refused.
  const struct {
    SHORT value;
    HRESULT expected;
  } cases[] = {{-3, S_OK}, {41, kBadCharge}, {-41, kBadCharge}, {0, kBadCharge}, {40, S_OK}, {-40, S_OK}, {1, S_OK}};
  for (const auto& c : cases) EXPECT_EQ(params->put_PrecursorCharge(c.value), c.expected) << c.value;
  SHORT charge = 0;
  ASSERT_EQ(params->put_PrecursorCharge(-3), S_OK);
  ASSERT_EQ(params->put_PrecursorCharge(0), kBadCharge);  // refused: value kept
  ASSERT_EQ(params->get_PrecursorCharge(&charge), S_OK);
  EXPECT_EQ(charge, -3);
}

TEST_F(ParamsTest, PrecursorMzAndCentroided) {
  auto params = newParams();
  EXPECT_EQ(params->put_PrecursorMZRatio(0.0), kBadMz);
  EXPECT_EQ(params->put_PrecursorMZRatio(-1.0), kBadMz);
  // The limit is "above zero" and nothing stricter, so even 1e-300 is stored and comes back
  // exactly.
  ASSERT_EQ(params->put_PrecursorMZRatio(1e-300), S_OK);
  double mz = 0;
  ASSERT_EQ(params->get_PrecursorMZRatio(&mz), S_OK);
  EXPECT_EQ(mz, 1e-300);
  // 5 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0); it is accepted and read back as -1.
  ASSERT_EQ(params->put_IsCentroided(5), S_OK);
  VARIANT_BOOL centroided = 0;
  ASSERT_EQ(params->get_IsCentroided(&centroided), S_OK);
  EXPECT_EQ(centroided, VARIANT_TRUE);
}

TEST_F(ParamsTest, ScanTypeMapping) {
  auto params = newParams();
  EXPECT_EQ(params->put_ScanType(static_cast<raxoScanType_e>(4)), kBadScanType);
  EXPECT_EQ(params->put_ScanType(raxoScanTypeUnknown), kBadScanType);
  // An enumeration value splits into a class and a level: MSMS becomes class 0 at level 2, MSX
  // class 0 at level 3. The enumeration says nothing of polarity, so positive is filled in.
  const struct {
    raxoScanType_e put;
    int cls;
    SHORT level;
  } cases[] = {{raxoScanTypeMS, 0, 1}, {raxoScanTypeZoom, 1, 1}, {raxoScanTypeMSMS, 0, 2}, {raxoScanTypeMSX, 0, 3}};
  for (const auto& c : cases) {
    auto fresh = newParams();
    ASSERT_EQ(fresh->put_ScanType(c.put), S_OK);
    raxoScanType_e back{};
    ASSERT_EQ(fresh->get_ScanType(&back), S_OK);
    EXPECT_EQ(back, c.put);
    ComPtr<IScanType> type;
    ASSERT_EQ(fresh->get_ScanType2(type.put()), S_OK);
    raxoScanClass_e cls{};
    SHORT level = 0;
    raxoIonPolarity_e polarity{};
    type->get_Class(&cls);
    type->get_MSLevel(&level);
    type->get_IonPolarity(&polarity);
    EXPECT_EQ(cls, c.cls);
    EXPECT_EQ(level, c.level);
    EXPECT_EQ(polarity, raxoIonPolarityPos);
    ComPtr<IScanType> again;
    ASSERT_EQ(fresh->get_ScanType2(again.put()), S_OK);
    EXPECT_EQ(again.get(), type.get());  // the same object every time
  }
}

TEST_F(ParamsTest, AttachedScanTypeWinsInCopies) {
  auto params = newParams();
  auto type = create<IScanType>(CLSID_ScanType);
  ASSERT_EQ(type->Set(raxoScanClassMS, 2, raxoIonPolarityPos), S_OK);
  ASSERT_EQ(params->putref_ScanType2(type.get()), S_OK);
  // The object is changed after it was attached, so the two views part: get_ScanType still answers
  // MSMS, derived from class MS at level 2, while the copy below takes the object's present state,
  // SRM at level 3.
  ASSERT_EQ(type->Set(raxoScanClassSRM, 3, raxoIonPolarityNeg), S_OK);
  raxoScanType_e shown{};
  ASSERT_EQ(params->get_ScanType(&shown), S_OK);
  EXPECT_EQ(shown, raxoScanTypeMSMS);  // the value stored last
  ComPtr<IDataSourceParams2> copy;
  ASSERT_EQ(params->Copy(copy.put()), S_OK);
  ComPtr<IScanType> copied;
  ASSERT_EQ(copy->get_ScanType2(copied.put()), S_OK);
  EXPECT_NE(copied.get(), type.get());
  VARIANT_BOOL equal = VARIANT_FALSE;
  ASSERT_EQ(copied->EqualTo(type.get(), &equal), S_OK);
  EXPECT_EQ(equal, VARIANT_TRUE);
  ASSERT_EQ(copied->Set(raxoScanClassMS, 1, raxoIonPolarityPos), S_OK);  // copies are writable
}

TEST_F(ParamsTest, ReadOnlyViewRefusesEverySetter) {
  raxoapi::DataSourceParams* view = nullptr;
  ASSERT_EQ(com::createObject(&view), S_OK);
  PAL::SmartPtr<raxoeng::DataSourceParams> shared(new raxoeng::DataSourceParams());
  shared->setScanType(raxoeng::ScanType(raxoeng::raxoScanTypeMS));
  // The view does not own a private copy: it works on the same engine object as the test, and true
  // makes it read-only.
  view->attach(shared, true);
  EXPECT_EQ(view->put_ScanType(raxoScanTypeMS), E_ACCESSDENIED);
  EXPECT_EQ(view->put_PrecursorMZRatio(500.0), E_ACCESSDENIED);
  EXPECT_EQ(view->put_PrecursorCharge(2), E_ACCESSDENIED);
  EXPECT_EQ(view->put_IsCentroided(VARIANT_TRUE), E_ACCESSDENIED);
  auto type = create<IScanType>(CLSID_ScanType);
  EXPECT_EQ(view->putref_ScanType2(type.get()), E_ACCESSDENIED);
  ComPtr<IScanType> viewType;
  // The scan type handed out is read-only as well, otherwise the parameters could be changed
  // through it.
  ASSERT_EQ(view->get_ScanType2(viewType.put()), S_OK);
  EXPECT_EQ(viewType->Set(raxoScanClassMS, 2, raxoIonPolarityPos), E_ACCESSDENIED);
  ComPtr<IDataSourceParams2> copy;
  ASSERT_EQ(view->Copy(copy.put()), S_OK);
  EXPECT_EQ(copy->put_PrecursorCharge(2), S_OK);  // a copy is writable and independent
  // Neither the refused charge of 2 nor the one stored in the copy has reached the shared object.
  EXPECT_FALSE(shared->isPrecursorChargeSet());
  view->Release();
}

}  // namespace
