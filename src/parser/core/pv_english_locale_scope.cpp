/*
 * Swaps the calling thread's locale for a scope; nested scopes must end in reverse order.
 */
#include "core/pv_english_locale_scope.h"

namespace halvorn {

EnglishLocaleScope::EnglishLocaleScope() {
  numeric_ = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  if (numeric_ != static_cast<locale_t>(0)) previous_ = uselocale(numeric_);
}

EnglishLocaleScope::~EnglishLocaleScope() {
  if (numeric_ == static_cast<locale_t>(0)) return;
  // Switch back first: a locale still in use must not be freed.
  uselocale(previous_);
  freelocale(numeric_);
}

}  // namespace halvorn
