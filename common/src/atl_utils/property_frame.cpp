/*
 * Takes a set of property pages through their life: open creates and connects them, selectTab
 * moves activation from one to another, apply commits the dirty ones, and close disconnects them.
 * OK, cancel, a failed page creation and the destructor all end in close. m_selected indexes
 * m_pages, with -1 meaning that no page is selected.
 */
#include "atl_utils/property_frame.h"

#include "platform/com/runtime.h"

namespace atlu {

// The site every page of the frame reports to; it lives as long as the frame.
class PropertyFrame::Site final : public IPropertyPageSite {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (iid != IID_IUnknown && iid != IID_IPropertyPageSite) return E_NOINTERFACE;
    *object = static_cast<IPropertyPageSite*>(this);
    return S_OK;
  }
  // The counts are constants because the frame's unique_ptr alone decides the site's lifetime;
  // references held by pages do not prolong it.
  ULONG AddRef() override { return 2; }  // owned by the frame
  ULONG Release() override { return 1; }
  HRESULT OnStatusChange(DWORD) override { return S_OK; }
  HRESULT GetLocaleID(LCID* locale) override {
    if (locale == nullptr) return E_POINTER;
    *locale = 0;
    return S_OK;
  }
  HRESULT GetPageContainer(IUnknown** container) override {
    if (container != nullptr) *container = nullptr;
    return E_NOTIMPL;
  }
  HRESULT TranslateAccelerator(MSG*) override { return S_FALSE; }
};

namespace {

const RECT kPageRect{0, 0, 612, 315};

}  // namespace

PropertyFrame::PropertyFrame(const std::wstring& caption, std::vector<IUnknown*> objects, std::vector<CLSID> pages,
                             const plat::ui::UiPorts& ports)
    : m_caption(caption),
      m_objects(std::move(objects)),
      m_clsids(std::move(pages)),
      m_container(ports),
      m_site(std::make_unique<Site>()) {}

// Members are destroyed in reverse order, m_site before m_pages, so the pages must let go of the
// site here first.
PropertyFrame::~PropertyFrame() { close(); }

HRESULT PropertyFrame::open() {
  for (const CLSID& clsid : m_clsids) {
    com::ComPtr<IPropertyPage> page;
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage, page.putVoid());
    if (SUCCEEDED(hr)) hr = page->SetPageSite(m_site.get());
    if (SUCCEEDED(hr)) hr = page->SetObjects(static_cast<ULONG>(m_objects.size()), m_objects.data());
    PROPPAGEINFO info{};
    if (SUCCEEDED(hr)) hr = page->GetPageInfo(&info);
    if (FAILED(hr)) {
      // This page is not in m_pages yet, so close would not reach it.
      if (page) page->SetPageSite(nullptr);
      close();
      return hr;
    }
    m_titles.push_back(info.pszTitle != nullptr ? info.pszTitle : L"");
    // The caller of GetPageInfo owns its strings; the title has been copied by now.
    CoTaskMemFree(info.pszTitle);
    CoTaskMemFree(info.pszDocString);
    CoTaskMemFree(info.pszHelpFile);
    m_pages.push_back(page);
  }
  return m_pages.empty() ? S_OK : selectTab(0);
}

HRESULT PropertyFrame::selectTab(int index) {
  if (index < 0 || index >= static_cast<int>(m_pages.size())) return E_INVALIDARG;
  if (m_selected >= 0) m_pages[m_selected]->Deactivate();
  m_selected = index;
  return m_pages[index]->Activate(&m_container, &kPageRect, 1);
}

HRESULT PropertyFrame::apply() {
  for (size_t i = 0; i < m_pages.size(); ++i) {
    // S_FALSE, the answer of an unchanged page, is also a success code, hence the comparison with
    // S_OK.
    if (m_pages[i]->IsPageDirty() != S_OK) continue;
    const HRESULT hr = m_pages[i]->Apply();
    if (FAILED(hr)) {
      // Pages applied earlier stay applied: if pages 0 and 2 are dirty and 2 fails, 0 is already
      // committed.
      if (static_cast<int>(i) != m_selected) selectTab(static_cast<int>(i));
      return hr;
    }
  }
  return S_OK;
}

HRESULT PropertyFrame::ok() {
  const HRESULT hr = apply();
  if (SUCCEEDED(hr)) close();
  return hr;
}

void PropertyFrame::close() {
  // Deactivation comes before the site is withdrawn and the page released. A repeated call finds
  // no pages and does nothing more.
  if (m_selected >= 0 && m_selected < static_cast<int>(m_pages.size())) m_pages[m_selected]->Deactivate();
  for (auto& page : m_pages) page->SetPageSite(nullptr);
  m_pages.clear();
  m_selected = -1;
  m_closed = true;
}

}  // namespace atlu
