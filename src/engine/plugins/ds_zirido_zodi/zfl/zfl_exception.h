#pragma once

#include "zfl/zfl_base_exception.h"

namespace ZDAL::ZFL::GENERIC {

// A coded ZFL failure of some kind. `what()` composes
//   <kind name>::<message>[ in line <line> of file <file>][ in function <function>]
// from the fields on every call; the line part appears only for a line above 0.
class CZflException : public ZFLBaseException {
public:
  CZflException(std::string name, int32_t code, std::string file, int32_t line);

  const char* what() const noexcept override;

  int32_t m_code;
  std::string m_message;
  std::string m_exceptionName;

private:
  mutable std::string m_whatText;
};

}  // namespace ZDAL::ZFL::GENERIC
