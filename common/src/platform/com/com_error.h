#pragma once
// _com_error: an HRESULT raised as an exception, with the error information (when any) that
// came with it. The form in which a method raises an HRESULT of its own or passes on the
// failure of another object.

#include "platform/com/interfaces.h"

#include <string>

class _com_error {
 public:
  // Takes over the reference on `info` (may be null) unless addRef is true.
  explicit _com_error(HRESULT hr, IErrorInfo* info = nullptr, bool addRef = false);
  _com_error(const _com_error& other);
  _com_error& operator=(const _com_error& other);
  virtual ~_com_error();

  HRESULT Error() const { return m_hr; }
  // The error information, with a reference added for the caller (null when none).
  IErrorInfo* ErrorInfo() const;
  // The description of the error information, empty when none.
  std::wstring Description() const;
  std::wstring Source() const;
  GUID GUID_() const;
  // The standard text of the HRESULT.
  std::wstring ErrorMessage() const;

 private:
  HRESULT m_hr;
  IErrorInfo* m_info;
};

// Throws _com_error(hr) without error information.
[[noreturn]] void _com_issue_error(HRESULT hr);
// Throws _com_error(hr) with the calling thread's error information when `object` reports
// errors for `iid` (ISupportErrorInfo), else without.
[[noreturn]] void _com_issue_errorex(HRESULT hr, IUnknown* object, REFIID iid);
