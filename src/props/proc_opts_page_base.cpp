/*
 * Carries a property page from the frame's calls to the objects it edits. SetObjects and
 * SetPageSite must come first; Activate then builds the dialog, or brings back a kept one, and
 * lets the derived page fill it through load. Apply runs the derived page's prompt and then its
 * apply for each object, and turns whatever these throw into an HRESULT. Three pieces of shared
 * state steer this: m_dirty, m_loaded and whether m_dialog exists decide if a dialog is reloaded,
 * kept detached or destroyed.
 */
#include "proc_opts_page_base.h"

#include <new>

#include "pal/app_error.h"
#include "pal/windows_error.h"
#include "platform/com/com_error.h"
#include "platform/com/hresult_text.h"
#include "platform/com/runtime.h"
#include "platform/com/type_library.h"
#include "page_templates.h"
#include "props_module.h"
#include "raxoprops_idl.h"

namespace raxoprops {

// The page's dialog: hands its controls' notifications to the page.
class ProcOptsPageBase::Dialog final : public plat::ui::PageDialog {
 public:
  Dialog(ProcOptsPageBase& page, int id) : PageDialog(id), m_page(page) {}

 protected:
  void onNotify(int id, plat::ui::Notification what, int delta) override { m_page.onNotify(id, what, delta); }

 private:
  ProcOptsPageBase& m_page;
};

namespace {

// The copy comes from the COM task allocator because whoever receives it through GetPageInfo frees
// it with CoTaskMemFree. The extra element holds the terminator: "MS Processing" has 13 characters
// and takes 14 OLECHARs.
LPOLESTR taskString(const std::wstring& text) {
  auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(OLECHAR)));
  if (copy == nullptr) throw std::bad_alloc();
  std::copy(text.begin(), text.end(), copy);
  copy[text.size()] = L'\0';
  return copy;
}

// An id without a string gives a null field in PROPPAGEINFO instead of failing the whole call.
LPOLESTR optionalTaskString(int id) {
  return strings().has(id) ? taskString(strings().text(id)) : nullptr;
}

}  // namespace

ProcOptsPageBase::ProcOptsPageBase(REFCLSID clsid, int dialogId, const PageStrings& strings)
    : ObjectBase(&module()),
      m_clsid(clsid),
      m_dialogId(dialogId),
      m_strings(strings),
      m_numbers(atlu::DialogValues::userLocale()) {}

// m_objects holds raw pointers, so the references taken in SetObjects have to be given back by
// hand.
ProcOptsPageBase::~ProcOptsPageBase() {
  destroyDialog();
  releaseObjects();
}

void* ProcOptsPageBase::findInterface(REFIID iid) {
  if (iid == IID_IPropertyPage) return static_cast<IPropertyPage*>(this);
  if (iid == IID_IProvideClassInfo) return static_cast<IProvideClassInfo*>(this);
  return nullptr;
}

HRESULT ProcOptsPageBase::SetPageSite(IPropertyPageSite* site) {
  // A page serves one site at a time: a second one is refused until SetPageSite(nullptr) has taken
  // the first away.
  if (site != nullptr && m_site) return E_UNEXPECTED;
  if (site == nullptr) leaveFrame();
  m_site = site;  // a reference of its own
  return S_OK;
}

// m_dirty keeps its value here. Apply on a page whose edits were lost with the frame therefore
// gets as far as its check for a site and a dialog, and does not return S_OK as if there were
// nothing to write.
void ProcOptsPageBase::leaveFrame() {
  destroyDialog();
  m_container = nullptr;
  m_loaded = false;
}

