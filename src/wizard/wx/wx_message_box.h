#pragma once
// The desktop's message box for the wizard's models: a modal wx message dialog over the
// window given (or the application's top window), answering with the button pressed.

#include <wx/window.h>

#include "platform/ui/message_box_port.h"

namespace wizard {

class WxMessageBox : public plat::ui::MessageBoxPort {
 public:
  explicit WxMessageBox(wxWindow* parent = nullptr) : parent_(parent) {}

  int show(const std::wstring& text, const std::wstring& caption, plat::ui::MessageIcon icon,
           plat::ui::MessageButtons buttons) override;

 private:
  wxWindow* parent_;
};

}  // namespace wizard
