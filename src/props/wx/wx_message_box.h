#pragma once
// WxMessageBox: the pages' message boxes on the screen (wxMessageBox), answering with the
// button the user pressed; closing the box counts as Cancel, or No where there is no Cancel.

#include "platform/ui/message_box_port.h"

namespace raxoprops {

class WxMessageBox final : public plat::ui::MessageBoxPort {
 public:
  int show(const std::wstring& text, const std::wstring& caption, plat::ui::MessageIcon icon,
           plat::ui::MessageButtons buttons) override;
};

}  // namespace raxoprops
