#pragma once
// What the peak-list exports of a list and of a collection share:
//
// formatOptionsArgument: a copy of the engine record behind format options, which must be a
// PeakListFormatOptions object of this server (IPeakListFormatOptions2 and IPrivate, else
// E_NOINTERFACE). A null pointer is E_POINTER.
//
// formattedLines: makes a StringVectorIOStream by its class id (CLSCTX_ALL, asked for IUnknown,
// then IStringVectorIOStream), runs `write` on it and puts the stream's Vector (the written
// text as an array of lines without their breaks) into *pRV. A failing creation step raises its
// HRESULT (REGDB_E_CLASSNOTREG when the stream objects are not registered); *pRV is set only
// when everything succeeded. The in-process stand-in has no separate running state to enter.
//
// Failures are raised as _com_error or as the engine's exceptions.

#include "eng/peak_list_fmt_opts.h"
#include "platform/com/variant.h"
#include "raxoapi_idl.h"

#include <functional>

namespace raxoapi {

raxoeng::PeakListFmtOpts formatOptionsArgument(IPeakListFormatOptions* options);

void formattedLines(VARIANT* pRV, const std::function<void(IUnknown* stream)>& write);

}  // namespace raxoapi
