#pragma once

#include "platform/ui/ui_ports.h"

namespace plat {
namespace ui {

class PageDialog;

// The parent window that a property frame hands to its pages: a page shows its dialog in it
// while active, and reaches the desktop (message boxes, help) through its ports. A frame
// model, a front end or a test owns it; the container owns nothing.
class PageContainer {
 public:
  explicit PageContainer(const UiPorts& ports) : ports_(ports) {}

  const UiPorts& ports() const { return ports_; }
  void attach(PageDialog* page) { page_ = page; }
  void detach(const PageDialog* page) {
    if (page_ == page) page_ = nullptr;
  }
  // The page dialog shown now, or null.
  PageDialog* page() const { return page_; }

  // Help has no viewer here: the path a page would open is recorded.
  void openHelp(const std::wstring& path) { helpPath_ = path; }
  const std::wstring& helpPath() const { return helpPath_; }

 private:
  UiPorts ports_;
  PageDialog* page_ = nullptr;
  std::wstring helpPath_;
};

}  // namespace ui
}  // namespace plat
