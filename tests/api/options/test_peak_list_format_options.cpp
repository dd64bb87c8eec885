// PeakListFormatOptions and TICOptions: defaults, the registry default of the separate-charges
// flag, the checks of every put, the fragment mass type view and independent copies.

#include "options_api_support.h"
#include "platform/registry/key.h"
#include "platform/registry/value.h"

#include <functional>
#include <memory>

namespace {

using com::ComPtr;

// The unsigned suffix is needed because the failure bit is set, so the literal does not fit a
// signed 32-bit HRESULT; the cast gives the type the calls return.
constexpr HRESULT kOutOfRange = static_cast<HRESULT>(0x8004041Bu);
constexpr HRESULT kNotInEnum = static_cast<HRESULT>(0x8004041Cu);
constexpr HRESULT kBadUnits = static_cast<HRESULT>(0x8004081Eu);

// Writes the value for the whole machine, not for one object. A failed ASSERT only leaves this
// helper, so the calling test carries on. Repeated calls need create to succeed when the key is
// already there.
void setSeparateCharges(const registry::Value& value) {
  registry::Key key;
  ASSERT_EQ(registry::Key::create(registry::Hive::LocalMachine, L"SOFTWARE\\Halvorn\\RAXO", key), 0);
  ASSERT_EQ(key.setValue(L"SeparateMultiPreChgs", value), 0);
}

class FormatOptionsTest : public apitest::ApiTest {
 protected:
  ComPtr<IPeakListFormatOptions3> make() { return create<IPeakListFormatOptions3>(CLSID_PeakListFormatOptions); }

