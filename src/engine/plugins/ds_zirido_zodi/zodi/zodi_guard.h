#pragma once

#include "zodi/zodi_exceptions.h"

namespace ZODI {

// Runs a ZODI operation's body: an AIDA exception leaves it as the matching ZODI exception,
// anything else unchanged.
template <typename Body>
auto Guarded(Body body) -> decltype(body())
{
  try {
    return body();
  } catch (...) {
    TranslateAIDAException();
  }
}

}  // namespace ZODI
