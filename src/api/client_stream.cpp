/*
 * Wraps a client's stream object in a standard stream, runs the given callback on it and sorts
 * failures by their origin. The adapter keeps the client's last HRESULT, which the catch blocks
 * consult before they let an exception pass.
 */
#include "client_stream.h"

#include "com_stream_adapter.h"
#include "stream_op_guard.h"
#include "pal/exceptions.h"

#include <locale>

namespace raxoapi {

namespace {

constexpr LONG kReadOperation = 1;
constexpr LONG kWriteOperation = 2;

// Raises the caller's application error when the client's object failed; returns otherwise.
void raiseClientFailure(const ComStreamAdapter& adapter, uint32_t hresult, uint32_t messageId, const char* source) {
  const HRESULT recorded = adapter.recordedResult();
  if (recorded >= 0) return;
  PAL::Message message(messageId);
  message.arg(adapter.recordedText()).arg(static_cast<unsigned int>(recorded), 0, 16, true);
  throw PAL::AppError(static_cast<int32_t>(hresult), message, __LINE__, source);
}

}  // namespace

void writeClientStream(IUnknown* stream, const char* source, const std::function<void(std::ostream&)>& write) {
  StreamOpGuard guard(stream, kWriteOperation);
  ComStreamAdapter adapter(stream);
  try {
    std::ostream out(&adapter);
    out.imbue(std::locale::classic());
    // Without this mask the stream would swallow an exception thrown by the adapter and merely set
    // badbit.
    out.exceptions(std::ios::badbit);
    write(out);
    // Stays inside the try block, so a client failure on the last buffered block is translated
    // too.
    out.flush();
  } catch (...) {
    raiseClientFailure(adapter, 0x8004042Du, 0xC801002Fu, source);
    throw;
  }
  // Skipped when an exception leaves the function; the guard's destructor then runs without end()
  // having been called.
  guard.end();
}

void readClientStream(IUnknown* stream, const char* source, const std::function<void(std::istream&)>& read) {
  StreamOpGuard guard(stream, kReadOperation);
  ComStreamAdapter adapter(stream);
  try {
    std::istream in(&adapter);
    in.imbue(std::locale::classic());
    in.exceptions(std::ios::badbit);
    read(in);
  } catch (...) {
    raiseClientFailure(adapter, 0x80040430u, 0xC8010032u, source);
    throw;
  }
  guard.end();
}

}  // namespace raxoapi
