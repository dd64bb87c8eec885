/*
 * Holds what a stream class shares with others: lookup of the common interfaces, type information
 * and the raising of errors. A derived class tests its own interfaces first and leaves the rest to
 * findStreamInterface, as FileIOStream does.
 */
#include "stream_object.h"

#include "streamkit_module.h"

namespace streamkit {

StreamObject::StreamObject(REFCLSID clsid, REFIID defaultIid)
    : ObjectBase(&module()), m_errors(clsid, errorSource()), m_clsid(clsid), m_defaultIid(defaultIid) {}

// The casts matter: each base has its own place in the object, and a void pointer keeps no type to
// correct the address later.
void* StreamObject::findStreamInterface(REFIID iid) {
  if (iid == IID_IByteStreamSignal) return static_cast<IByteStreamSignal*>(this);
  if (iid == IID_IByteStreamIO) return static_cast<IByteStreamIO*>(this);
  if (iid == IID_ISequentialStream) return static_cast<ISequentialStream*>(this);
  if (iid == IID_IProvideClassInfo) return static_cast<IProvideClassInfo*>(this);
  if (iid == IID_ISupportErrorInfo) return static_cast<ISupportErrorInfo*>(this);
  return nullptr;
}

HRESULT StreamObject::GetClassInfo(ITypeInfo** info) {
  return com::getTypeInfoOfGuid(streamkitapiTypeLib(), m_clsid, info);
}

HRESULT StreamObject::InterfaceSupportsErrorInfo(REFIID iid) {
  // m_defaultIid brings in the derived class's own interface.
  const bool supported = iid == m_defaultIid || iid == IID_IByteStreamSignal || iid == IID_IByteStreamIO ||
                         iid == IID_ISequentialStream;
  return supported ? S_OK : S_FALSE;
}

void StreamObject::raise(int32_t hr, uint32_t messageId, int32_t line, const char* unit) {
  throw PAL::AppError(hr, PAL::Message(messageId), line, unit);
}

}  // namespace streamkit
