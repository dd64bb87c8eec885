#include "app/wizard_startup.h"

#include "app/application_log.h"
#include "app/drop_area.h"
#include "app/wizard_text.h"

namespace wizard {

namespace {

using plat::ui::MessageButtons;
using plat::ui::MessageIcon;

constexpr wchar_t kBoxCaption[] = L"Parvex Wizard";
constexpr wchar_t kPreferencesNotRead[] = L"Parvex Wizard could not read its preferences and starts with the defaults:";
constexpr wchar_t kPreferencesNotSaved[] = L"Parvex Wizard could not save its preferences:";

}  // namespace

void WizardStartup::reportPreferencesProblem(const wchar_t* lead) const {
  const std::wstring problem = host_.preferencesProblem();
  if (problem.empty()) return;
  const std::wstring text = std::wstring(lead) + L"\n" + problem;
  if (context_.log) context_.log->add(kLogError, text);
  context_.ui.message(text, kBoxCaption, MessageIcon::Warning, MessageButtons::Ok);
}

bool WizardStartup::login() {
  for (;;) {
    bool refused = false;
    std::wstring serverText;
    std::wstring reason;
    if (host_.connectSession(refused, serverText, reason)) return true;
    if (refused)
      context_.ui.message(fillPlaceholders(wizardString(205), {serverText, reason}), kBoxCaption, MessageIcon::Error,
                          MessageButtons::Ok);
    if (!host_.openPreferencePage(kServerPage)) return false;
  }
}

bool WizardStartup::retrieveParameters() {
  while (!host_.retrieveParameters()) {
    const int answer = context_.ui.message(fillPlaceholders(wizardString(141), {maskAddressSecrets(host_.currentServerUrl())}),
                                           kBoxCaption, MessageIcon::Question, MessageButtons::YesNo);
    if (answer != plat::ui::kAnswerYes || !host_.openPreferencePage(kServerPage)) return false;
  }
  return true;
}

bool WizardStartup::run(const std::wstring& commandLineFile) {
  host_.loadPreferences();
  reportPreferencesProblem(kPreferencesNotRead);
  if (host_.supportedFormats().empty()) {
    context_.ui.message(wizardString(151), kBoxCaption, MessageIcon::Information, MessageButtons::Ok);
    return false;
  }
  if (!login()) return false;
  host_.copyCredentials();
  if (context_.log) context_.log->add(kLogInfo, L"Wizard started");
  const bool parameters = retrieveParameters();
  host_.applyAlwaysOnTop();
  if (!commandLineFile.empty()) host_.postBringToFront(commandLineFile);
  host_.setDropAreaState(DropArea::kReady);
  const bool engine = host_.startEngine() == 0;
  host_.startUpdateChecker();
  return engine && parameters;
}

void WizardStartup::shutdown() {
  host_.savePreferences();
  reportPreferencesProblem(kPreferencesNotSaved);
  host_.releaseInstance();
  host_.logoutSession();
  host_.stopEngine();
}

}  // namespace wizard
