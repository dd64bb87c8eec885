#pragma once

// The base of the AIDA exception family: every failure of the READ interfaces, the reader
// registry and the format readers. Each carries an AIDA error code, a message, the bare name
// of the throwing source file and its line. `Raise` throws a copy as the object's own class,
// so handlers for that class and all its bases catch it.

#include <cstdint>
#include <exception>
#include <string>

namespace ZDAL::AIDA {

class CAIDABaseException : public std::exception {
public:
  CAIDABaseException(int code, std::string sourceFile, int line, std::string message)
      : m_message(std::move(message)), m_sourceFile(std::move(sourceFile)), m_line(line), m_code(code)
  {
  }

  const char* what() const noexcept override { return m_message.c_str(); }
  [[noreturn]] virtual void Raise() const { throw *this; }

  int GetCode() const { return m_code; }
  const std::string& GetSourceFile() const { return m_sourceFile; }
  int GetLine() const { return m_line; }
  const std::string& GetMessage() const { return m_message; }

private:
  std::string m_message;
  std::string m_sourceFile;
  int m_line;
  int m_code;
};

// A class of the family that adds no field: the constructor of its base and a Raise that
// throws the class itself.
template <typename Base, typename Derived>
class AidaDerivedException : public Base {
public:
  using Base::Base;
  [[noreturn]] void Raise() const override { throw static_cast<const Derived&>(*this); }
};

// A class of the family that adds two integers given by the thrower.
template <typename Base, typename Derived>
class AidaExceptionWithIntegers : public Base {
public:
  AidaExceptionWithIntegers(int code, std::string sourceFile, int line, std::string message, int32_t first,
                            int32_t second)
      : Base(code, std::move(sourceFile), line, std::move(message)), m_first(first), m_second(second)
  {
  }
  [[noreturn]] void Raise() const override { throw static_cast<const Derived&>(*this); }
  int32_t GetFirst() const { return m_first; }
  int32_t GetSecond() const { return m_second; }

private:
  int32_t m_first;
  int32_t m_second;
};

}  // namespace ZDAL::AIDA
