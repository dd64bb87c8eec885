#pragma once

#include "aida/aida_base_exception.h"

namespace ZDAL::AIDA {

// An index outside its range.
class CAIDAInvalidIndexException : public AidaDerivedException<CAIDABaseException, CAIDAInvalidIndexException> {
public:
  using AidaDerivedException::AidaDerivedException;
};

}  // namespace ZDAL::AIDA
