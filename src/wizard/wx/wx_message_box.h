#pragma once
// The desktop's message box: wxMessageBox with the icon and buttons asked for, over the active
// top-level window and, while the main window stays on top, on top as well; closing the box
// answers Cancel, or No where there is no Cancel. The boxes being shown run GTK's own loop,
// which wx cannot end: answerOpenBoxes answers them as their close box does, so that the
// program can end (SIGTERM). A box shows a bounded excerpt of its text (shownExcerpt); every
// box shown is written whole to the application log, once one is given, at the level of its
// icon (error, warning, otherwise information).

#include <wx/msgdlg.h>

#include <memory>
#include <vector>

#include "app/application_log.h"
#include "platform/ui/message_box_port.h"

namespace wizard {

class WxMessageBox : public plat::ui::MessageBoxPort {
 public:
  int show(const std::wstring& text, const std::wstring& caption, plat::ui::MessageIcon icon,
           plat::ui::MessageButtons buttons) override;
  // Answers every box being shown with No (Yes/No boxes) or Cancel; a box not yet on the
  // screen is left, to be answered by a later call.
  void answerOpenBoxes();
  void setLog(std::shared_ptr<ApplicationLog> log) { log_ = std::move(log); }

 private:
  struct OpenBox {
    wxMessageDialog* dialog;
    plat::ui::MessageButtons buttons;
  };
  std::vector<OpenBox> open_;  // the boxes being shown, oldest first
  std::shared_ptr<ApplicationLog> log_;
};

}  // namespace wizard