HRESULT ProcOptsPageBase::Activate(void* parent, const RECT* rect, BOOL /*modal*/) {
  try {
    if (m_objects.empty() || !m_site) return E_UNEXPECTED;
    if (m_dialog && m_dirty) {
      // Left with edits not yet applied: the page comes back with them, as the user left it.
      showKeptDialog(static_cast<plat::ui::PageContainer*>(parent), rect);
      m_loaded = true;
      return S_OK;
    }
    // A dialog that still exists at this point has no pending edits and is simply refilled, so the
    // rectangle is required only for a new one.
    if (!m_dialog) {
      if (rect == nullptr) return E_POINTER;
      createDialog(static_cast<plat::ui::PageContainer*>(parent), *rect);
    }
    // The controls show the first object's values only. With several objects, Apply still writes
    // what the controls hold into each of them.
    auto options = com::ComPtr<IProcessingOptions>::queryFrom(m_objects.front());
    if (!options) return E_NOINTERFACE;
    load(options.get());
    // Any change notification raised while load fills the controls is no user edit: markDirty
    // ignores it as long as m_loaded is false, and this call clears a mark left from before. That
    // is why m_loaded is set last.
    setDirty(false);
    m_loaded = true;
    return S_OK;
  } catch (...) {  // Activate reports every failure as its HRESULT, without a message
    return toHresult();
  }
}

HRESULT ProcOptsPageBase::Deactivate() {
  // From here on, a live dialog with m_loaded false stands for a page left behind; Apply reads
  // that state to decide whether to destroy the dialog after writing.
  m_loaded = false;
  if (m_dirty && m_dialog) {
    // The edits of a page left behind stay, to be applied with the others or shown again.
    detachDialog();
    return S_OK;
  }
  destroyDialog();
  return S_OK;
}

