#pragma once
// FileIOStream: the file-backed stream of the server. A client opens one file with mode flags,
// reads or writes it inside stream operations (IByteStreamSignal) through ISequentialStream or
// IByteStreamIO, seeks to its start or end, asks for its end and closes it; with AddBOM a
// UTF-8 byte-order mark goes in front of what is written at offset 0.
//
// Bytes are read and written exactly as given: no line-end translation on any platform.
// Share modes are kept with OFD locks on the whole file: a reader takes a shared lock (others
// may read, nobody may write), a writer an exclusive one (nobody else may open the file
// through a stream); a conflict fails the open with the sharing-violation HRESULT 0x80070020.
// Only regular files open, without waiting: a folder fails with 0x80070005 and a named pipe or
// a device with 0x80070057.

#include "stream_object.h"

namespace streamkit {

class FileIOStream final : public StreamObject, public IFileIOStream {
 public:
  FileIOStream();
  ~FileIOStream() override;
  COM_OBJECT_UNKNOWN()
  COM_DISPATCH_IMPL(IFileIOStream, streamkitapiTypeLib)

  void* findInterface(REFIID iid) override;

  HRESULT Open(BSTR sPath, LONG lModeFlags) override;
  HRESULT Close() override;
  HRESULT get_AtEOF(VARIANT_BOOL* pVal) override;
  HRESULT SeekBeg() override;
  HRESULT SeekEnd() override;

  HRESULT BeginStreamOp(LONG lFlags) override;
  HRESULT EndStreamOp(VARIANT_BOOL bCommit) override;
  HRESULT ReadBytes(SAFEARRAY** ppsaBytes, LONG* plReadCount) override;
  HRESULT WriteBytes(SAFEARRAY** ppsaBytes) override;
  HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override;
  HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override;

 private:
  void requireOpenIdle() const;
  void requireOperation(LONG flag) const;
  void openFile(const std::string& path, int flags, bool truncate, bool exclusiveShare);
  uint32_t readLoop(uint8_t* buffer, uint32_t wanted);
  uint32_t writeAll(const uint8_t* bytes, uint32_t count);
  void writeMarkIfDue();

  bool m_isOpen = false;
  LONG m_modeFlags = 0;
  int m_fd = -1;
  bool m_addBOM = false;
  bool m_bomDecided = false;
  LONG m_opFlags = 0;
};

}  // namespace streamkit