  // Every value as one line of text, so states compare at a glance.
  static std::string state(IPeakListFormatOptions3* o) {
    // Everything starts at zero and the results of the gets are not looked at, so a get that fails
    // without writing shows up as 0 in the text.
    raxoPeakListFormat_e format{};
    raxoUnits_e units{};
    raxoMassType_e peptide{};
    raxoMassType_e fragment{};
    SHORT precision = 0;
    SHORT charge = 0;
    VARIANT_BOOL label{}, name{}, header{}, decharge{}, prefix{}, separate{}, scans{};
    o->get_Format(&format);
    o->get_TitleTimeUnits(&units);
    o->get_TitleIncludeScanLabel(&label);
    o->get_TitleIncludeDataSourceName(&name);
    o->get_ProcessingOptionsHeader(&header);
    o->get_DechargeFragmentIons(&decharge);
    o->get_MaxPrecision(&precision);
    o->get_TitlePrefixPeakListNumber(&prefix);
    o->get_PeptideIonsMassType(&peptide);
    o->get_FragmentIonsMassType(&fragment);
    o->get_SeparateMultiPrecursorCharges(&separate);
    o->get_AddPGFScansParameter(&scans);
    o->get_MaxPrecursorCharge(&charge);
    std::string text;
    // The cast to long lets enums, SHORT and VARIANT_BOOL share one list. VARIANT_TRUE is -1, so a
    // set flag prints as "-1". Each number is followed by a space, so expected texts end in one
    // too.
    for (long v : {long(format), long(units), long(label), long(name), long(header), long(decharge), long(precision),
                   long(prefix), long(peptide), long(fragment), long(separate), long(scans), long(charge)})
      text += std::to_string(v) + " ";
    return text;
  }
};

TEST_F(FormatOptionsTest, NewObjectsReadTheDefaultsAndTheRegistrySwitch) {
  // format units label name header decharge precision prefix peptide fragment separate scans charge
  EXPECT_EQ(state(make().get()), "0 4 -1 0 -1 0 8 -1 0 0 0 0 8 ");
  struct Case {
    const char* what;
    registry::Value value;
    const char* separate;
  };
  // Only a dword switches the flag on: the text "1" reads as off, although it holds the same digit
  // as the accepted dword.
  const Case cases[] = {
      {"dword 1", registry::Value::dword(1), "-1"},
      {"dword 0", registry::Value::dword(0), "0"},
      {"text 1", registry::Value::string(L"1"), "0"},
  };
  for (const Case& c : cases) {
    setSeparateCharges(c.value);
    // 7 is neither VARIANT_TRUE nor VARIANT_FALSE, so a get that returns S_OK without writing
    // cannot match a row.
    VARIANT_BOOL separate = 7;
    // The object must be made after the registry write, because the switch serves as the default
    // of a new object.
    EXPECT_EQ(make()->get_SeparateMultiPrecursorCharges(&separate), S_OK);
    EXPECT_EQ(std::to_string(separate), c.separate) << c.what;
  }
}

TEST_F(FormatOptionsTest, PutsAreCheckedAndRefusalsKeepTheValue) {
  auto options = make();
  IPeakListFormatOptions3* o = options.get();
  struct Case {
    const char* what;
    std::function<HRESULT()> put;
    HRESULT expected;
  };
  // The rows run in order on one object, and the accepted ones change what later rows start from.
  // The limits differ by property: precision refuses 0 and 16, while the precursor charge accepts
  // 0 and refuses -1 and 41.
  const Case cases[] = {
      {"units 0", [&] { return o->put_TitleTimeUnits(raxoUnitsScanNumber); }, kBadUnits},
      {"units 7", [&] { return o->put_TitleTimeUnits(raxoUnitsMZRatio); }, kBadUnits},
      {"units 6", [&] { return o->put_TitleTimeUnits(raxoUnitsDays); }, S_OK},
      {"precision 0", [&] { return o->put_MaxPrecision(0); }, kOutOfRange},
      {"precision 16", [&] { return o->put_MaxPrecision(16); }, kOutOfRange},
      {"precursor charge 0", [&] { return o->put_MaxPrecursorCharge(0); }, S_OK},
      {"precursor charge -1", [&] { return o->put_MaxPrecursorCharge(-1); }, kOutOfRange},
      {"precursor charge 41", [&] { return o->put_MaxPrecursorCharge(41); }, kOutOfRange},
      {"format 4", [&] { return o->put_Format(static_cast<raxoPeakListFormat_e>(4)); }, kNotInEnum},
      {"peptide mass type 3", [&] { return o->put_PeptideIonsMassType(static_cast<raxoMassType_e>(3)); }, kNotInEnum},
  };
  for (const Case& c : cases) {
    // Taken afresh for each row, since an accepted put such as units 6 legitimately changes the
    // state. Comparing the whole state also catches a refused put that disturbs some other
    // property.
    const std::string before = state(o);
    EXPECT_EQ(c.put(), c.expected) << c.what;
    if (c.expected != S_OK) {
      EXPECT_EQ(state(o), before) << c.what;
    }
  }
  // The refusal is repeated here because later rows of the table failed for other reasons; the
  // error text must belong to the call just before takeError.
  EXPECT_EQ(o->put_MaxPrecision(0), kOutOfRange);
  EXPECT_EQ(apitest::takeError().description, L"The value is outside its valid range (1 to 15).");
}

TEST_F(FormatOptionsTest, DechargeIsTheMHPlusFragmentMassType) {
  auto options = make();
  // Starts as VARIANT_TRUE so that the expected VARIANT_FALSE must have been written by the get.
  VARIANT_BOOL decharge = VARIANT_TRUE;
  raxoMassType_e fragment{};
  EXPECT_EQ(options->put_FragmentIonsMassType(raxoMassTypeMr), S_OK);
  EXPECT_EQ(options->get_DechargeFragmentIons(&decharge), S_OK);
  EXPECT_EQ(decharge, VARIANT_FALSE);
  // Decharge already reads false here, yet putting false is not a no-op: it moves the fragment
  // mass type from Mr to MZ.
  EXPECT_EQ(options->put_DechargeFragmentIons(VARIANT_FALSE), S_OK);
  EXPECT_EQ(options->get_FragmentIonsMassType(&fragment), S_OK);
  EXPECT_EQ(fragment, raxoMassTypeMZ);
  // 5 is not VARIANT_TRUE, but it counts as on and selects MHPlusNeg.
  EXPECT_EQ(options->put_DechargeFragmentIons(5), S_OK);
  EXPECT_EQ(options->get_FragmentIonsMassType(&fragment), S_OK);
  EXPECT_EQ(fragment, raxoMassTypeMHPlusNeg);
}

TEST_F(FormatOptionsTest, CopyHoldsEveryValueAndChangesApart) {
  auto options = make();
  // 12 and VARIANT_TRUE differ from the defaults 8 and 0, so a copy that merely started from fresh
  // defaults would fail the comparison.
  ASSERT_EQ(options->put_MaxPrecision(12), S_OK);
  ASSERT_EQ(options->put_SeparateMultiPrecursorCharges(VARIANT_TRUE), S_OK);
  ComPtr<IPeakListFormatOptions3> copy;
  ASSERT_EQ(options->Copy(copy.put()), S_OK);
  EXPECT_EQ(state(copy.get()), state(options.get()));
  ASSERT_EQ(copy->put_MaxPrecision(3), S_OK);
  SHORT precision = 0;
  EXPECT_EQ(options->get_MaxPrecision(&precision), S_OK);
  EXPECT_EQ(precision, 12);
}

TEST_F(FormatOptionsTest, TicOptionsCheckTheirValues) {
  auto options = create<ITICOptions>(CLSID_TICOptions);
  raxoTICStyle_e style{};
  raxoUnits_e units{};
  VARIANT_BOOL always{};
  EXPECT_EQ(options->get_Style(&style), S_OK);
  EXPECT_EQ(options->get_XUnits(&units), S_OK);
  EXPECT_EQ(options->get_AlwaysInterpolateCalibScans(&always), S_OK);
  EXPECT_EQ(style, raxoTICStyleAuto);
  EXPECT_EQ(units, raxoUnitsMinutes);
  EXPECT_EQ(always, VARIANT_TRUE);
  EXPECT_EQ(options->put_Style(static_cast<raxoTICStyle_e>(4)), kNotInEnum);
  EXPECT_EQ(options->put_XUnits(raxoUnitsMZRatio), kBadUnits);
  EXPECT_EQ(options->get_XUnits(&units), S_OK);
  EXPECT_EQ(units, raxoUnitsMinutes);
  // The scan number is a valid axis unit here, although the title time units of the peak list
  // format refuse the same enum value.
  EXPECT_EQ(options->put_XUnits(raxoUnitsScanNumber), S_OK);
  EXPECT_EQ(options->put_AlwaysInterpolateCalibScans(VARIANT_FALSE), S_OK);
  // Copied after the changes, so the scan number and VARIANT_FALSE can only come from the source
  // object, not from the defaults of minutes and VARIANT_TRUE.
  ComPtr<ITICOptions> copy;
  ASSERT_EQ(options->Copy(copy.put()), S_OK);
  EXPECT_EQ(copy->get_XUnits(&units), S_OK);
  EXPECT_EQ(units, raxoUnitsScanNumber);
  EXPECT_EQ(copy->get_AlwaysInterpolateCalibScans(&always), S_OK);
  EXPECT_EQ(always, VARIANT_FALSE);
}

}  // namespace
