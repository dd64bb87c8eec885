#pragma once
// ProcOptsPageBase: what the four processing-options pages share as property pages: the page
// site, the objects to edit (each must answer IProcessingOptions), the page's dialog (created
// on the first Activate inside the frame's page container), dirty tracking, and Apply with its
// report of a bad value: a warning box captioned "Processing Options" with the engine's or the
// catalogue's text, the focus on the control that held the value, the page left dirty. A page
// left (Deactivate) with edits not yet applied keeps its dialog's values: Apply writes them,
// and the next Activate shows them again instead of reloading.
//
// The site and the frame's page container belong to the frame: when the site is taken away
// (SetPageSite(nullptr), as the frame closes) the page lets go of both and of its dialog, whose
// unapplied edits go with the frame. A page a host still holds then refuses what needs a frame
// with E_UNEXPECTED: Activate, Help, and Apply of a page left dirty; a new site takes it back
// into service, and its next Activate loads afresh.
//
// A page gives its dialog id, its string ids, and three steps: `load` (reads every value from
// the first object into the controls), `apply` (writes every value into one object, calling
// `failAt` with each control's id before reading it) and, optionally, `prompt` (asks the user
// before anything is written; false means cancelled). Its rules react to `onNotify`.

#include <memory>
#include <set>
#include <vector>

#include "atl_utils/dialog_values.h"
#include "platform/com/com_error.h"
#include "platform/com/com_ptr.h"
#include "platform/com/object_base.h"
#include "platform/ui/page_container.h"
#include "platform/ui/page_dialog.h"
#include "raxoapi_idl.h"

namespace raxoprops {

// The controls of the options that MS and MS/MS scans share, and the second aggregation
// choice of the page (the first is always "None").
struct LevelControls {
  int halfWidth;
  int uncentroidingPoints;
  int regriddingPoints;
  int aggregation;
  int minPeakCount;
  int secondMethodString;
  raxoAggregationMethod_e secondMethod;
};

struct PageStrings {
  int title;
  int helpFile;
  int docString;
};

class ProcOptsPageBase : public com::ObjectBase, public IPropertyPage, public IProvideClassInfo {
 public:
  // The size the page states in PROPPAGEINFO: that of the structure with 32-bit pointers.
  static constexpr ULONG kPageInfoSize = 28;
  // The string of the aggregation choice "None".
  static constexpr int kStringAggregationNone = 513;
  static constexpr HRESULT kAssertHresult = static_cast<HRESULT>(0x80040400u);

  ProcOptsPageBase(REFCLSID clsid, int dialogId, const PageStrings& strings);
  ~ProcOptsPageBase() override;
  COM_OBJECT_UNKNOWN()

  void* findInterface(REFIID iid) override;

  HRESULT SetPageSite(IPropertyPageSite* site) override;
  HRESULT Activate(void* parent, const RECT* rect, BOOL modal) override;
  HRESULT Deactivate() override;
  HRESULT GetPageInfo(PROPPAGEINFO* info) override;
  HRESULT SetObjects(ULONG count, IUnknown** objects) override;
  HRESULT Show(UINT command) override;
  HRESULT Move(const RECT* rect) override;
  HRESULT IsPageDirty() override;
  HRESULT Apply() override;
  HRESULT Help(LPCOLESTR directory) override;
  HRESULT TranslateAccelerator(MSG* message) override;
  HRESULT GetClassInfo(ITypeInfo** info) override;

 protected:
  virtual void load(IProcessingOptions* options) = 0;
  virtual void apply(IProcessingOptions* options) = 0;
  virtual bool prompt() { return true; }
  // A control's notification; the base marks the page dirty for those of `dirtyNotifications`.
  virtual void onNotify(int id, plat::ui::Notification what, int delta);
  // The notifications that mark the page dirty, as (control id, kind).
  void markDirtyOn(std::initializer_list<int> ids, plat::ui::Notification what);

  void markDirty();
  bool isLoaded() const { return m_loaded; }
  // The first object handed in by SetObjects (the one a page loads from), or null.
  IUnknown* firstObject() const { return m_objects.empty() ? nullptr : m_objects.front(); }
  void failAt(int id) { m_failedControl = id; }
  atlu::DialogValues& values() { return *m_values; }
  plat::ui::PageDialog& dialog() { return *m_dialog; }
  // Asks the user through the container's message box, captioned "Processing Options".
  int ask(const std::wstring& text, plat::ui::MessageIcon icon, plat::ui::MessageButtons buttons);
  const std::wstring& caption() const { return m_caption; }