HRESULT ProcOptsPageBase::GetPageInfo(PROPPAGEINFO* info) {
  if (info == nullptr) return E_POINTER;
  const atlu::DialogTemplate* dialogTemplate = pageTemplate(m_dialogId);
  if (dialogTemplate == nullptr) return E_UNEXPECTED;
  try {
    const plat::ui::Rect pixels = dialogTemplate->pixelSize();
    PROPPAGEINFO filled{};
    filled.cb = kPageInfoSize;
    filled.size = SIZE{pixels.width, pixels.height};
    filled.pszTitle = optionalTaskString(m_strings.title);
    filled.pszDocString = optionalTaskString(m_strings.docString);
    filled.pszHelpFile = optionalTaskString(m_strings.helpFile);
    filled.dwHelpContext = 0;
    *info = filled;
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT ProcOptsPageBase::SetObjects(ULONG count, IUnknown** objects) {
  if (objects == nullptr) return E_POINTER;
  // Every object is checked before the old list is touched, so a refused call leaves the previous
  // objects in place. A count of zero is accepted and empties the list, after which Activate fails
  // with E_UNEXPECTED.
  for (ULONG i = 0; i < count; ++i) {
    if (!com::ComPtr<IProcessingOptions>::queryFrom(objects[i])) return E_NOINTERFACE;
  }
  releaseObjects();
  for (ULONG i = 0; i < count; ++i) {
    objects[i]->AddRef();
    m_objects.push_back(objects[i]);
  }
  return S_OK;
}

HRESULT ProcOptsPageBase::Show(UINT command) {
  if (!m_dialog) return E_UNEXPECTED;
  m_dialog->show(0, command != 0);
  return S_OK;
}

HRESULT ProcOptsPageBase::Move(const RECT* rect) {
  if (!m_dialog) return E_UNEXPECTED;
  if (rect == nullptr) return E_POINTER;
  // RECT holds edges while the dialog takes position and size: left 10, top 20, right 110, bottom
  // 70 becomes 10, 20, 100, 50.
  m_dialog->setRect({rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top});
  return S_OK;
}

HRESULT ProcOptsPageBase::IsPageDirty() { return m_dirty ? S_OK : S_FALSE; }

HRESULT ProcOptsPageBase::Apply() {
  if (IsPageDirty() == S_FALSE) return S_OK;
  if (!m_site || !m_dialog) return E_UNEXPECTED;  // the edits went with the frame
  // Stored before prompt runs, because ask puts this caption on any question prompt asks as well
  // as on the failure box.
  m_caption = strings().text(kStrCaption);
  m_userCancelled = false;
  m_failedControl = 0;
  try {
    if (!prompt()) {
      m_userCancelled = true;
      // A cancel takes the same path as a failure: report leaves the page dirty but shows no box,
      // and the caller gets E_FAIL.
      _com_issue_error(E_FAIL);
    }
    applyAll();
  } catch (const _com_error& e) {
    // An error object carrying code 0 would make a failed Apply look like success, so it is
    // returned as E_FAIL.
    const HRESULT hr = e.Error() == 0 ? E_FAIL : e.Error();
    report(hr, m_userCancelled ? std::wstring() : (e.Description().empty() ? text(hr) : e.Description()));
    return hr;
  } catch (const PAL::AppError& e) {
    report(e.hresult(), e.message().format(errorSource()));
    return e.hresult();
  } catch (const PAL::Exception& e) {
    report(kAssertHresult, e.text());
    return kAssertHresult;
  } catch (...) {  // out of memory and the like end Apply at once, without a message
    return toHresult();
  }
  setDirty(false);
  // A page left behind has nothing more to keep once its values are written.
  if (!m_loaded) destroyDialog();
  return S_OK;
}

HRESULT ProcOptsPageBase::Help(LPCOLESTR directory) {
  if (!strings().has(m_strings.helpFile)) return E_OUTOFMEMORY;
  if (m_container == nullptr) return E_UNEXPECTED;  // no frame to show it over
  const std::wstring folder = directory != nullptr ? directory : L"";
  m_container->openHelp(folder + L"\\" + strings().text(m_strings.helpFile));
  return S_OK;
}

HRESULT ProcOptsPageBase::TranslateAccelerator(MSG* /*message*/) {
  // The dialog model has no keyboard navigation of its own: the front end handles the keys.
  return S_FALSE;
}

HRESULT ProcOptsPageBase::GetClassInfo(ITypeInfo** info) {
  return com::getTypeInfoOfGuid(raxopropsTypeLib(), m_clsid, info);
}

void ProcOptsPageBase::onNotify(int id, plat::ui::Notification what, int /*delta*/) {
  if (m_dirtyNotifications.count({id, what}) != 0) markDirty();
}

void ProcOptsPageBase::markDirtyOn(std::initializer_list<int> ids, plat::ui::Notification what) {
  for (int id : ids) m_dirtyNotifications.insert({id, what});
}

void ProcOptsPageBase::markDirty() {
  // Only the first edit after a load or a successful Apply reaches the site; later ones find
  // m_dirty already set.
  if (!m_loaded || m_dirty) return;
  m_dirty = true;
  tellSite(PROPPAGESTATUS_DIRTY);
}

int ProcOptsPageBase::ask(const std::wstring& message, plat::ui::MessageIcon icon,
                          plat::ui::MessageButtons buttons) {
  // This local stands in when there is no container, and it must outlive the reference bound to it
  // below.
  const plat::ui::UiPorts none;
  const plat::ui::UiPorts& ports = m_container != nullptr ? m_container->ports() : none;
  return ports.message(message, m_caption, icon, buttons);
}

void ProcOptsPageBase::setSpinValue(int edit, int spin, int value, int low, int high) {
  values().setLong(edit, value);
  dialog().attachBuddy(spin, edit);
  dialog().control(spin).position = value;
  dialog().setRange(spin, low, high);
}

// Only failing codes throw; a success code such as S_FALSE passes as success.
void ProcOptsPageBase::check(HRESULT hr, IUnknown* object, REFIID iid) {
  if (FAILED(hr)) _com_issue_errorex(hr, object, iid);
}

void ProcOptsPageBase::createDialog(plat::ui::PageContainer* container, const RECT& rect) {
  m_dialog = std::make_unique<Dialog>(*this, m_dialogId);
  m_dialog->setRect({rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top});
  placeControls();
  m_values = std::make_unique<atlu::DialogValues>(*m_dialog, strings(), m_numbers);
  m_size = SIZE{rect.right - rect.left, rect.bottom - rect.top};
  m_container = container;
  // Comes last because attachDialog does nothing until both m_dialog and m_container are set.
  attachDialog();
}

void ProcOptsPageBase::showKeptDialog(plat::ui::PageContainer* container, const RECT* rect) {
  if (rect != nullptr) m_dialog->setRect({rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top});
  if (container != nullptr) m_container = container;
  attachDialog();
}

void ProcOptsPageBase::attachDialog() {
  if (m_container == nullptr || !m_dialog) return;
  m_container->attach(m_dialog.get());
  m_attached = true;
}

// m_attached makes a repeated call harmless: Deactivate may already have detached a kept dialog
// when destroyDialog comes here again.
void ProcOptsPageBase::detachDialog() {
  if (m_attached && m_container != nullptr) m_container->detach(m_dialog.get());
  m_attached = false;
}

void ProcOptsPageBase::placeControls() {
  const atlu::DialogTemplate* dialogTemplate = pageTemplate(m_dialogId);
  if (dialogTemplate == nullptr) return;
  const std::vector<plat::ui::Rect> places = dialogTemplate->layout();
  for (size_t i = 0; i < places.size(); ++i) {
    const int id = dialogTemplate->controls[i].id;
    // places[i] belongs to controls[i]. Controls without an id cannot be looked up in the dialog
    // and are passed over.
    if (id != atlu::DialogTemplate::kNoId) m_dialog->control(id).rect = places[i];
  }
}

// The order matters: the container was given a raw pointer to the dialog and m_values was built on
// it, so both let go before the dialog is destroyed.
void ProcOptsPageBase::destroyDialog() {
  detachDialog();
  m_values.reset();
  m_dialog.reset();
}

void ProcOptsPageBase::tellSite(DWORD status) {
  if (m_site) m_site->OnStatusChange(status);
}

void ProcOptsPageBase::setDirty(bool dirty) {
  if (m_dirty == dirty) return;
  m_dirty = dirty;
  tellSite(dirty ? PROPPAGESTATUS_DIRTY : PROPPAGESTATUS_CLEAN);
}

// The first failure ends the loop by exception: objects before it keep their new values and those
// after it are not touched.
void ProcOptsPageBase::applyAll() {
  for (IUnknown* object : m_objects) {
    // Without this reset, a failing QueryInterface on the second object would move the focus to
    // the last control read for the first.
    m_failedControl = 0;
    com::ComPtr<IProcessingOptions> options;
    check(object->QueryInterface(IID_IProcessingOptions, options.putVoid()), object, IID_IProcessingOptions);
    apply(options.get());
  }
}

void ProcOptsPageBase::report(HRESULT /*hr*/, const std::wstring& message) {
  if (m_failedControl != 0 && m_dialog) m_dialog->setFocus(m_failedControl);
  if (!m_userCancelled) ask(message, plat::ui::MessageIcon::Warning, plat::ui::MessageButtons::Ok);
  setDirty(true);
}

void ProcOptsPageBase::releaseObjects() {
  for (IUnknown* object : m_objects) object->Release();
  m_objects.clear();
}

// Call this only from inside a catch block: it rethrows the exception being handled to sort it by
// type, and with none active the bare throw would end the process.
HRESULT ProcOptsPageBase::toHresult() {
  try {
    throw;
  } catch (const PAL::AppError& e) {
    return e.hresult();
  } catch (const PAL::WindowsError& e) {
    const int32_t code = static_cast<int32_t>(e.code());
    // A plain Windows code is wrapped as an HRESULT, so 5 becomes 0x80070005. A code with its top
    // bit set is negative here and is returned unchanged.
    return code > 0 ? static_cast<HRESULT>(0x80070000u | (code & 0xFFFF)) : code;
  } catch (const PAL::Exception&) {
    return kAssertHresult;
  } catch (const _com_error& e) {
    return e.Error();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {  // the last rule: every other failure is E_UNEXPECTED
    return E_UNEXPECTED;
  }
}

std::wstring ProcOptsPageBase::text(HRESULT hr) { return _com_error(hr).ErrorMessage(); }

}  // namespace raxoprops
