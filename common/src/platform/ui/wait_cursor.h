#pragma once

#include "platform/ui/ui_ports.h"

namespace plat {
namespace ui {

// Shows the wait cursor of `ports` for its lifetime.
class WaitCursor {
 public:
  explicit WaitCursor(const UiPorts& ports) : port_(ports.waitCursor) {
    if (port_ != nullptr) port_->begin();
  }
  ~WaitCursor() {
    if (port_ != nullptr) port_->end();
  }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  WaitCursorPort* port_;
};

}  // namespace ui
}  // namespace plat
