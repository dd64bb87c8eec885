#include "zfl/zfl_exception.h"

namespace ZDAL::ZFL::GENERIC {

CZflException::CZflException(std::string name, int32_t code, std::string file, int32_t line)
    : ZFLBaseException(std::move(file), line), m_code(code), m_exceptionName(std::move(name))
{
}

const char* CZflException::what() const noexcept
{
  std::string text = m_exceptionName + "::" + m_message;
  if (m_line > 0) text += " in line " + std::to_string(m_line) + " of file " + m_file;
  if (!m_function.empty()) text += " in function " + m_function;
  // Keep the buffer when the text is unchanged, so earlier pointers stay valid.
  if (text != m_whatText) m_whatText = std::move(text);
  return m_whatText.c_str();
}

}  // namespace ZDAL::ZFL::GENERIC
