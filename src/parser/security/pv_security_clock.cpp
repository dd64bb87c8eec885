/*
 * Holds one replaceable time function and asks std::time whenever that is empty.
 */
#include "security/pv_security_clock.h"

#include <ctime>

namespace halvorn {

pv_security_clock::source& pv_security_clock::current() {
  // Built on first use, so static initialisers elsewhere can already call in.
  static source installed;
  return installed;
}

int64_t pv_security_clock::now() {
  const source& installed = current();
  return installed ? installed() : static_cast<int64_t>(std::time(nullptr));
}

void pv_security_clock::setSource(source replacement) { current() = std::move(replacement); }

}  // namespace halvorn
