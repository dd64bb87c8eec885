#pragma once
// com::VariantHolder: owns one VARIANT and clears it.

#include "platform/com/bstr.h"
#include "platform/com/variant.h"

#include <string>

namespace com {

class VariantHolder {
 public:
  VariantHolder() { VariantInit(&m_value); }
  VariantHolder(const VariantHolder&) = delete;
  VariantHolder& operator=(const VariantHolder&) = delete;
  ~VariantHolder() { VariantClear(&m_value); }

  static void setI4(VARIANT& v, int32_t value) {
    VariantClear(&v);
    v.vt = VT_I4;
    v.lVal = value;
  }
  static void setBstr(VARIANT& v, const std::wstring& text) {
    VariantClear(&v);
    v.bstrVal = allocBstr(text);
    v.vt = VT_BSTR;
  }

  VARIANT* get() { return &m_value; }
  const VARIANT* get() const { return &m_value; }
  VARIANT& operator*() { return m_value; }
  VARIANT* operator->() { return &m_value; }
  // Clears the held value and returns it for an out parameter.
  VARIANT* put() {
    VariantClear(&m_value);
    return &m_value;
  }

 private:
  VARIANT m_value;
};

}  // namespace com
