#pragma once
// Helpers of the property pages' tests: the engine and the page server registered in the
// test's own registry folder, a page site that records status changes, a message box that
// records what it shows and gives a scripted answer, an options object that counts the calls
// made into it while it passes them to the engine's own object, and a fake options object
// (fake_processing_options.h) that keeps the engine's contract and records every call.

#include <locale>
#include <optional>

#include "api_test_support.h"
#include "fake_processing_options.h"
#include "platform/ui/page_container.h"
#include "platform/ui/page_dialog.h"
#include "raxoprops_idl.h"

namespace propstest {

inline HRESULT registerPages() { return apitest::callEntry(HALVORN_PROPS_SERVER, "DllRegisterServer"); }
inline HRESULT unregisterPages() { return apitest::callEntry(HALVORN_PROPS_SERVER, "DllUnregisterServer"); }

// A locale with a decimal comma, when one is installed.
inline std::optional<std::locale> germanLocale() {
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8"}) {
    try {
      return std::locale(name);
    } catch (const std::runtime_error&) {  // not installed under this name
    }
  }
  return std::nullopt;
}

class RecordingSite final : public IPropertyPageSite {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (iid != IID_IUnknown && iid != IID_IPropertyPageSite) return E_NOINTERFACE;
    *object = static_cast<IPropertyPageSite*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT OnStatusChange(DWORD flags) override {
    statuses.push_back(flags);
    return S_OK;
  }
  HRESULT GetLocaleID(LCID* locale) override {
    *locale = 0;
    return S_OK;
  }
  HRESULT GetPageContainer(IUnknown** container) override {
    *container = nullptr;
    return E_NOTIMPL;
  }
  HRESULT TranslateAccelerator(MSG*) override { return S_FALSE; }

  std::vector<DWORD> statuses;
  ULONG refs = 1;
};

struct ShownBox {
  std::wstring text;
  std::wstring caption;
  plat::ui::MessageIcon icon;
  plat::ui::MessageButtons buttons;
};

class ScriptedMessageBox final : public plat::ui::MessageBoxPort {
 public:
  int show(const std::wstring& text, const std::wstring& caption, plat::ui::MessageIcon icon,
           plat::ui::MessageButtons buttons) override {
    shown.push_back({text, caption, icon, buttons});
    if (answers.empty()) return plat::ui::kAnswerOk;
    const int answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
  std::vector<ShownBox> shown;
  std::vector<int> answers;
};

// Answers IProcessingOptions for the engine's object behind it and counts every call.
class CountingOptions final : public IProcessingOptions {
 public:
  explicit CountingOptions(IProcessingOptions* real) : m_real(real) {}
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (iid != IID_IUnknown && iid != IID_IProcessingOptions && iid != IID_IDispatch) return E_NOINTERFACE;
    *object = static_cast<IProcessingOptions*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT GetTypeInfoCount(UINT* count) override { return ++calls, m_real->GetTypeInfoCount(count); }
  HRESULT GetTypeInfo(UINT i, LCID l, ITypeInfo** t) override { return ++calls, m_real->GetTypeInfo(i, l, t); }
  HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* n, UINT c, LCID l, DISPID* d) override {
    return ++calls, m_real->GetIDsOfNames(iid, n, c, l, d);
  }
  HRESULT Invoke(DISPID d, REFIID iid, LCID l, WORD f, DISPPARAMS* p, VARIANT* r, EXCEPINFO* e, UINT* a) override {
    return ++calls, m_real->Invoke(d, iid, l, f, p, r, e, a);
  }
  HRESULT get_MS(IMSProcessingOptions** p) override { return ++calls, m_real->get_MS(p); }
  HRESULT get_MSMS(IMSMSProcessingOptions** p) override { return ++calls, m_real->get_MSMS(p); }
  HRESULT get_PeakSelection(IPeakSelectionOptions** p) override { return ++calls, m_real->get_PeakSelection(p); }
  HRESULT FormatAsText(VARIANT* p) override { return ++calls, m_real->FormatAsText(p); }
  HRESULT get_TimeDomain(ITimeDomainOptions** p) override { return ++calls, m_real->get_TimeDomain(p); }
  HRESULT LoadFromFile(BSTR p) override { return ++calls, m_real->LoadFromFile(p); }
  HRESULT SaveToFile(BSTR p) override { return ++calls, m_real->SaveToFile(p); }

  int calls = 0;
  ULONG refs = 1;

 private:
  com::ComPtr<IProcessingOptions> m_real;
};

// A test of one page: the engine and the pages registered, two engine options objects, a fake
// options object over `fakeState`, a site, a scripted message box and the container the page
// shows its dialog in.
class PageTest : public apitest::ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    ASSERT_EQ(registerPages(), S_OK);
    first = newOptions();
    second = newOptions();
    fake = FakeProcessingOptions::make(fakeState);
  }
  void TearDown() override {
    if (page) {
      page->Deactivate();
      page->SetPageSite(nullptr);
      page.reset();
    }
    first.reset();
    second.reset();
    fake.reset();
    ApiTest::TearDown();
  }

  com::ComPtr<IProcessingOptions> newOptions() {
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(L"RAXO.ProcessingOptions", &clsid), S_OK);
    return create<IProcessingOptions>(clsid);
  }

  // Creates the page by ProgID, gives it the site and `objects`, and activates it.
  HRESULT open(const wchar_t* progId, std::vector<IUnknown*> objects) {
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(progId, &clsid), S_OK);
    page = create<IPropertyPage>(clsid);
    if (!page) return E_FAIL;
    EXPECT_EQ(page->SetPageSite(&site), S_OK);
    EXPECT_EQ(page->SetObjects(static_cast<ULONG>(objects.size()), objects.data()), S_OK);
    const RECT rect{0, 0, 612, 315};
    return page->Activate(&container, &rect, 1);
  }

  plat::ui::PageDialog& dialog() { return *container.page(); }

  // Lets go of the page, as a frame does when it closes.
  void closePage() {
    page->Deactivate();
    page->SetPageSite(nullptr);
    page.reset();
  }

  com::ComPtr<IProcessingOptions> first;
  com::ComPtr<IProcessingOptions> second;
  std::shared_ptr<FakeOptionsState> fakeState = std::make_shared<FakeOptionsState>();
  com::ComPtr<IProcessingOptions> fake;
  com::ComPtr<IPropertyPage> page;
  RecordingSite site;
  ScriptedMessageBox boxes;
  plat::ui::PageContainer container{plat::ui::UiPorts{&boxes}};
};

}  // namespace propstest
