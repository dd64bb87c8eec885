#pragma once
// ComStreamAdapter: the stream buffer through which the engine's readers and writers work on a
// client's byte-stream object: ISequentialStream when the object offers it, else IByteStreamIO
// (moving each block through one reused VT_UI1 array), else E_NOINTERFACE at construction.
// 16384-byte buffer, 8 bytes of put-back.
//
// A failing Read/Write/ReadBytes/WriteBytes is recorded (its HRESULT, and the description of
// the object's error information when it reports errors for that interface, else the standard
// text) and raised as _com_error; the standard stream over the adapter then goes bad. Callers
// read recordedResult(): negative means the client's object failed, 0 that the data itself was
// wrong. Pending output is not written at destruction: callers flush first.

#include "pal/stream_buf.h"

#include "platform/com/com_ptr.h"
#include "streamkitapi_idl.h"

#include <string>

namespace raxoapi {

class ComStreamAdapter final : public PAL::StreamBuf {
 public:
  static constexpr size_t kBufferSize = 16384;
  static constexpr size_t kPutBackSize = 8;

  explicit ComStreamAdapter(IUnknown* object);
  ~ComStreamAdapter() override;

  HRESULT recordedResult() const { return m_recordedHr; }
  std::wstring recordedText() const { return m_recordedText; }

 protected:
  void writeData(const char* bytes, size_t count) override;
  size_t readData(char* bytes, size_t capacity) override;

 private:
  void resizeArray(size_t count);
  [[noreturn]] void recordAndRaise(HRESULT hr, IUnknown* object, REFIID iid);

  com::ComPtr<ISequentialStream> m_sequential;
  com::ComPtr<IByteStreamIO> m_byteStream;
  SAFEARRAY* m_array = nullptr;
  HRESULT m_recordedHr = 0;
  std::wstring m_recordedText;
};

}  // namespace raxoapi
