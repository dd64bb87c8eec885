/*
 * Supplies two helpers for text export: one copies the engine options out of a client's object,
 * the other collects what a callback writes to a stream.
 */
#include "formatted_output.h"

#include "peak_list_format_options.h"
#include "private_access.h"
#include "platform/com/com_ptr.h"
#include "platform/com/runtime.h"
#include "streamkitapi_idl.h"

namespace raxoapi {

raxoeng::PeakListFmtOpts formatOptionsArgument(IPeakListFormatOptions* options) {
  if (options == nullptr) _com_issue_error(E_POINTER);
  com::ComPtr<IPeakListFormatOptions2> held;
  return reachImplementation<PeakListFormatOptions>(options, held)->record();
}

void formattedLines(VARIANT* pRV, const std::function<void(IUnknown* stream)>& write) {
  com::ComPtr<IUnknown> unknown;
  HRESULT hr = CoCreateInstance(CLSID_StringVectorIOStream, nullptr, CLSCTX_ALL, IID_IUnknown, unknown.putVoid());
  if (FAILED(hr)) _com_issue_error(hr);
  auto lines = com::ComPtr<IStringVectorIOStream>::queryFrom(unknown.get(), &hr);
  // E_NOINTERFACE covers a null result with a success code, which would otherwise be raised as an
  // error.
  if (!lines) _com_issue_error(FAILED(hr) ? hr : E_NOINTERFACE);
  // The callback only borrows the stream; lines keeps it alive until the text is fetched.
  write(lines.get());
  VARIANT vector;
  VariantInit(&vector);
  hr = lines->get_Vector(&vector);
  if (FAILED(hr)) _com_issue_error(hr);
  *pRV = vector;  // handed over unchanged
}

}  // namespace raxoapi
