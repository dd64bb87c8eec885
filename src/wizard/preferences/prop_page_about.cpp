/*
 * Fills the About page once when it opens and answers its two commands, the web link and the
 * update check.
 */
#include "preferences/prop_page_about.h"

#include "app/check_update_dialog.h"
#include "app/engine_library_version.h"
#include "app/program_version.h"
#include "app/wizard_text.h"

namespace wizard {

PropPageAbout::PropPageAbout(const WizardContext& context, UpdateChecker* updateChecker, const std::wstring& webSite)
    : plat::ui::PropertyPageModel(kTemplateId, L"About"),
      context_(context),
      updateChecker_(updateChecker),
      webSite_(webSite) {}

void PropPageAbout::onInit() {
  // The description is joined from three consecutive string resources.
  setText(kDescription, wizardString(138) + wizardString(139) + wizardString(140));
  setText(kWebLink, webSite_);
  setText(kProgramVersion, L"Version : " + programVersion());
  const std::wstring engine = loadedEngineVersion();
  // An empty version means there is none to show, so the whole line stays blank instead of showing
  // a bare label.
  setText(kEngineVersion, engine.empty() ? std::wstring() : L"RAXO : " + engine);
  setFocus(kWebLink);
}

void PropPageAbout::onCommand(int id) {
  if (id == kWebLink) {
    context_.ui.openInBrowser(webSite_);
    return;
  }
  // Without a checker the command ends here, before the dialog takes a reference to it.
  if (id != kUpdate || updateChecker_ == nullptr) return;
  CheckUpdateDialog dialog(*updateChecker_, context_);
  context_.ui.runModal(dialog);
}

}  // namespace wizard
