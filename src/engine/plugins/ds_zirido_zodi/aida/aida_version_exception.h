#pragma once

#include "aida/aida_content_exception.h"

namespace ZDAL::AIDA {

// An unsupported version: the two integers say what was found (the throwers' Parts fix them).
class CAIDAVersionException : public AidaExceptionWithIntegers<CAIDAContentException, CAIDAVersionException> {
public:
  using AidaExceptionWithIntegers::AidaExceptionWithIntegers;
};

}  // namespace ZDAL::AIDA
