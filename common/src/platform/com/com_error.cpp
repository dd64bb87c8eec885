/*
 * Carries an HRESULT and an optional counted IErrorInfo through C++ exceptions. Each copy of the
 * exception holds its own reference, and the text getters query the info object on demand, turning
 * its BSTRs into std::wstring.
 */
#include "platform/com/com_error.h"

#include "platform/com/bstr.h"
#include "platform/com/error_info.h"
#include "platform/com/hresult_text.h"

_com_error::_com_error(HRESULT hr, IErrorInfo* info, bool addRef) : m_hr(hr), m_info(info) {
  if (m_info != nullptr && addRef) m_info->AddRef();
}

_com_error::_com_error(const _com_error& other) : m_hr(other.m_hr), m_info(other.m_info) {
  if (m_info != nullptr) m_info->AddRef();
}

_com_error& _com_error::operator=(const _com_error& other) {
  if (this == &other) return *this;
  // The new reference is taken before the old one is dropped, because both errors may share one
  // info object.
  if (other.m_info != nullptr) other.m_info->AddRef();
  if (m_info != nullptr) m_info->Release();
  m_hr = other.m_hr;
  m_info = other.m_info;
  return *this;
}

_com_error::~_com_error() {
  if (m_info != nullptr) m_info->Release();
}

IErrorInfo* _com_error::ErrorInfo() const {
  if (m_info != nullptr) m_info->AddRef();
  return m_info;
}

std::wstring _com_error::Description() const {
  if (m_info == nullptr) return std::wstring();
  BSTR text = nullptr;
  // A failed call gives an empty string, the same result as having no error information.
  if (FAILED(m_info->GetDescription(&text))) return std::wstring();
  std::wstring result = com::bstrText(text);
  SysFreeString(text);
  return result;
}

std::wstring _com_error::Source() const {
  if (m_info == nullptr) return std::wstring();
  BSTR text = nullptr;
  if (FAILED(m_info->GetSource(&text))) return std::wstring();
  std::wstring result = com::bstrText(text);
  SysFreeString(text);
  return result;
}

GUID _com_error::GUID_() const {
  GUID guid = GUID_NULL;
  if (m_info != nullptr) m_info->GetGUID(&guid);
  return guid;
}

std::wstring _com_error::ErrorMessage() const { return com::hresultText(m_hr); }

void _com_issue_error(HRESULT hr) { throw _com_error(hr); }

void _com_issue_errorex(HRESULT hr, IUnknown* object, REFIID iid) {
  IErrorInfo* info = nullptr;
  if (object != nullptr) {
    ISupportErrorInfo* support = nullptr;
    if (SUCCEEDED(object->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)))) {
      // The test is for S_OK exactly, since S_FALSE also counts as success but means the interface
      // is not supported.
      if (support->InterfaceSupportsErrorInfo(iid) == S_OK) GetErrorInfo(0, &info);
      support->Release();
    }
  }
  // The reference from GetErrorInfo passes to the exception, as addRef defaults to false.
  throw _com_error(hr, info);
}
