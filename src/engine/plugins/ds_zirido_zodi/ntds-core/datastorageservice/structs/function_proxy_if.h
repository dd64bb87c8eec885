#pragma once

#include <cstdint>
#include <string>

namespace ZDAL::ZFL::GENERIC {

// What the storage layer asks of its host: a place to report errors and information, and
// message formatting. Implementations must not throw from the reporting operations; the
// storage layer never waits for or uses what they do with a message.
class CFunctionProxyIF {
public:
  virtual ~CFunctionProxyIF() = default;
  virtual int32_t Value1() = 0;
  virtual int32_t Value2() = 0;
  virtual void ReportError(const std::string& text) = 0;
  virtual void ReportInfo(const std::string& text) = 0;
  virtual bool Flag() = 0;
  virtual std::string FormatMessage(uint32_t code) = 0;
  virtual std::string FormatMessage(uint32_t code, const std::string& m1) = 0;
  virtual std::string FormatMessage(uint32_t code, const std::string& m1, const std::string& m2) = 0;
  virtual std::string FormatMessage(uint32_t code, const std::string& m1, const std::string& m2, const std::string& m3,
                                    const std::string& m4, const std::string& m5) = 0;
  virtual std::string Translate(int32_t a, int32_t b, const std::string& text) = 0;
  virtual int32_t Pass1(int32_t a, int32_t b, int32_t c) = 0;
  virtual void Notify1(int32_t a, int32_t b, int32_t c) = 0;
  virtual int32_t Pass2(int32_t a, int32_t b, int32_t c) = 0;
  virtual void Notify2(int32_t a, int32_t b, int32_t c) = 0;
};

}  // namespace ZDAL::ZFL::GENERIC
