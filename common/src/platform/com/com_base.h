#pragma once
// The base of the COM stand-in: text and scalar types of OLE Automation, IUnknown, and the
// identifiers of the standard interfaces.
//
// Interfaces are abstract classes of pure virtual functions without a destructor, so their
// vtables have the COM layout (IUnknown's three slots first, each derived interface appending
// its own) and objects cross shared-library boundaries as plain interface pointers. The
// calling convention is the platform's default one; there is no marshalling.

#include "platform/win/guid.h"
#include "platform/win/variant_time.h"
#include "platform/win/win_types.h"

#include <cstddef>
#include <cstdint>

using OLECHAR = wchar_t;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
// Length-prefixed UTF-16 text: the 32-bit byte length sits just before the first code unit,
// and a NUL follows the last. A null BSTR is an empty string.
using BSTR = OLECHAR*;
using VARIANT_BOOL = int16_t;
using VARTYPE = uint16_t;
using DISPID = int32_t;
using MEMBERID = int32_t;
using LCID = uint32_t;
using HREFTYPE = uint32_t;
using CLIPFORMAT = uint16_t;

constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

struct CY {
  int64_t int64;
};

struct DECIMAL {
  uint16_t wReserved;
  uint8_t scale;
  uint8_t sign;
  uint32_t Hi32;
  uint64_t Lo64;
};

struct IUnknown {
  virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
};

// Identifiers of the standard interfaces (the values COM gives them).
extern const IID IID_IUnknown;
extern const IID IID_IClassFactory;
extern const IID IID_IDispatch;
extern const IID IID_ITypeInfo;
extern const IID IID_IErrorInfo;
extern const IID IID_ICreateErrorInfo;
extern const IID IID_ISupportErrorInfo;
extern const IID IID_IEnumVARIANT;
extern const IID IID_IProvideClassInfo;
extern const IID IID_IProvideClassInfo2;
extern const IID IID_IConnectionPointContainer;
extern const IID IID_IConnectionPoint;
extern const IID IID_IEnumConnectionPoints;
extern const IID IID_IEnumConnections;
extern const IID IID_ISequentialStream;
extern const IID IID_IStream;
extern const IID IID_IGlobalInterfaceTable;
extern const IID IID_IPropertyPageSite;
extern const IID IID_IPropertyPage;
extern const IID IID_ISpecifyPropertyPages;
extern const CLSID CLSID_StdGlobalInterfaceTable;

namespace com {

// The interface identifier of an interface type, declared once per interface with
// COM_DECLARE_INTERFACE_ID (the generated headers do this for theirs).
template <class Interface>
struct InterfaceId;

}  // namespace com

#define COM_DECLARE_INTERFACE_ID(Interface, iidValue)            \
  namespace com {                                                \
  template <>                                                    \
  struct InterfaceId<Interface> {                                \
    static const IID& value() { return iidValue; }              \
  };                                                             \
  }

COM_DECLARE_INTERFACE_ID(IUnknown, IID_IUnknown)
