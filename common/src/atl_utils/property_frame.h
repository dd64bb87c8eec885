#pragma once
// atlu::PropertyFrame: the model of a modal property frame (in place of OleCreatePropertyFrame):
// it creates its pages by class id through the COM run-time, hands each a site, the objects
// and its container, activates the page of the selected tab, and applies, closes with OK or
// cancels. A PropertyFrameRunner (the front end, or a test's script) plays the user.

#include <memory>
#include <string>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/com/interfaces.h"
#include "platform/ui/page_container.h"

namespace atlu {

class PropertyFrame;

// Shows a frame modally: returns when the user has closed it with `ok` or `cancel`.
class PropertyFrameRunner {
 public:
  virtual ~PropertyFrameRunner() = default;
  virtual void run(PropertyFrame& frame) = 0;
};

class PropertyFrame {
 public:
  PropertyFrame(const std::wstring& caption, std::vector<IUnknown*> objects, std::vector<CLSID> pages,
                const plat::ui::UiPorts& ports);
  ~PropertyFrame();
  PropertyFrame(const PropertyFrame&) = delete;
  PropertyFrame& operator=(const PropertyFrame&) = delete;

  // Creates every page and activates the first; the first failure is returned and the pages
  // made so far are released.
  HRESULT open();

  const std::wstring& caption() const { return m_caption; }
  const std::vector<IUnknown*>& objects() const { return m_objects; }
  std::vector<std::wstring> tabTitles() const { return m_titles; }
  int selectedTab() const { return m_selected; }
  HRESULT selectTab(int index);
  plat::ui::PageContainer& container() { return m_container; }
  IPropertyPage* page(int index) const { return m_pages.at(index).get(); }

  // Apply: every dirty page applies; the first failure stops and selects that page.
  HRESULT apply();
  // OK: apply, and close when that succeeded.
  HRESULT ok();
  void cancel() { close(); }
  bool closed() const { return m_closed; }

 private:
  class Site;

  void close();

  std::wstring m_caption;
  std::vector<IUnknown*> m_objects;
  std::vector<CLSID> m_clsids;
  plat::ui::PageContainer m_container;
  std::vector<com::ComPtr<IPropertyPage>> m_pages;
  std::vector<std::wstring> m_titles;
  std::unique_ptr<Site> m_site;
  int m_selected = -1;
  bool m_closed = false;
};

}  // namespace atlu
