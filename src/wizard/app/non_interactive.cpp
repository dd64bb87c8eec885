#include "app/non_interactive.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pal/shown_name.h"
#include "pal/utf8_lenient.h"

namespace wizard {

bool NonInteractive::canAsk() {
  const char* value = std::getenv(kVariable);
  return value == nullptr || value[0] == '\0' || std::strcmp(value, "0") == 0;
}

void NonInteractive::endAt(const std::wstring& question) {
  // Each line of the question as one line of standard error, its controls escaped.
  std::string text;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = question.find(L'\n', start);
    std::wstring line = question.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    // The question is a text as a box shows it (its names shown already): each "\\" is kept,
    // what lies between has its controls and odd bytes escaped.
    std::wstring shown;
    for (std::size_t from = 0;;) {
      const std::size_t slash = line.find(L'\\', from);
      shown += PAL::shownName(line.substr(from, slash == std::wstring::npos ? std::wstring::npos : slash - from));
      if (slash == std::wstring::npos) break;
      shown += L'\\';
      from = slash + 1;
    }
    text += "ParvexWizard: would ask: " + PAL::wideToUtf8Lenient(shown) + "\n";
    if (end == std::wstring::npos) break;
    start = end + 1;
  }
  text += std::string("ParvexWizard: no one can answer (") + kVariable +
          " is set): the wizard ends; answer it in a session with a display, or set the profile up beforehand "
          "(wizardprofile)\n";
  std::fflush(stderr);
  (void)!::write(STDERR_FILENO, text.data(), text.size());
  ::_exit(kExitStatus);
}

}  // namespace wizard
