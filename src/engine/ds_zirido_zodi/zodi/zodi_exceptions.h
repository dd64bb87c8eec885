#pragma once

// The ZODI exception family: the only errors that leave the ZODI adaptor. An exception
// carries nothing but a ZODI error code; its user text comes from ZodiErrorText.

#include <exception>
#include <string>

namespace ZODI {

class ZODIBaseException : public std::exception {
public:
  explicit ZODIBaseException(int code) : m_code(code) {}
  int GetCode() const { return m_code; }

private:
  int m_code;
};

class ZODIFileException : public ZODIBaseException {
public:
  using ZODIBaseException::ZODIBaseException;
};

class ZODIContentsException : public ZODIBaseException {
public:
  using ZODIBaseException::ZODIBaseException;
};

// The user text of the exception's code ("Unknown error <code>" for codes without one).
std::wstring ZodiErrorText(const ZODIBaseException& error);

// Inside a catch-all handler of a ZODI operation: rethrows an AIDA exception in flight as
// the ZODI exception of its class and code, and anything else unchanged. Never returns.
[[noreturn]] void TranslateAIDAException();

}  // namespace ZODI
