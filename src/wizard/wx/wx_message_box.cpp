#include "wx_message_box.h"

#include <wx/app.h>
#include <wx/msgdlg.h>

namespace wizard {

namespace {

long iconStyle(plat::ui::MessageIcon icon) {
  switch (icon) {
    case plat::ui::MessageIcon::Information: return wxICON_INFORMATION;
    case plat::ui::MessageIcon::Warning: return wxICON_WARNING;
    case plat::ui::MessageIcon::Error: return wxICON_ERROR;
    case plat::ui::MessageIcon::Question: return wxICON_QUESTION;
    default: return wxICON_NONE;
  }
}

long buttonStyle(plat::ui::MessageButtons buttons) {
  switch (buttons) {
    case plat::ui::MessageButtons::OkCancel: return wxOK | wxCANCEL;
    case plat::ui::MessageButtons::YesNo: return wxYES_NO;
    case plat::ui::MessageButtons::YesNoCancel: return wxYES_NO | wxCANCEL;
    default: return wxOK;
  }
}

}  // namespace

int WxMessageBox::show(const std::wstring& text, const std::wstring& caption, plat::ui::MessageIcon icon,
                       plat::ui::MessageButtons buttons) {
  wxMessageDialog dialog(parent_ != nullptr ? parent_ : wxTheApp->GetTopWindow(), wxString(text), wxString(caption),
                         iconStyle(icon) | buttonStyle(buttons));
  switch (dialog.ShowModal()) {
    case wxID_OK: return plat::ui::kAnswerOk;
    case wxID_YES: return plat::ui::kAnswerYes;
    case wxID_NO: return plat::ui::kAnswerNo;
    default:
      return buttons == plat::ui::MessageButtons::YesNo ? plat::ui::kAnswerNo : plat::ui::kAnswerCancel;
  }
}

}  // namespace wizard
