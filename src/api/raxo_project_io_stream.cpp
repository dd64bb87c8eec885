/*
 * Lets COM clients read and write one member stream of a project, either as byte arrays or through
 * ISequentialStream. Access is bracketed: BeginStreamOp stores the allowed directions in
 * m_operation, each transfer checks them through requireOperation, and EndStreamOp sets the field
 * back to 0. Close and a second BeginStreamOp are refused while an operation is active. Both ways
 * of reading share readAll.
 */
#include "raxo_project_io_stream.h"

#include "pal/exceptions.h"
#include "platform/com/byte_array.h"

namespace raxoapi {

namespace {

constexpr const char* kSource = "raxo_project_io_stream";

// The line is a parameter so that the error names the place of the refused call and not this
// helper.
[[noreturn]] void operationActive(int32_t line) {
  throw PAL::AppError(static_cast<int32_t>(0x80040435u), PAL::Message(0xC8010035u), line, kSource);
}

}  // namespace

RAXOProjectIOStream::RAXOProjectIOStream()
    : ApiObject(CLSID_RAXOProjectIOStream,
                {IID_IRAXOProjectIOStream, IID_IByteStreamSignal, IID_IByteStreamIO, IID_ISequentialStream}) {}

void* RAXOProjectIOStream::findInterface(REFIID iid) {
  if (iid == IID_IRAXOProjectIOStream || iid == IID_IDispatch) return static_cast<IRAXOProjectIOStream*>(this);
  if (iid == IID_IByteStreamSignal) return static_cast<IByteStreamSignal*>(this);
  if (iid == IID_IByteStreamIO) return static_cast<IByteStreamIO*>(this);
  if (iid == IID_ISequentialStream) return static_cast<ISequentialStream*>(this);
  return findFrameInterface(iid, false);
}

// The stream is set before the pointer is handed out, so a client never holds an object without
// one. On failure the out pointer is not touched; OpenStream has cleared it beforehand.
HRESULT RAXOProjectIOStream::create(const PAL::SmartPtr<raxoeng::ProjectStream>& stream,
                                    IRAXOProjectIOStream** object) {
  RAXOProjectIOStream* created = nullptr;
  const HRESULT hr = com::createObject(&created);
  if (FAILED(hr)) return hr;
  created->m_stream = stream;
  *object = created;  // the reference createObject took
  return S_OK;
}

HRESULT RAXOProjectIOStream::Close() {
  return errors().run(IID_IRAXOProjectIOStream, [&] {
    if (m_operation != 0) operationActive(__LINE__);
    m_stream->close();
    return S_OK;
  });
}

HRESULT RAXOProjectIOStream::BeginStreamOp(LONG lFlags) {
  return errors().run(IID_IByteStreamSignal, [&] {
    if (m_operation != 0) operationActive(__LINE__);
    // Zero must be refused because a stored 0 means that no operation is active.
    if (lFlags == 0) _com_issue_error(E_INVALIDARG);
    // Access is tested before unknown bits: Read together with an unknown flag on an unreadable
    // stream gives E_ACCESSDENIED, not E_INVALIDARG.
    if ((lFlags & streamkitStreamOpFlagRead) && !m_stream->isReadable()) _com_issue_error(E_ACCESSDENIED);
    if ((lFlags & streamkitStreamOpFlagWrite) && !m_stream->isWritable()) _com_issue_error(E_ACCESSDENIED);
    if (lFlags & ~(streamkitStreamOpFlagRead | streamkitStreamOpFlagWrite)) _com_issue_error(E_INVALIDARG);
    // Stored only after every check has passed, so a refused call leaves no operation open.
    m_operation = lFlags;
    return S_OK;
  });
}

// The commit flag is not looked at: what an operation wrote is in the member already, and the
// project's Save makes it final. Dropping it would drop what earlier, committed operations on
// the same member wrote too.
HRESULT RAXOProjectIOStream::EndStreamOp(VARIANT_BOOL /*bCommit*/) {
  return errors().run(IID_IByteStreamSignal, [&] {
    // An end without a matching begin is an error, and so is a second end.
    if (m_operation == 0) _com_issue_error(E_FAIL);
    m_operation = 0;
    return S_OK;
  });
}

void RAXOProjectIOStream::requireOperation(LONG flag) const {
  // An operation begun with both flags passes for either direction. With no operation active the
  // field is 0 and both are refused.
  if ((m_operation & flag) == 0) _com_issue_error(E_ACCESSDENIED);
}

// Up to `wanted` bytes: the member stream may give fewer per call than are left.
uint32_t RAXOProjectIOStream::readAll(uint8_t* buffer, uint32_t wanted) {
  uint32_t total = 0;
  // With 100 bytes wanted and 60 given, the next call asks for 40 at offset 60. If that call gives
  // 0, the loop ends with 60; without the break it would never end at the end of the member.
  while (total < wanted) {
    const uint32_t count = m_stream->read(buffer + total, wanted - total);
    if (count == 0) break;
    total += count;
  }
  return total;
}

HRESULT RAXOProjectIOStream::ReadBytes(SAFEARRAY** ppsaBytes, LONG* plReadCount) {
  return errors().run(IID_IByteStreamIO, [&] {
    // The client must bring an allocated array, since the bytes are read into it and no new one is
    // made.
    if (ppsaBytes == nullptr || *ppsaBytes == nullptr || plReadCount == nullptr) _com_issue_error(E_POINTER);
    requireOperation(streamkitStreamOpFlagRead);
    const com::ByteArray array(*ppsaBytes);
    *plReadCount = static_cast<LONG>(readAll(array.data(), array.readCapacity()));
    return S_OK;
  });
}

HRESULT RAXOProjectIOStream::WriteBytes(SAFEARRAY** ppsaBytes) {
  return errors().run(IID_IByteStreamIO, [&] {
    if (ppsaBytes == nullptr || *ppsaBytes == nullptr) _com_issue_error(E_POINTER);
    requireOperation(streamkitStreamOpFlagWrite);
    const com::ByteArray array(*ppsaBytes);
    // An empty array succeeds without calling the engine.
    if (array.size() > 0) m_stream->write(array.data(), array.size());
    return S_OK;
  });
}

HRESULT RAXOProjectIOStream::Read(void* pv, ULONG cb, ULONG* pcbRead) {
  return errors().run(IID_ISequentialStream, [&] {
    if (pv == nullptr) _com_issue_error(E_POINTER);
    // Cleared before the access check, so a refused read reports 0 bytes. The pointer itself is
    // optional.
    if (pcbRead != nullptr) *pcbRead = 0;
    requireOperation(streamkitStreamOpFlagRead);
    // May be less than cb, and the result is still S_OK, so the caller has to look at the count to
    // notice the end.
    const uint32_t count = readAll(static_cast<uint8_t*>(pv), cb);
    if (pcbRead != nullptr) *pcbRead = count;
    return S_OK;
  });
}

HRESULT RAXOProjectIOStream::Write(const void* pv, ULONG cb, ULONG* pcbWritten) {
  return errors().run(IID_ISequentialStream, [&] {
    if (pv == nullptr) _com_issue_error(E_POINTER);
    if (pcbWritten != nullptr) *pcbWritten = 0;
    requireOperation(streamkitStreamOpFlagWrite);
    if (cb > 0) m_stream->write(static_cast<const uint8_t*>(pv), cb);
    // Set only once the write has returned; if it throws, the count stays at the 0 stored above.
    if (pcbWritten != nullptr) *pcbWritten = cb;
    return S_OK;
  });
}

}  // namespace raxoapi
