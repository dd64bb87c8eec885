#include "app/help_page.h"

#include <filesystem>
#include <system_error>

#include "pal/utf8_lenient.h"

namespace wizard {

std::string HelpPage::pathBeside(const std::string& programPath) {
  return std::filesystem::path(programPath).replace_extension(".html").string();
}

bool HelpPage::open(const plat::ui::UiPorts& ui, const std::string& programPath) {
  const std::string page = pathBeside(programPath);
  std::error_code missing;
  if (!std::filesystem::is_regular_file(page, missing)) return false;
  // The path as it is (the browser's port takes it back to its bytes), UTF-8 or not.
  return ui.openInBrowser(PAL::fileNameToWide(page));
}

}  // namespace wizard
