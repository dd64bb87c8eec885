#pragma once

#include <locale.h>

namespace halvorn {

// While it lives, the calling thread formats and reads numbers with the C library's "C"
// conventions (a decimal point), whatever locale the process runs under; the destructor
// gives the thread its previous locale back. Other threads are not affected.
class EnglishLocaleScope {
 public:
  EnglishLocaleScope();
  ~EnglishLocaleScope();
  EnglishLocaleScope(const EnglishLocaleScope&) = delete;
  EnglishLocaleScope& operator=(const EnglishLocaleScope&) = delete;

 private:
  locale_t numeric_ = static_cast<locale_t>(0);
  locale_t previous_ = static_cast<locale_t>(0);
};

}  // namespace halvorn
