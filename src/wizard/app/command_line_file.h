#pragma once
// The file named on the wizard's command line, and how a name is shown on standard error.

#include <string>

namespace wizard {

// `ParvexWizard [--] [FILE]`: false for any other form (a first argument that begins with "-"
// is an option, unless "--" came before it). `file` becomes the named file made absolute, so
// that another instance finds it too: its bytes as given (blanks, tabs, line breaks, '\', bytes
// that are no UTF-8), a ".." resolved by the file system (PAL::FilePath::absoluteName), never
// folded as text, which after a link names another file. Empty when no file is named. A name
// that cannot be made absolute (the working folder was removed), or that ends in "/" but is no
// folder the system can reach, is refused: false, with `refusal` (when given) saying why. Any
// other false is a usage error and leaves `refusal` empty.
bool commandLineFile(int argc, const char* const* argv, std::wstring& file, std::string* refusal = nullptr);

// `text` (a file name, or a message quoting one) as one line of standard error in UTF-8, in the
// one shown form of names (PAL::shownName): bytes that are no UTF-8 as "\xHH", controls shown
// escaped, so that a name can neither forge a line nor drive the terminal, and shows apart.
std::string standardErrorText(const std::wstring& text);

}  // namespace wizard
