#pragma once
// OptionsView: the frame of the four live views of a ProcessingOptions object (MS, MS/MS, peak
// selection, time domain). A view holds no values of its own: it shares the parent's engine
// options (keeping them alive after the parent is released) and copies the parent's read-only
// flag when it is made.
//
// read() answers a getter: E_POINTER for a null out pointer, else the engine value, failures
// named for the given interface. change() runs a setter: E_ACCESSDENIED on a read-only view
// (nothing changes), else the engine setter, which checks and stores or throws its AppError.

#include "api_object.h"
#include "eng/proc_opts.h"
#include "pal/smart_ptr.h"

#include <vector>

namespace raxoapi {

class OptionsView : public ApiObject {
 public:
  OptionsView(REFCLSID clsid, std::vector<IID> errorInterfaces);

  // Shares `options` (null: AssertFailure "optsp is NULL") with the given read-only flag.
  void bind(const PAL::SmartPtr<raxoeng::ProcOpts>& options, bool readOnly);

 protected:
  template <class T, class Getter>
  HRESULT read(REFIID iid, T* out, Getter&& getter) {
    if (out == nullptr) return E_POINTER;
    return errors().run(iid, [&] {
      *out = getter(*m_options);
      return S_OK;
    });
  }

  template <class Setter>
  HRESULT change(REFIID iid, Setter&& setter) {
    return errors().run(iid, [&] {
      if (m_readOnly) _com_issue_error(E_ACCESSDENIED);
      setter(*m_options);
      return S_OK;
    });
  }

  const raxoeng::ProcOpts& readOptions() const { return *m_options; }
  static VARIANT_BOOL flag(bool value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }
  // A count property's value for the engine: a negative one is E_INVALIDARG (raised).
  static uint32_t count(LONG value);

 private:
  PAL::SmartPtr<raxoeng::ProcOpts> m_options;
  bool m_readOnly = false;
};

}  // namespace raxoapi
