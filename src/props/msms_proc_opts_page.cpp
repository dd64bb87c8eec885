/*
 * Moves the MS/MS settings between the page and the engine, and keeps the controls that depend on
 * one another in step. load fills the controls from the sub-object, onNotify then reacts to
 * changes, prompt asks its questions, and apply writes the values. The charge-source lists form a
 * chain: each choice decides what the later lists may offer, so a change rebuilds the ones after
 * it. The enabled state of the "ignore singly charged" box doubles as memory of whether its tick
 * has been put away in m_savedIgnoreSingly.
 */
#include "msms_proc_opts_page.h"

#include <climits>

#include "pal/app_error.h"
#include "pal/assert_failure.h"
#include "platform/com/safearray.h"
#include "props_module.h"
#include "raxoprops_idl.h"

namespace raxoprops {

namespace {

// Used twice: as the upper bound of the spin button and as the limit above which prompt asks. A
// typed 3 can lead to the question, a 2 does not.
constexpr int kFragmentChargeHigh = 2;
constexpr int kChargeLow = 1;
constexpr int kChargeHigh = 40;
// Built like the table of the MS page, but the aggregation method named here is time domain
// instead of sum.
const LevelControls kLevel{MSMSProcOptsPage::kHalfWidth,   MSMSProcOptsPage::kUncentroidingPoints,
                           MSMSProcOptsPage::kRegriddingPoints, MSMSProcOptsPage::kAggregation,
                           MSMSProcOptsPage::kMinPeakCount, kStrAggregationTimeDomain,
                           raxoAggregationMethodTimeDomain};

// Throws _com_error for a failed call of the COM run-time.
void ensure(HRESULT hr) {
  if (FAILED(hr)) _com_issue_error(hr);
}

// Frees a SAFEARRAY when it goes out of scope unless it was handed on.
struct ArrayOwner {
  // Must be set to null once something else owns the array; otherwise it would be destroyed twice.
  SAFEARRAY* array;
  ~ArrayOwner() {
    if (array != nullptr) SafeArrayDestroy(array);
  }
};

// Clears a VARIANT when it goes out of scope.
struct VariantOwner {
  VARIANT value;
  // VariantClear in the destructor reads the type field, so that field has to be valid from the
  // start, even if the call meant to fill the VARIANT fails.
  VariantOwner() { VariantInit(&value); }
  ~VariantOwner() { VariantClear(&value); }
};

}  // namespace

MSMSProcOptsPage::MSMSProcOptsPage()
    : ProcOptsPageBase(CLSID_MSMSProcOptsPage, kDialogId, {kStrMsmsTitle, kStrMsmsHelpFile, kStrMsmsDoc}) {
  // These controls need no more than the dirty mark. Those whose change also alters other controls
  // are handled in onNotify instead.
  markDirtyOn({kHalfWidth, kUncentroidingPoints, kRegriddingPoints, kMinPeakCount, kMaxCharge, kUpperCharge,
               kMzTolerance},
              plat::ui::Notification::EditChange);
  markDirtyOn({kAggregation}, plat::ui::Notification::SelectionChange);
  markDirtyOn({kIgnoreSingly, kRedetermineMz}, plat::ui::Notification::Clicked);
}

com::ComPtr<IMSMSProcessingOptions2> MSMSProcOptsPage::msms(IProcessingOptions* options) {
  const auto sub = subOptions(options, &IProcessingOptions::get_MSMS);
  HRESULT hr = S_OK;
  auto second = com::ComPtr<IMSMSProcessingOptions2>::queryFrom(sub.get(), &hr);
  // A sub-object without the second interface is reported as E_POINTER; other failures keep their
  // own code.
  if (hr == E_NOINTERFACE) _com_issue_error(E_POINTER);
  if (FAILED(hr)) _com_issue_error(hr);
  return second;
}

// A notification handled in one of the first branches does not reach the base class, so those
// branches call markDirty themselves.
void MSMSProcOptsPage::onNotify(int id, plat::ui::Notification what, int delta) {
  using plat::ui::Notification;
  if (what == Notification::Clicked && id == kUsePrecursorCharge) {
    updateMaxChargeEnabled();
    markDirty();
  } else if (what == Notification::SelectionChange && (id == kFirstSource || id == kSecondSource)) {
    // The changed list and those before it stay as they are: a change in the first list rebuilds
    // the second and third, a change in the second rebuilds the third alone.
    refillChargeSources(id == kFirstSource ? 1 : 2);
    markDirty();
  } else if (what == Notification::EditChange && id == kLowerCharge) {
    // While the page is loading, the tick of "ignore singly charged" may not have been read yet,
    // and the rule could save a stale one. load runs the rule itself once both values are there.
    if (!isLoaded()) return;
    updateIgnoreSingly();
    markDirty();
  } else if (what == Notification::DeltaPos) {
    onChargeRangeSpin(id, delta);
  } else {
    ProcOptsPageBase::onNotify(id, what, delta);
  }
}

void MSMSProcOptsPage::updateMaxChargeEnabled() {
  dialog().enable(kMaxCharge, !dialog().isChecked(kUsePrecursorCharge));
}

// Keeps the first `keep` lists and rebuilds the rest from what those have chosen. With keep 1 and
// "from file" in the first list, the second offers the survey scan and the end item, with the end
// item selected; the third is emptied and disabled.
void MSMSProcOptsPage::refillChargeSources(size_t keep) {
  // At least one list must be left to rebuild, so with three lists the highest value allowed is 2.
  if (keep >= m_chargeSourceCombos.size()) throw PAL::AssertFailure(L"Too many selections", __LINE__, __FILE__);
  bool chosen[2] = {false, false};
  bool ended = false;
  for (size_t b = 0; b < m_chargeSourceCombos.size(); ++b) {
    const int combo = m_chargeSourceCombos[b];
    if (b < keep) {
      const std::intptr_t data = values().selectedItemData(combo);
      if (data == kEndOfSources) ended = true;
      // The item data serves directly as the index, which relies on the two source constants being
      // 0 and 1. The comparison keeps the end marker -2 from being used as an index.
      if (data == raxoChargeSourceFile || data == raxoChargeSourceSurveyScan) chosen[data] = true;
      continue;
    }
    // An earlier pass may have disabled this list, so it is enabled again before the chain
    // decides.
    dialog().enable(combo, true);
    dialog().clearItems(combo);
    if (ended) {
      dialog().enable(combo, false);
      continue;
    }
    if (!chosen[raxoChargeSourceFile]) values().addComboItem(combo, kStrChargeFromFile, raxoChargeSourceFile);
    if (!chosen[raxoChargeSourceSurveyScan]) {
      values().addComboItem(combo, kStrChargeFromParent, raxoChargeSourceSurveyScan);
    }
    const int end = values().addComboItem(combo, kStrChargeDefault, kEndOfSources);
    // The new list starts at the end item, at the position addComboItem returned. That closes the
    // chain, so the lists after it are disabled.
    values().selectComboItem(combo, end);
    ended = true;
  }
}

int16_t MSMSProcOptsPage::shortOr(int id, int16_t fallback) {
  try {
    return values().getShort(id);
  } catch (const PAL::AppError&) {  // a text that is no number counts as the fallback
    return fallback;
  }
}

// Acts only when the lower charge crosses the border between 1 and more. With the box ticked at 2,
// typing 1 saves the tick, clears it and disables the box; typing 3 brings the tick back. The
// early returns matter: without them a second call at 1 would save the cleared tick over the real
// one. Text that is no number counts as 1.
void MSMSProcOptsPage::updateIgnoreSingly() {
  plat::ui::PageDialog& d = dialog();
  if (shortOr(kLowerCharge, kChargeLow) > kChargeLow) {
    if (d.isEnabled(kIgnoreSingly)) return;
    d.enable(kIgnoreSingly, true);
    d.setChecked(kIgnoreSingly, m_savedIgnoreSingly);
    return;
  }
  if (!d.isEnabled(kIgnoreSingly)) return;
  m_savedIgnoreSingly = d.isChecked(kIgnoreSingly);
  d.setChecked(kIgnoreSingly, false);
  d.enable(kIgnoreSingly, false);
}

// Keeps the lower end from passing the upper one by pushing the other end along. With both at 3, a
// step up on the lower spin gives 4, and since 3 is below 4 the upper end becomes 4 too. The
// fallbacks INT16_MIN and INT16_MAX make an unreadable opposite end lose the comparison, so it is
// overwritten.
void MSMSProcOptsPage::onChargeRangeSpin(int id, int delta) {
  const int moved = dialog().control(id).position + delta;
  if (id == kLowerChargeSpin && delta > 0) {
    if (shortOr(kUpperCharge, INT16_MIN) < moved) {
      dialog().control(kUpperChargeSpin).position = moved;
      dialog().setText(kUpperCharge, std::to_wstring(moved));
    }
  } else if (id == kUpperChargeSpin && delta < 0) {
    if (moved < shortOr(kLowerCharge, INT16_MAX)) {
      dialog().control(kLowerChargeSpin).position = moved;
      dialog().setText(kLowerCharge, std::to_wstring(moved));
    }
  }
  // Moving an end here sends no change notification, so the rule that typing runs runs here:
  // a lower end moved down to 1 unticks and disables "ignore singly charged" as typing 1 does.
  if (isLoaded()) updateIgnoreSingly();
}

void MSMSProcOptsPage::load(IProcessingOptions* options) {
  const auto msmsOptions = msms(options);
  IMSMSProcessingOptions2* sub = msmsOptions.get();
  const REFIID iid = IID_IMSMSProcessingOptions;
  plat::ui::PageDialog& d = dialog();
  double number = 0;
  SHORT charge = 0;
  VARIANT_BOOL flag = VARIANT_FALSE;
  loadLevel(sub, iid, kLevel);
  check(sub->get_MaxPeakCharge(&charge), sub, iid);
  setSpinValue(kMaxCharge, kMaxChargeSpin, charge, kChargeLow, kFragmentChargeHigh);
  check(sub->get_UsePrecursorAsMaxCharge(&flag), sub, iid);
  d.setChecked(kUsePrecursorCharge, flag != VARIANT_FALSE);
  updateMaxChargeEnabled();

  d.setSorted(kThirdSource, true);
  // Fills the first list and disables the other two, so that loadChargeSources has items to
  // search. If the stored array is empty, this state remains: default charges only.
  refillChargeSources(0);
  loadChargeSources(sub);

  check(sub->get_MinPrecursorDefaultCharge(&charge), sub, IID_IMSMSProcessingOptions2);
  setSpinValue(kLowerCharge, kLowerChargeSpin, charge, kChargeLow, kChargeHigh);
  check(sub->get_MaxPrecursorDefaultCharge(&charge), sub, IID_IMSMSProcessingOptions2);
  setSpinValue(kUpperCharge, kUpperChargeSpin, charge, kChargeLow, kChargeHigh);

  check(sub->get_IgnoreSingleChargedPrecursor(&flag), sub, iid);
  d.setChecked(kIgnoreSingly, flag != VARIANT_FALSE);
  // Has to follow both the lower charge and the stored tick, because it decides by the first and
  // may put the second away.
  updateIgnoreSingly();
  check(sub->get_PrecursorMZTolerance(&number), sub, iid);
  values().setDouble(kMzTolerance, number);
  check(sub->get_RedeterminePrecursorMZ(&flag), sub, iid);
  d.setChecked(kRedetermineMz, flag != VARIANT_FALSE);
}

void MSMSProcOptsPage::loadChargeSources(IMSMSProcessingOptions2* sub) {
  VariantOwner stored;
  check(sub->get_PrecursorChargeSources(&stored.value), sub, IID_IMSMSProcessingOptions);
  if (stored.value.vt != (VT_ARRAY | VT_VARIANT)) _com_issue_error(E_INVALIDARG);
  SAFEARRAY* array = stored.value.parray;
  if (array == nullptr || SafeArrayGetDim(array) != 1) _com_issue_error(E_INVALIDARG);
  LONG lower = 0;
  // A zero-length array has the upper bound -1, so the loop below does not run.
  LONG upper = -1;
  ensure(SafeArrayGetLBound(array, 1, &lower));
  ensure(SafeArrayGetUBound(array, 1, &upper));
  if (lower != 0) _com_issue_error(E_INVALIDARG);
  size_t used = 0;
  for (LONG index = 0; index <= upper; ++index) {
    VariantOwner element;
    ensure(SafeArrayGetElement(array, &index, &element.value));
    // Empty elements are skipped without using up a list, so the sources after them move forward.
    if (element.value.vt == VT_EMPTY) continue;
    // Converts in place, so that a source stored as another numeric type, such as VT_I2, can be
    // read from lVal.
    ensure(VariantChangeType(&element.value, &element.value, 0, VT_I4));
    if (used >= m_chargeSourceCombos.size()) throw PAL::AssertFailure(L"Too many charge sources", __LINE__, __FILE__);
    const int combo = m_chargeSourceCombos[used++];
    values().selectComboItem(combo, values().findComboItem(combo, element.value.lVal));
    // The next list must be rebuilt before its own source is looked up in it. After the third list
    // there is nothing to rebuild, and refillChargeSources would refuse a keep of 3.
    if (used < m_chargeSourceCombos.size()) refillChargeSources(used);
  }
}

// Returns false when the user cancels. The stored values used for comparison come from the first
// object.
bool MSMSProcOptsPage::prompt() {
  const auto options = com::ComPtr<IProcessingOptions>::queryFrom(firstObject());
  if (!options) _com_issue_error(E_NOINTERFACE);
  const auto sub = msms(options.get());
  const REFIID iid = IID_IMSMSProcessingOptions2;
  failAt(kUsePrecursorCharge);
  if (!dialog().isChecked(kUsePrecursorCharge)) {
    failAt(kMaxCharge);
    const int16_t typed = values().getShort(kMaxCharge);
    SHORT current = 0;
    check(sub->get_MaxPeakCharge(&current), sub.get(), iid);
    // A high charge that is already stored raises no question: stored 4 and typed 4 passes, stored
    // 2 and typed 3 asks.
    if (typed > kFragmentChargeHigh && typed != current) {
      const int answer = ask(strings().text(kStrFragmentChargePrompt), plat::ui::MessageIcon::Warning,
                             plat::ui::MessageButtons::YesNoCancel);
      if (answer == plat::ui::kAnswerCancel) return false;
      // Yes ticks the box, so apply sets the flag and leaves the typed charge unwritten. No lets
      // the typed charge through.
      if (answer == plat::ui::kAnswerYes) {
        dialog().setChecked(kUsePrecursorCharge, true);
        updateMaxChargeEnabled();
      }
    }
  }
  VARIANT_BOOL complete = VARIANT_TRUE;
  check(sub->get_PrecursorDefChgRangeComplete(&complete), sub.get(), iid);
  if (complete != VARIANT_FALSE) return true;
  failAt(kLowerCharge);
  const int16_t lower = values().getShort(kLowerCharge);
  failAt(kUpperCharge);
  const int16_t upper = values().getShort(kUpperCharge);
  SHORT storedLower = 0;
  SHORT storedUpper = 0;
  check(sub->get_MinPrecursorDefaultCharge(&storedLower), sub.get(), iid);
  check(sub->get_MaxPrecursorDefaultCharge(&storedUpper), sub.get(), iid);
  // The completeness flag describes the stored range. If either end has been changed, apply will
  // replace that range, so the question is skipped.
  if (lower != storedLower || upper != storedUpper) return true;
  return ask(strings().text(kStrDefaultChargePrompt), plat::ui::MessageIcon::Warning,
             plat::ui::MessageButtons::OkCancel) == plat::ui::kAnswerOk;
}

void MSMSProcOptsPage::apply(IProcessingOptions* options) {
  const auto msmsOptions = msms(options);
  IMSMSProcessingOptions2* sub = msmsOptions.get();
  const REFIID iid = IID_IMSMSProcessingOptions;
  applyLevel(sub, iid, kLevel);
  // With the box ticked, the maximum charge is neither read nor written, so unreadable text there
  // does no harm.
  if (dialog().isChecked(kUsePrecursorCharge)) {
    failAt(kUsePrecursorCharge);
    check(sub->put_UsePrecursorAsMaxCharge(VARIANT_TRUE), sub, iid);
  } else {
    failAt(kMaxCharge);
    check(sub->put_MaxPeakCharge(values().getShort(kMaxCharge)), sub, iid);
    check(sub->put_UsePrecursorAsMaxCharge(VARIANT_FALSE), sub, iid);
  }
  writeChargeSources(sub);
  failAt(kLowerCharge);
  const int16_t lower = values().getShort(kLowerCharge);
  failAt(kUpperCharge);
  const int16_t upper = values().getShort(kUpperCharge);
  // Both ends have been read by now; a refusal of the pair is put down to the lower one.
  failAt(kLowerCharge);
  check(sub->SetPrecursorDefaultChargeRange(lower, upper), sub, IID_IMSMSProcessingOptions2);
  failAt(kIgnoreSingly);
  const bool ignoreSingly = dialog().isChecked(kIgnoreSingly);
  // updateIgnoreSingly clears the tick when the lower end is 1. Should the two still meet, this
  // stops before the flag is written, though the settings above have already gone to the engine.
  if (ignoreSingly && lower == kChargeLow) {
    throw PAL::AssertFailure(L"Single charge both selected and ignored", __LINE__, __FILE__);
  }
  check(sub->put_IgnoreSingleChargedPrecursor(toVariantBool(ignoreSingly)), sub, iid);
  failAt(kMzTolerance);
  check(sub->put_PrecursorMZTolerance(values().getDouble(kMzTolerance)), sub, iid);
  failAt(kRedetermineMz);
  check(sub->put_RedeterminePrecursorMZ(toVariantBool(dialog().isChecked(kRedetermineMz))), sub, iid);
}

void MSMSProcOptsPage::writeChargeSources(IMSMSProcessingOptions2* sub) {
  std::vector<LONG> sources;
  for (int combo : m_chargeSourceCombos) {
    failAt(combo);
    const std::intptr_t data = values().selectedItemData(combo);
    // The lists after the end item are disabled and empty, so they must not be read. "From file"
    // followed by the end item gives an array of one element; the end item in the first list gives
    // an empty array.
    if (data == kEndOfSources) break;
    sources.push_back(static_cast<LONG>(data));
  }
  ArrayOwner owner{SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(sources.size()))};
  if (owner.array == nullptr) throw std::bad_alloc();
  for (LONG index = 0; index < static_cast<LONG>(sources.size()); ++index) {
    VARIANT element;
    VariantInit(&element);
    element.vt = VT_I4;
    element.lVal = sources[index];
    // SafeArrayPutElement stores a copy, and a VT_I4 owns nothing, so the local element needs no
    // clearing.
    ensure(SafeArrayPutElement(owner.array, &index, &element));
  }
  VariantOwner value;
  // The same type loadChargeSources insists on when it reads the value back.
  value.value.vt = VT_ARRAY | VT_VARIANT;
  value.value.parray = owner.array;
  owner.array = nullptr;  // the VARIANT owns it now
  check(sub->put_PrecursorChargeSources(value.value), sub, IID_IMSMSProcessingOptions);
}

}  // namespace raxoprops
