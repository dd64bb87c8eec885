#pragma once
// What the factory exports of the plug-ins that read through a maker's component share: the
// static factory of a plug-in's interface class, the probe of the component, and the answer
// of the export itself. The export probes the component once, so that a missing component
// makes the format unsupported at once.

#include <new>

#include "ds/datasource_intf_factory.h"
#include "platform/com/com_ptr.h"
#include "platform/com/runtime.h"
#include "plugin_local.h"

namespace raxoeng {
namespace component RAXO_PLUGIN_LOCAL {

// The static factory of a plug-in whose interface objects are of class Intf.
template <class Intf>
class IntfFactory : public DataSourceIntfFactory {
public:
    DataSourceIntf* createIntf() const override { return new (std::nothrow) Intf(); }
};

// Creates the component, asks for its interface T and releases both; an in-process object
// of this COM layer is running once it exists. The result is that of the first step that
// fails, or of the question for T.
template <class T>
HRESULT probeInterface(const CLSID& clsid, DWORD context) {
    com::ComPtr<IUnknown> unknown;
    HRESULT hr = CoCreateInstance(clsid, nullptr, context, IID_IUnknown, unknown.putVoid());
    if (FAILED(hr)) return hr;
    com::ComPtr<T>::queryFrom(unknown.get(), &hr);
    return hr;
}

// The answer of a plug-in's export: with another interface version, null after an error
// event naming the plug-in; otherwise `factory` when `probe` succeeds, or null after a
// warning event naming the plug-in and the probe's result.
DataSourceIntfFactory* componentFactory(unsigned version, const EventSocketPtr& events, const wchar_t* displayName,
                                        HRESULT (*probe)(), DataSourceIntfFactory& factory);

}  // namespace component
}  // namespace raxoeng
