#pragma once

#include <memory>

#include "app/application_log.h"
#include "platform/ui/ui_ports.h"

namespace wizard {

// The caption of the wizard's message boxes.
inline constexpr wchar_t kWizardCaption[] = L"Parvex Wizard";

// What the wizard's models reach outside themselves: the application log and the desktop.
struct WizardContext {
  std::shared_ptr<ApplicationLog> log;
  plat::ui::UiPorts ui;
};

}  // namespace wizard
