#pragma once
// StringVectorIOStream: the memory-backed stream of the server. It holds text as lines, each
// stored in UTF-8 and ended by LF; clients set or get the lines as an array of strings
// (Vector) and read or write the same bytes inside stream operations. Written bytes become
// visible only when the write operation ends with commit.
//
// Line model: the content is split at LF only; a final piece without LF is a line, a final LF
// opens no further line, an empty content has none; CR is an ordinary byte of a line.

#include "stream_object.h"

#include <string>

namespace streamkit {

class StringVectorIOStream final : public StreamObject, public IStringVectorIOStream {
 public:
  StringVectorIOStream();
  COM_OBJECT_UNKNOWN()
  COM_DISPATCH_IMPL(IStringVectorIOStream, streamkitapiTypeLib)

  void* findInterface(REFIID iid) override;

  HRESULT get_Vector(VARIANT* pVal) override;
  HRESULT put_Vector(VARIANT newVal) override;
  HRESULT Clear() override;
  HRESULT get_AutoClearOnWrite(VARIANT_BOOL* pVal) override;
  HRESULT put_AutoClearOnWrite(VARIANT_BOOL newVal) override;

  HRESULT BeginStreamOp(LONG lFlags) override;
  HRESULT EndStreamOp(VARIANT_BOOL bCommit) override;
  HRESULT ReadBytes(SAFEARRAY** ppsaBytes, LONG* plReadCount) override;
  HRESULT WriteBytes(SAFEARRAY** ppsaBytes) override;
  HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override;
  HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override;

 private:
  void refuseDuringOperation(LONG flags) const;
  void requireOperation(LONG flag) const;

  std::string m_content;
  std::string m_pending;
  size_t m_readPos = 0;
  LONG m_opFlags = 0;
  bool m_autoClearOnWrite = true;
};

}  // namespace streamkit
