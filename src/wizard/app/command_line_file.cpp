#include "app/command_line_file.h"

#include "pal/file_path.h"
#include "pal/utf8_lenient.h"

namespace wizard {

bool commandLineFile(int argc, const char* const* argv, std::wstring& file) {
  file.clear();
  int at = 1;
  if (argc == 3 && std::string(argv[1]) == "--") at = 2;
  if (argc > at + 1) return false;
  if (argc <= at) return true;
  const std::string given = argv[at];
  if (given.empty() || (at == 1 && given[0] == '-')) return false;
  // Any name the file system allows, UTF-8 or not, is taken without loss.
  file = PAL::fileNameToWide(PAL::FilePath::absoluteName(given));
  return true;
}

std::string standardErrorText(const std::wstring& text) {
  return PAL::wideToUtf8Lenient(PAL::oneLineText(PAL::fileNameForDisplay(text), PAL::LineControls::kEscaped));
}

}  // namespace wizard
