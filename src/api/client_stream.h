#pragma once
// Runs one of the engine's readers or writers over a client's byte-stream object, in the
// calling order of the stream adapter: the operation bracket (StreamOpGuard: 1 read, 2 write),
// the adapter, a standard stream over it in the classic locale whose bad state raises, the
// engine's work, a flush of output, and the commit of the bracket on success only.
//
// When the work fails while the client's object failed (the adapter recorded a failing
// HRESULT), the failure becomes PAL::AppError 0x8004042D / 0xC801002F when writing and
// 0x80040430 / 0xC8010032 when reading, with the recorded text and the HRESULT ("0x...") as
// arguments and `source` as the source file. Every other failure passes on unchanged.

#include "platform/com/interfaces.h"

#include <functional>
#include <istream>
#include <ostream>

namespace raxoapi {

void writeClientStream(IUnknown* stream, const char* source, const std::function<void(std::ostream&)>& write);
void readClientStream(IUnknown* stream, const char* source, const std::function<void(std::istream&)>& read);

}  // namespace raxoapi
