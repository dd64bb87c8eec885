/*
 * Ties a BSTR's lifetime to a scope; ownership leaves by move construction or detach(), and
 * assignment is unavailable.
 */
#pragma once
// com::BstrHolder: owns one BSTR and frees it.

#include "platform/com/bstr.h"

#include <string>
#include <utility>

namespace com {

class BstrHolder {
 public:
  BstrHolder() = default;
  explicit BstrHolder(const std::wstring& text) : m_text(allocBstr(text)) {}
  BstrHolder(const BstrHolder&) = delete;
  BstrHolder& operator=(const BstrHolder&) = delete;
  BstrHolder(BstrHolder&& other) noexcept : m_text(std::exchange(other.m_text, nullptr)) {}
  ~BstrHolder() { SysFreeString(m_text); }

  BSTR get() const { return m_text; }
  // Frees the held text and nulls the member first, so a callee that writes nothing leaves the
  // holder empty.
  BSTR* put() {
    SysFreeString(std::exchange(m_text, nullptr));
    return &m_text;
  }
  BSTR detach() { return std::exchange(m_text, nullptr); }
  std::wstring text() const { return bstrText(m_text); }

 private:
  BSTR m_text = nullptr;
};

}  // namespace com
