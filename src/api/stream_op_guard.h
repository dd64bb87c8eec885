#pragma once
// StreamOpGuard: brackets one transfer as a stream operation on objects that offer
// IByteStreamSignal (otherwise it stays inactive and the transfer runs unbracketed).
// Construction begins the operation (failure: AppError 0x8004042B, message 0xC801002B with the
// description, the HRESULT in hexadecimal with its 0x prefix and the flags in decimal); end()
// commits it (failure: AppError 0x8004042C, message 0xC801002C with the description and the
// HRESULT); destruction without end() ends it uncommitted and ignores the result.

#include "platform/com/com_ptr.h"
#include "streamkitapi_idl.h"

namespace raxoapi {

class StreamOpGuard {
 public:
  StreamOpGuard(IUnknown* object, LONG flags);
  StreamOpGuard(const StreamOpGuard&) = delete;
  StreamOpGuard& operator=(const StreamOpGuard&) = delete;
  ~StreamOpGuard();

  void end();
  bool active() const { return m_active; }

 private:
  com::ComPtr<IByteStreamSignal> m_signal;
  bool m_active = false;
};

}  // namespace raxoapi
