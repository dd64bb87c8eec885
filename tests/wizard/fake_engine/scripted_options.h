#pragma once
// The fake engine's options objects: the options fake that the property pages' tests use
// (propstest::FakeProcessingOptions), set up from the script. Its values come from the script's
// "option" lines, its ranges and their texts from the "range" lines (the engine's ranges
// without one), and every call is recorded in the call log and fails where the script says. A
// minimum above its maximum is 0x80040419, an expected width outside the range 0x80040811, a
// negative iteration count E_INVALIDARG, each with its own error description that callers find
// through ISupportErrorInfo.

#include "fake_script.h"
#include "platform/com/com_ptr.h"
#include "raxoapi_idl.h"

namespace fake_engine {

// A new options object that follows `script`, with one reference.
com::ComPtr<IProcessingOptions> makeScriptedOptions(const FakeScript& script);

// The creator of the class ProcessingOptions, which the script may fail as
// "create_ProcessingOptions". Asked for IMSProcessingOptions or IPeakSelectionOptions, it gives
// that part of a new options object.
HRESULT createProcessingOptions(IUnknown* outer, REFIID iid, void** object);

}  // namespace fake_engine
