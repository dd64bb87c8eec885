#pragma once
// The desktop's message box: wxMessageBox with the icon and buttons asked for, over the active
// top-level window; closing the box answers Cancel, or No where there is no Cancel.

#include "platform/ui/message_box_port.h"

namespace wizard {

class WxMessageBox : public plat::ui::MessageBoxPort {
 public:
  int show(const std::wstring& text, const std::wstring& caption, plat::ui::MessageIcon icon,
           plat::ui::MessageButtons buttons) override;
};

}  // namespace wizard
