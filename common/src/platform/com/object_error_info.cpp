/*
 * The setters work out a description for a failure and pass it to record, which looks up the
 * object's ProgID, hands source and text to recordErrorInfo and gives back the HRESULT for the
 * method to return. setException goes by way of setAppError, after wrapping the exception's text
 * in a catalogue message. Building these strings can itself run out of memory, so the setters
 * catch std::bad_alloc and still return the code.
 */
#include "platform/com/object_error_info.h"

#include "platform/com/error_info.h"
#include "platform/com/hresult_text.h"
#include "platform/com/runtime.h"

namespace com {

HRESULT ObjectErrorInfo::win32Hresult(uint32_t code) {
  const auto value = static_cast<int32_t>(code);
  // A failure HRESULT has its top bit set and so is negative here; it passes unchanged, as does 0.
  // Code 5 becomes 0x80070005.
  if (value <= 0) return value;
  return static_cast<HRESULT>(0x80070000u | (code & 0xFFFFu));
}

HRESULT ObjectErrorInfo::record(REFIID iid, HRESULT hr, const std::wstring& description) const {
  std::wstring source;
  LPOLESTR progId = nullptr;
  // A class without a ProgID leaves the source empty, and the error is still recorded.
  if (SUCCEEDED(ProgIDFromCLSID(m_clsid, &progId)) && progId != nullptr) {
    source = progId;
    CoTaskMemFree(progId);
  }
  recordErrorInfo(iid, source, description);
  return hr == 0 ? DISP_E_EXCEPTION : hr;
}

HRESULT ObjectErrorInfo::setError(REFIID iid, HRESULT hr) const {
  try {
    return record(iid, hr, hresultText(hr));
  } catch (const std::bad_alloc&) {
    return hr == 0 ? DISP_E_EXCEPTION : hr;
  }
}

HRESULT ObjectErrorInfo::setError(REFIID iid, HRESULT hr, const std::wstring& description) const {
  try {
    return record(iid, hr, description);
  } catch (const std::bad_alloc&) {
    return hr == 0 ? DISP_E_EXCEPTION : hr;
  }
}

HRESULT ObjectErrorInfo::setComError(REFIID iid, const _com_error& error) const {
  try {
    std::wstring description = error.Description();
    if (description.empty()) description = hresultText(error.Error());
    return record(iid, error.Error(), description);
  } catch (const std::bad_alloc&) {
    return error.Error();
  }
}

HRESULT ObjectErrorInfo::setAppError(REFIID iid, const PAL::AppError& error) const {
  try {
    return record(iid, error.hresult(), error.message().format(*m_source));
  } catch (const std::bad_alloc&) {
    return error.hresult();
  }
}

HRESULT ObjectErrorInfo::setException(REFIID iid, const PAL::Exception& error, HRESULT hr, uint32_t messageId) const {
  try {
    const std::wstring text = error.text() + L" [" + error.location() + L"]";
    PAL::Message message(messageId);
    message.arg(text);
    return setAppError(iid, PAL::AppError(hr, message, __LINE__, __FILE__));
  } catch (const std::bad_alloc&) {
    return hr;
  }
}

}  // namespace com
