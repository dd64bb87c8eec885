#pragma once

#include <exception>

namespace ZODI {

// The base of the ZODI exception family, the only errors that leave the ZODI adaptor. An
// exception carries nothing but a ZODI error code; its user text comes from ZodiErrorText.
class ZODIBaseException : public std::exception {
public:
  explicit ZODIBaseException(int code) : m_code(code) {}
  int GetCode() const { return m_code; }

private:
  int m_code;
};

}  // namespace ZODI
