/*
 * Implements the host interface without any effect, so that the storage layer can report without
 * testing whether a host exists. The object holds no data, which lets one instance serve all
 * callers.
 */
#pragma once

#include "ntds-core/datastorageservice/structs/function_proxy_if.h"

namespace ZDAL::ZFL::GENERIC {

// The proxy of this system: messages are dropped, formatting gives the code and texts.
class CNullFunctionProxy : public CFunctionProxyIF {
public:
  int32_t Value1() override { return 0; }
  int32_t Value2() override { return 29920200; }
  // The text is ignored, so an error reported here leaves no trace.
  void ReportError(const std::string&) override {}
  void ReportInfo(const std::string&) override {}
  bool Flag() override { return false; }
  std::string FormatMessage(uint32_t code) override;
  std::string FormatMessage(uint32_t code, const std::string& m1) override;
  std::string FormatMessage(uint32_t code, const std::string& m1, const std::string& m2) override;
  std::string FormatMessage(uint32_t code, const std::string& m1, const std::string& m2, const std::string& m3,
                            const std::string& m4, const std::string& m5) override;
  // Returns the text unchanged, whatever the two numbers are.
  std::string Translate(int32_t, int32_t, const std::string& text) override { return text; }
  // Hands back the third argument, so Pass1(1, 2, 3) gives 3; Pass2 does the same.
  int32_t Pass1(int32_t, int32_t, int32_t c) override { return c; }
  void Notify1(int32_t, int32_t, int32_t) override {}
  int32_t Pass2(int32_t, int32_t, int32_t c) override { return c; }
  void Notify2(int32_t, int32_t, int32_t) override {}
};

}  // namespace ZDAL::ZFL::GENERIC