  // Throws _com_error for a failed call into `object`, with its error information when it
  // reports errors for `iid`.
  static void check(HRESULT hr, IUnknown* object, REFIID iid);
  // Shows `value` in the edit `edit` driven by the up-down `spin` with the range low to high.
  void setSpinValue(int edit, int spin, int value, int low, int high);
  // Loads and writes the shared options of a level (IMSProcessingOptions or
  // IMSMSProcessingOptions), from the half width to the minimum peak count.
  template <class Sub>
  void loadLevel(Sub* sub, REFIID iid, const LevelControls& c);
  template <class Sub>
  void applyLevel(Sub* sub, REFIID iid, const LevelControls& c);
  static VARIANT_BOOL toVariantBool(bool value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }

 private:
  class Dialog;

  void createDialog(plat::ui::PageContainer* container, const RECT& rect);
  // Shows again the dialog of a page that was left with edits not yet applied.
  void showKeptDialog(plat::ui::PageContainer* container, const RECT* rect);
  void attachDialog();
  void detachDialog();
  // Gives every control of the page's template its place in pixels.
  void placeControls();
  void destroyDialog();
  // Forgets the frame: the dialog, the container it was shown in, the loaded state.
  void leaveFrame();
  void tellSite(DWORD status);
  void setDirty(bool dirty);
  void applyAll();
  void report(HRESULT hr, const std::wstring& text);
  void releaseObjects();
  static HRESULT toHresult();
  static std::wstring text(HRESULT hr);

  CLSID m_clsid;
  int m_dialogId;
  PageStrings m_strings;
  std::locale m_numbers;
  com::ComPtr<IPropertyPageSite> m_site;
  std::vector<IUnknown*> m_objects;
  plat::ui::PageContainer* m_container = nullptr;
  std::unique_ptr<plat::ui::PageDialog> m_dialog;
  std::unique_ptr<atlu::DialogValues> m_values;
  std::set<std::pair<int, plat::ui::Notification>> m_dirtyNotifications;
  SIZE m_size{0, 0};
  bool m_dirty = false;
  bool m_loaded = false;
  bool m_attached = false;  // the dialog is shown in m_container
  bool m_userCancelled = false;
  int m_failedControl = 0;
  std::wstring m_caption;
};

template <class Sub>
void ProcOptsPageBase::loadLevel(Sub* sub, REFIID iid, const LevelControls& c) {
  double halfWidth = 0;
  check(sub->get_UncentroidingHalfWidth(&halfWidth), sub, iid);
  values().setDouble(c.halfWidth, halfWidth);
  LONG number = 0;
  check(sub->get_UncentroidingPointsPerDa(&number), sub, iid);
  values().setLong(c.uncentroidingPoints, number);
  check(sub->get_RegriddingPointsPerDa(&number), sub, iid);
  values().setLong(c.regriddingPoints, number);
  dialog().enable(c.aggregation, true);
  dialog().setSorted(c.aggregation, true);
  dialog().clearItems(c.aggregation);
  values().addComboItem(c.aggregation, kStringAggregationNone, raxoAggregationMethodNone);
  values().addComboItem(c.aggregation, c.secondMethodString, c.secondMethod);
  raxoAggregationMethod_e method = raxoAggregationMethodNone;
  check(sub->get_AggregationMethod(&method), sub, iid);
  values().selectComboItem(c.aggregation, values().findComboItem(c.aggregation, method));
  check(sub->get_MinPeakCount(&number), sub, iid);
  values().setLong(c.minPeakCount, number);
}

template <class Sub>
void ProcOptsPageBase::applyLevel(Sub* sub, REFIID iid, const LevelControls& c) {
  failAt(c.halfWidth);
  check(sub->put_UncentroidingHalfWidth(values().getDouble(c.halfWidth)), sub, iid);
  failAt(c.uncentroidingPoints);
  check(sub->put_UncentroidingPointsPerDa(values().getLong(c.uncentroidingPoints)), sub, iid);
  failAt(c.regriddingPoints);
  check(sub->put_RegriddingPointsPerDa(values().getLong(c.regriddingPoints)), sub, iid);
  failAt(c.aggregation);
  const auto method = static_cast<raxoAggregationMethod_e>(values().selectedItemData(c.aggregation));
  check(sub->put_AggregationMethod(method), sub, iid);
  failAt(c.minPeakCount);
  check(sub->put_MinPeakCount(values().getLong(c.minPeakCount)), sub, iid);
}

// The sub-object of `options` that `getter` returns (e.g. &IProcessingOptions::get_MS).
template <class Sub>
com::ComPtr<Sub> subOptions(IProcessingOptions* options, HRESULT (IProcessingOptions::*getter)(Sub**)) {
  com::ComPtr<Sub> sub;
  const HRESULT hr = (options->*getter)(sub.put());
  if (FAILED(hr)) _com_issue_errorex(hr, options, IID_IProcessingOptions);
  return sub;
}

}  // namespace raxoprops
