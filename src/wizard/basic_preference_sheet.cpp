/*
 * Each page is one modal exchange: open picks it by number, and the two editing pages write the
 * trimmed answer straight into the borrowed preferences. A cancelled dialog leaves the preferences
 * as they were and gives false; About has nothing to cancel and gives true.
 */
#include "basic_preference_sheet.h"

#include "program_version.h"
#include "text_entry_dialog.h"
#include "wizard_text.h"

namespace wizard {

namespace {

constexpr wchar_t kSheetCaption[] = L"Parvex Wizard - Preferences";

}  // namespace

bool BasicPreferenceSheet::open(int page, bool /*alone*/) {
  switch (page) {
    case kAboutPage:
      return about();
    case kUserPage:
      return editEmail();
    default:
      return editServer();
  }
}

bool BasicPreferenceSheet::editServer() {
  TextEntryDialog dialog(kSheetCaption, L"Parvex Server:", preferences_.currentServerUrl());
  if (context_.ui.runModal(dialog) != plat::ui::kResultOk) return false;
  const std::wstring url = trimmed(dialog.answer());
  int32_t index = 0;
  while (index < static_cast<int32_t>(preferences_.serverUrls.size()) &&
         preferences_.serverUrls[static_cast<std::size_t>(index)] != url)
    ++index;
  // The loop stops at the size of the list when the address is new: with two stored addresses
  // index is 2, and the append makes 2 a valid position. A known address is selected again without
  // a duplicate entry.
  if (index == static_cast<int32_t>(preferences_.serverUrls.size())) preferences_.serverUrls.push_back(url);
  preferences_.currentServerIndex = index;
  preferences_.selectServer(index);
  return true;
}

bool BasicPreferenceSheet::editEmail() {
  TextEntryDialog dialog(kSheetCaption, L"E-mail address:", preferences_.email);
  if (context_.ui.runModal(dialog) != plat::ui::kResultOk) return false;
  preferences_.email = trimmed(dialog.answer());
  return true;
}

bool BasicPreferenceSheet::about() {
  context_.ui.message(L"Parvex Wizard " + programVersion(), L"About Parvex Wizard", plat::ui::MessageIcon::Information,
                      plat::ui::MessageButtons::Ok);
  return true;
}

}  // namespace wizard
