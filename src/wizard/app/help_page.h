#pragma once

#include <string>

#include "platform/ui/ui_ports.h"

namespace wizard {

// The wizard's own help: one HTML page installed beside the program, named after it with the
// extension ".html" ("ParvexWizard.html").
class HelpPage {
 public:
  // The page's path beside `programPath`.
  static std::string pathBeside(const std::string& programPath);
  // Opens the page in the browser; false when the page is missing or the browser did not start.
  static bool open(const plat::ui::UiPorts& ui, const std::string& programPath);
};

}  // namespace wizard
