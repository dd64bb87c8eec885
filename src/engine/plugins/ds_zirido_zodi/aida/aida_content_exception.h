#pragma once

#include "aida/aida_base_exception.h"

namespace ZDAL::AIDA {

// Content of an analysis that is missing, corrupt or not supported.
class CAIDAContentException : public AidaDerivedException<CAIDABaseException, CAIDAContentException> {
public:
  using AidaDerivedException::AidaDerivedException;
};

}  // namespace ZDAL::AIDA
