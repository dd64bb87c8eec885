#pragma once

#include "aida/aida_base_exception.h"

namespace ZDAL::AIDA {

// No reader, format or extractor for what was asked.
class CAIDAFactoryException : public AidaDerivedException<CAIDABaseException, CAIDAFactoryException> {
public:
  using AidaDerivedException::AidaDerivedException;
};

}  // namespace ZDAL::AIDA
