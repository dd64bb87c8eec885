/*
 * Holds the designed sizes and control places of five dialogs as constant tables and hands one out
 * by the template id of its model. ModelDialogWindow makes one control for each entry, in the
 * order of the entries, and then fits the places to the fonts and the screen. An entry with an id
 * takes its text from the model and falls back to its fixed text while the model's is empty.
 */
#include "dialog_layout.h"

#include "app/check_update_dialog.h"
#include "job/result_address_dialog.h"
#include "server/login_dialog.h"
#include "server/request_progress_dialog.h"
#include "preferences/text_entry_dialog.h"

namespace wizard {

namespace {

using plat::ui::kIdCancel;
using plat::ui::kIdOk;

// The login's controls are placed by its model (LoginDialog); these are the same places.
const DialogLayout kLogin{360, 210,
                          {
                              {0, ControlKind::Label, {10, 13, 115, 20}, L"User name:"},
                              {LoginDialog::kUserName, ControlKind::Edit, {130, 10, 220, 26}},
                              {0, ControlKind::Label, {10, 43, 115, 20}, L"Password:"},
                              {LoginDialog::kPassword, ControlKind::Password, {130, 40, 220, 26}},
                              {LoginDialog::kChange, ControlKind::Button, {260, 72, 90, 28}},
                              {LoginDialog::kNewPasswordLabel, ControlKind::Label, {10, 109, 115, 20}, L"New password:"},
                              {LoginDialog::kNewPassword, ControlKind::Password, {130, 106, 220, 26}},
                              {LoginDialog::kConfirmationLabel, ControlKind::Label, {10, 139, 115, 20}, L"Confirm:"},
                              {LoginDialog::kConfirmation, ControlKind::Password, {130, 136, 220, 26}},
                              {kIdOk, ControlKind::DefaultButton, {20, 172, 140, 28}},
                              {kIdCancel, ControlKind::Button, {165, 172, 90, 28}},
                          }};

// There is no button here: Escape and the window's close box both go to the model's pressEscape.
// The bar keeps its designed size, while the status line may grow with its text.
const DialogLayout kRequestProgress{320, 90,
                                    {
                                        {RequestProgressDialog::kStatusLine, ControlKind::Label, {10, 12, 300, 18}},
                                        {RequestProgressDialog::kProgressBar, ControlKind::Progress, {10, 44, 300, 18}},
                                    }};

// The interval's label (58 to 78 down) and its combo (54 to 82) overlap, so flowLayout takes them
// as one row. The three buttons fill the width with gaps of 10: 10+170, 190+130 and 330+80 end at
// 410 of 420.
const DialogLayout kCheckUpdate{420, 230,
                                {
                                    {CheckUpdateDialog::kIntroduction, ControlKind::Label, {10, 10, 400, 36}},
                                    {0, ControlKind::Label, {10, 58, 170, 20}, L"Check for updates every:"},
                                    {CheckUpdateDialog::kInterval, ControlKind::Combo, {190, 54, 160, 28}},
                                    {CheckUpdateDialog::kBackground, ControlKind::Check, {10, 90, 400, 22}},
                                    {CheckUpdateDialog::kPrivacy, ControlKind::Label, {10, 118, 400, 58}},
                                    {CheckUpdateDialog::kCheckNow, ControlKind::DefaultButton, {10, 186, 170, 30}},
                                    {CheckUpdateDialog::kRemindLater, ControlKind::Button, {190, 186, 130, 30}},
                                    {kIdCancel, ControlKind::Button, {330, 186, 80, 30}, L"Cancel"},
                                }};

// The buttons end where the edit does: 205+85 and 10+280 both give 290, which leaves the margin of
// 10 in a width of 300.
const DialogLayout kTextEntry{300, 110,
                              {
                                  {TextEntryDialog::kPrompt, ControlKind::Label, {10, 10, 280, 18}},
                                  {TextEntryDialog::kEdit, ControlKind::Edit, {10, 34, 280, 26}},
                                  {kIdOk, ControlKind::DefaultButton, {110, 70, 85, 30}, L"OK"},
                                  {kIdCancel, ControlKind::Button, {205, 70, 85, 30}, L"Cancel"},
                              }};

// The address is a LogText, so it can be selected and copied, and a long one scrolls instead of
// widening the dialog; the reason above it is a label and grows with its text.
const DialogLayout kResultAddress{520, 190,
                                  {
                                      {ResultAddressDialog::kReason, ControlKind::Label, {10, 10, 500, 60}},
                                      {ResultAddressDialog::kAddress, ControlKind::LogText, {10, 74, 500, 66}},
                                      {kIdOk, ControlKind::DefaultButton, {420, 150, 90, 30}, L"OK"},
                                  }};

}  // namespace

// The tables live as long as the program, so the caller must not delete the result. It must test
// for null before making a ModelDialogWindow, whose constructor takes the layout by reference.
const DialogLayout* dialogLayout(int templateId) {
  switch (templateId) {
    case LoginDialog::kTemplateId:
      return &kLogin;
    case RequestProgressDialog::kTemplateId:
      return &kRequestProgress;
    case CheckUpdateDialog::kTemplateId:
      return &kCheckUpdate;
    case TextEntryDialog::kTemplateId:
      return &kTextEntry;
    case ResultAddressDialog::kTemplateId:
      return &kResultAddress;
    default:
      return nullptr;
  }
}

}  // namespace wizard
