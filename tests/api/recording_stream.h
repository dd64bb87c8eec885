#pragma once
// A client's byte-stream object for the engine COM server's tests: it records every call,
// answers the interfaces a test chooses, and can fail its reads or writes with a chosen HRESULT
// and error description (reported through the thread's error information).

#include "platform/com/error_info.h"
#include "platform/com/object_base.h"
#include "platform/com/safearray.h"
#include "streamkitapi_idl.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace apitest {

class RecordingStream final : public com::ObjectBase,
                              public ISequentialStream,
                              public IByteStreamIO,
                              public IByteStreamSignal,
                              public ISupportErrorInfo {
 public:
  RecordingStream() : ObjectBase(nullptr) {}
  COM_OBJECT_UNKNOWN()

  void* findInterface(REFIID iid) override {
    if (iid == IID_ISequentialStream && sequential) return static_cast<ISequentialStream*>(this);
    if (iid == IID_IByteStreamIO && byteStream) return static_cast<IByteStreamIO*>(this);
    if (iid == IID_IByteStreamSignal && signal) return static_cast<IByteStreamSignal*>(this);
    if (iid == IID_ISupportErrorInfo) return static_cast<ISupportErrorInfo*>(this);
    return nullptr;
  }

  HRESULT Read(void* pv, ULONG cb, ULONG* read) override {
    requests.push_back(cb);
    if (failRead) return fail();
    const size_t count = std::min<size_t>(cb, data.size() - position);
    std::memcpy(pv, data.data() + position, count);
    position += count;
    *read = static_cast<ULONG>(count);
    return S_OK;
  }
  HRESULT Write(const void* pv, ULONG cb, ULONG*) override {
    writes.push_back(cb);
    if (failWrite) return fail();
    written.append(static_cast<const char*>(pv), cb);
    return S_OK;
  }
  HRESULT ReadBytes(SAFEARRAY** array, LONG* count) override {
    const ULONG wanted = (*array)->rgsabound[0].cElements;
    ULONG read = 0;
    Read((*array)->pvData, wanted, &read);
    *count = static_cast<LONG>(read);
    return S_OK;
  }
  HRESULT WriteBytes(SAFEARRAY** array) override {
    byteWrites.push_back((*array)->rgsabound[0].cElements);
    written.append(static_cast<const char*>((*array)->pvData), (*array)->rgsabound[0].cElements);
    return S_OK;
  }
  HRESULT BeginStreamOp(LONG flags) override {
    calls.push_back("begin " + std::to_string(flags));
    return S_OK;
  }
  HRESULT EndStreamOp(VARIANT_BOOL commit) override {
    calls.push_back(commit ? "end commit" : "end abandon");
    return failEnd && commit ? E_FAIL : S_OK;
  }
  HRESULT InterfaceSupportsErrorInfo(REFIID iid) override {
    return iid == IID_ISequentialStream ? S_OK : S_FALSE;
  }

  bool sequential = true;
  bool byteStream = true;
  bool signal = true;
  bool failRead = false;
  bool failWrite = false;
  bool failEnd = false;
  HRESULT failure = static_cast<HRESULT>(0x80070070u);
  std::wstring failureText = L"disk is full";
  std::string data;
  size_t position = 0;
  std::string written;
  std::vector<ULONG> requests;
  std::vector<ULONG> writes;
  std::vector<ULONG> byteWrites;
  std::vector<std::string> calls;

 private:
  HRESULT fail() {
    com::recordErrorInfo(IID_ISequentialStream, L"", failureText);
    return failure;
  }
};

}  // namespace apitest
