#pragma once

// The AIDA exception family: every failure of the READ interfaces, the reader registry and
// the format readers. Each carries an AIDA error code, a message, the bare name of the
// throwing source file and its line. `Raise` throws a copy as the object's own class, so
// handlers for that class and all its bases catch it. The classes differ only in which
// handler catches them and in the few fields they add.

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

// Declares a class of the family that adds no field.
#define ZIRIDO_AIDA_PLAIN_EXCEPTION(Name, Base)                                                          \
  class Name : public Base {                                                                             \
  public:                                                                                                \
    Name(int code, std::string sourceFile, int line, std::string message)                                \
        : Base(code, std::move(sourceFile), line, std::move(message))                                    \
    {                                                                                                    \
    }                                                                                                    \
    [[noreturn]] void Raise() const override { throw *this; }                                            \
  };

ZIRIDO_AIDA_PLAIN_EXCEPTION(CAIDAContentException, CAIDABaseException)
ZIRIDO_AIDA_PLAIN_EXCEPTION(CAIDAFactoryException, CAIDABaseException)
ZIRIDO_AIDA_PLAIN_EXCEPTION(CAIDAInvalidIndexException, CAIDABaseException)
ZIRIDO_AIDA_PLAIN_EXCEPTION(CAIDAXMLException, CAIDABaseException)
ZIRIDO_AIDA_PLAIN_EXCEPTION(CAIDAZflException, CAIDABaseException)

#undef ZIRIDO_AIDA_PLAIN_EXCEPTION

// A failure concerning one file or directory, whose path it keeps.
class CAIDAFileException : public CAIDABaseException {
public:
  CAIDAFileException(int code, std::string sourceFile, int line, std::string path, std::string message)
      : CAIDABaseException(code, std::move(sourceFile), line, std::move(message)), m_path(std::move(path))
  {
  }
  [[noreturn]] void Raise() const override { throw *this; }
  virtual std::string GetFileName() const { return m_path; }

private:
  std::string m_path;
};

// A failure of an external compressor, with a detail text (usually the compressor's GUID).
class CAIDACompressionException : public CAIDAContentException {
public:
  CAIDACompressionException(int code, std::string sourceFile, int line, std::string message, std::string detail)
      : CAIDAContentException(code, std::move(sourceFile), line, std::move(message)), m_detail(std::move(detail))
  {
  }
  [[noreturn]] void Raise() const override { throw *this; }
  const std::string& GetDetail() const { return m_detail; }

private:
  std::string m_detail;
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

// An unsupported version: the two integers say what was found (the throwers' Parts fix them).
class CAIDAVersionException : public AidaExceptionWithIntegers<CAIDAContentException, CAIDAVersionException> {
public:
  using AidaExceptionWithIntegers::AidaExceptionWithIntegers;
};

// A calibration failure; the two integers are given by the thrower (calibrator id and
// calibration status where a calibrator is concerned).
class CAIDACalibrationException : public AidaExceptionWithIntegers<CAIDABaseException, CAIDACalibrationException> {
public:
  using AidaExceptionWithIntegers::AidaExceptionWithIntegers;
};

}  // namespace ZDAL::AIDA
