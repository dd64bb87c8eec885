#pragma once

#include "aida/aida_base_exception.h"

namespace ZDAL::AIDA {

// An XML failure (no read operation of this system throws it).
class CAIDAXMLException : public AidaDerivedException<CAIDABaseException, CAIDAXMLException> {
public:
  using AidaDerivedException::AidaDerivedException;
};

}  // namespace ZDAL::AIDA
