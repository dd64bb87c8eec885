#pragma once
// What the two stream classes share: the QueryInterface order of the server (default
// interface, IDispatch, IByteStreamSignal, IByteStreamIO, ISequentialStream,
// IProvideClassInfo, ISupportErrorInfo), error information for the default interface and the
// three stream interfaces, the coclass's type information, and the error context.

#include "platform/com/object_base.h"
#include "platform/com/object_error_info.h"
#include "platform/com/type_library.h"
#include "streamkitapi_idl.h"

namespace streamkit {

class StreamObject : public com::ObjectBase,
                     public IByteStreamSignal,
                     public IByteStreamIO,
                     public ISequentialStream,
                     public IProvideClassInfo,
                     public ISupportErrorInfo {
 public:
  StreamObject(REFCLSID clsid, REFIID defaultIid);

  HRESULT GetClassInfo(ITypeInfo** info) override;
  HRESULT InterfaceSupportsErrorInfo(REFIID iid) override;

 protected:
  // The object's interfaces after the default one, in the server's order.
  void* findStreamInterface(REFIID iid);
  const com::ObjectErrorInfo& errors() const { return m_errors; }
  // Raises the server's application error `hr` with message `messageId`.
  [[noreturn]] static void raise(int32_t hr, uint32_t messageId, int32_t line, const char* unit);

 private:
  com::ObjectErrorInfo m_errors;
  CLSID m_clsid;
  IID m_defaultIid;
};

}  // namespace streamkit
