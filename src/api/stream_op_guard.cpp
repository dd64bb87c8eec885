/*
 * Pairs BeginStreamOp with EndStreamOp around a transfer: the constructor looks for the signal
 * interface and begins, end() commits, and the destructor closes what end() did not. m_active
 * alone records whether an EndStreamOp is still owed.
 */
#include "stream_op_guard.h"

#include "platform/com/com_error.h"
#include "platform/com/hresult_text.h"
#include "pal/exceptions.h"

namespace raxoapi {

namespace {

constexpr const char* kSource = "stream_impl";

// The description of a failure of the signal interface, as the adapter records it.
std::wstring describe(HRESULT hr, IUnknown* object) {
  // Raising and catching the error at once lets _com_error collect the object's error info; the
  // plain HRESULT text serves when that has no description.
  try {
    _com_issue_errorex(hr, object, IID_IByteStreamSignal);
  } catch (const _com_error& error) {
    const std::wstring text = error.Description();
    if (!text.empty()) return text;
  }
  return com::hresultText(hr);
}

}  // namespace

StreamOpGuard::StreamOpGuard(IUnknown* object, LONG flags) {
  m_signal = com::ComPtr<IByteStreamSignal>::queryFrom(object);
  if (!m_signal) return;
  const HRESULT hr = m_signal->BeginStreamOp(flags);
  if (FAILED(hr)) {
    PAL::Message message(0xC801002Bu);
    message.arg(describe(hr, m_signal.get()))
        .arg(static_cast<unsigned int>(hr), 0, 16, true)
        .arg(static_cast<int>(flags));
    throw PAL::AppError(static_cast<int32_t>(0x8004042Bu), message, __LINE__, kSource);
  }
  m_active = true;
}

void StreamOpGuard::end() {
  if (!m_active) return;
  // Cleared before the call, so a commit that fails and throws is not followed by a second
  // EndStreamOp from the destructor.
  m_active = false;
  const HRESULT hr = m_signal->EndStreamOp(VARIANT_TRUE);
  if (FAILED(hr)) {
    PAL::Message message(0xC801002Cu);
    message.arg(describe(hr, m_signal.get())).arg(static_cast<unsigned int>(hr), 0, 16, true);
    throw PAL::AppError(static_cast<int32_t>(0x8004042Cu), message, __LINE__, kSource);
  }
}

StreamOpGuard::~StreamOpGuard() {
  if (m_active) m_signal->EndStreamOp(VARIANT_FALSE);  // the transfer failed: result ignored
}

}  // namespace raxoapi
