/*
 * Moves blocks between the stream buffer and a client's object, choosing the interface once at
 * construction. With IByteStreamIO the data passes through one array that stays locked between
 * calls, apart from a resize. Each transfer first clears the recorded failure, so the record
 * describes the latest transfer.
 */
#include "com_stream_adapter.h"

#include "platform/com/com_error.h"
#include "platform/com/hresult_text.h"
#include "platform/com/safearray.h"

#include <cstring>

namespace raxoapi {

ComStreamAdapter::ComStreamAdapter(IUnknown* object) : StreamBuf(kBufferSize, kPutBackSize) {
  m_sequential = com::ComPtr<ISequentialStream>::queryFrom(object);
  if (m_sequential) return;
  m_byteStream = com::ComPtr<IByteStreamIO>::queryFrom(object);
  if (!m_byteStream) _com_issue_error(E_NOINTERFACE);
  m_array = SafeArrayCreateVector(VT_UI1, 0, 1);
  if (m_array == nullptr) _com_issue_error(E_OUTOFMEMORY);
  // The lock keeps pvData valid for the memcpy calls; the destructor undoes it.
  const HRESULT hr = SafeArrayLock(m_array);
  if (FAILED(hr)) {
    // A constructor that throws gets no destructor call, so the array must be freed here.
    SafeArrayDestroy(m_array);
    _com_issue_error(hr);
  }
}

ComStreamAdapter::~ComStreamAdapter() {
  if (m_array == nullptr) return;
  SafeArrayUnlock(m_array);
  SafeArrayDestroy(m_array);
}

void ComStreamAdapter::resizeArray(size_t count) {
  if (m_array->rgsabound[0].cElements == count) return;
  // SafeArrayRedim refuses a locked array, hence the unlock around it.
  SafeArrayUnlock(m_array);
  const SAFEARRAYBOUND bound{static_cast<ULONG>(count), 0};
  const HRESULT hr = SafeArrayRedim(m_array, &bound);
  // Locked again before a failure is raised, so the destructor's unlock still has its partner.
  SafeArrayLock(m_array);
  if (FAILED(hr)) _com_issue_error(hr);
}

void ComStreamAdapter::recordAndRaise(HRESULT hr, IUnknown* object, REFIID iid) {
  try {
    // Thrown and caught on the spot, because the exception carries the description to be recorded.
    _com_issue_errorex(hr, object, iid);
  } catch (const _com_error& error) {
    m_recordedHr = hr;
    m_recordedText = error.Description();
    if (m_recordedText.empty()) m_recordedText = com::hresultText(hr);
    throw;
  }
}

void ComStreamAdapter::writeData(const char* bytes, size_t count) {
  m_recordedHr = 0;
  m_recordedText.clear();
  HRESULT hr = S_OK;
  if (m_sequential) {
    hr = m_sequential->Write(bytes, static_cast<ULONG>(count), nullptr);
    if (FAILED(hr)) recordAndRaise(hr, m_sequential.get(), IID_ISequentialStream);
    return;
  }
  resizeArray(count);
  std::memcpy(m_array->pvData, bytes, count);
  hr = m_byteStream->WriteBytes(&m_array);
  if (FAILED(hr)) recordAndRaise(hr, m_byteStream.get(), IID_IByteStreamIO);
}

size_t ComStreamAdapter::readData(char* bytes, size_t capacity) {
  m_recordedHr = 0;
  m_recordedText.clear();
  if (m_sequential) {
    ULONG read = 0;
    const HRESULT hr = m_sequential->Read(bytes, static_cast<ULONG>(capacity), &read);
    if (FAILED(hr)) recordAndRaise(hr, m_sequential.get(), IID_ISequentialStream);
    return read;
  }
  resizeArray(capacity);
  LONG read = 0;
  const HRESULT hr = m_byteStream->ReadBytes(&m_array, &read);
  if (FAILED(hr)) recordAndRaise(hr, m_byteStream.get(), IID_IByteStreamIO);
  // A negative count copies nothing: with a capacity of 100 the result is 101.
  if (read < 0) return capacity + 1;  // reported as an overrun
  const size_t count = static_cast<size_t>(read);
  // The copy is clamped but the result is not: a reported 120 for a capacity of 100 copies 100
  // bytes and returns 120.
  std::memcpy(bytes, m_array->pvData, count < capacity ? count : capacity);
  return count;
}

}  // namespace raxoapi
