#pragma once

#include "aida/aida_base_exception.h"

namespace ZDAL::AIDA {

// An error of the ZFL layer carried over by a reader.
class CAIDAZflException : public AidaDerivedException<CAIDABaseException, CAIDAZflException> {
public:
  using AidaDerivedException::AidaDerivedException;
};

}  // namespace ZDAL::AIDA
