/*
 * Translates a request for a message box into wxMessageBox style flags and the toolkit's answer
 * back into a plat::ui answer code.
 */
#include "wx_message_box.h"

#include <wx/msgdlg.h>

namespace raxoprops {

namespace {

long iconStyle(plat::ui::MessageIcon icon) {
  switch (icon) {
    case plat::ui::MessageIcon::Information:
      return wxICON_INFORMATION;
    case plat::ui::MessageIcon::Warning:
      return wxICON_WARNING;
    case plat::ui::MessageIcon::Error:
      return wxICON_ERROR;
    case plat::ui::MessageIcon::Question:
      return wxICON_QUESTION;
    case plat::ui::MessageIcon::None:
      // Falls out to the 0 below, which adds no icon flag to the style.
      break;
  }
  return 0;
}

long buttonStyle(plat::ui::MessageButtons buttons) {
  switch (buttons) {
    case plat::ui::MessageButtons::OkCancel:
      return wxOK | wxCANCEL;
    case plat::ui::MessageButtons::YesNo:
      return wxYES_NO;
    case plat::ui::MessageButtons::YesNoCancel:
      return wxYES_NO | wxCANCEL;
    case plat::ui::MessageButtons::Ok:
      break;
  }
  return wxOK;
}

}  // namespace

int WxMessageBox::show(const std::wstring& text, const std::wstring& caption, plat::ui::MessageIcon icon,
                       plat::ui::MessageButtons buttons) {
  const int answer = wxMessageBox(wxString(text), wxString(caption), iconStyle(icon) | buttonStyle(buttons));
  switch (answer) {
    case wxOK:
      return plat::ui::kAnswerOk;
    case wxYES:
      return plat::ui::kAnswerYes;
    case wxNO:
      return plat::ui::kAnswerNo;
    default:
      break;
  }
  // An answer other than OK, Yes or No ends here. A YesNo box has no Cancel to report, so it gives
  // No; the other button sets give Cancel.
  return buttons == plat::ui::MessageButtons::YesNo ? plat::ui::kAnswerNo : plat::ui::kAnswerCancel;
}

}  // namespace raxoprops
