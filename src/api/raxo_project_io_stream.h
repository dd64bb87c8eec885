#pragma once
// RAXOProjectIOStream: one member stream of an open project, made only by
// RAXOProject::OpenStream, offered to clients and to the engine's stream arguments through the
// stream contract (IByteStreamSignal, IByteStreamIO, ISequentialStream). Reads and writes
// run only inside an operation of their kind (BeginStreamOp ... EndStreamOp); the bytes go to
// the project's working copy and reach the file with the project's Save.
//
// EndStreamOp ends an operation whatever its commit flag: the bytes written are in the member
// already, with those of the operations before, and the project's Save makes them final.
//
// The stream holds no reference on its project; after the project is closed or released,
// reads and writes fail with the engine's stream errors (0x80040434 or 0x8004043D).

#include "api_object.h"
#include "eng/project_stream.h"
#include "pal/smart_ptr.h"

#include <cstdint>

namespace raxoapi {

class RAXOProjectIOStream final : public ApiObject,
                                  public IRAXOProjectIOStream,
                                  public IByteStreamSignal,
                                  public IByteStreamIO,
                                  public ISequentialStream {
 public:
  RAXOProjectIOStream();
  COM_OBJECT_UNKNOWN()
  COM_DISPATCH_IMPL(IRAXOProjectIOStream, raxoapiTypeLib)

  void* findInterface(REFIID iid) override;

  HRESULT Close() override;
  HRESULT BeginStreamOp(LONG lFlags) override;
  HRESULT EndStreamOp(VARIANT_BOOL bCommit) override;
  HRESULT ReadBytes(SAFEARRAY** ppsaBytes, LONG* plReadCount) override;
  HRESULT WriteBytes(SAFEARRAY** ppsaBytes) override;
  HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override;
  HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override;

  // A new object over `stream`, as its IRAXOProjectIOStream (one reference).
  static HRESULT create(const PAL::SmartPtr<raxoeng::ProjectStream>& stream, IRAXOProjectIOStream** object);

 private:
  // E_ACCESSDENIED unless an operation with the `flag` bit is active.
  void requireOperation(LONG flag) const;
  uint32_t readAll(uint8_t* buffer, uint32_t wanted);

  PAL::SmartPtr<raxoeng::ProjectStream> m_stream;
  LONG m_operation = 0;
};

}  // namespace raxoapi
