/*
 * Declares the interfaces through which components and their clients talk, with the plain
 * structures and constants their calls carry. Each interface is a struct of pure virtual methods,
 * so declaration order fixes the slot numbers: inserting or reordering a method breaks callers
 * built against the old order. Results come back through pointer parameters, with the HRESULT as
 * the verdict. The list at the end ties each interface to its IID, and a new interface needs a
 * line there too.
 */
#pragma once
// The standard COM interfaces of the stand-in, with their COM slot order. ITypeInfo is the
// one exception: it offers only the members that automation over the compiled type
// descriptions needs (see type_library.h).

#include "platform/com/com_base.h"
#include "platform/com/message_queue.h"
#include "platform/com/variant.h"

// ---- Class objects -----------------------------------------------------------------------------

struct IClassFactory : IUnknown {
  // `outer` is null unless the new object is to be aggregated; a class that does not support that
  // answers CLASS_E_NOAGGREGATION. The caller owns the reference in *object.
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
  // Calls must be paired: each TRUE needs a later FALSE, or the server stays loaded.
  virtual HRESULT LockServer(BOOL lock) = 0;
};

// ---- Automation --------------------------------------------------------------------------------

constexpr DISPID DISPID_UNKNOWN = -1;
// The default member, which a script reaches by using the object without a member name.
constexpr DISPID DISPID_VALUE = 0;
// Negative, so it cannot be mistaken for a parameter index; DispArgs::bind replaces it with the
// last parameter's index.
constexpr DISPID DISPID_PROPERTYPUT = -3;
// The member that returns the enumerator behind a For Each loop.
constexpr DISPID DISPID_NEWENUM = -4;
constexpr MEMBERID MEMBERID_NIL = -1;

// These are bits and may be combined: a script that cannot tell a method from a property read
// passes 0x1 | 0x2 = 0x3.
constexpr WORD DISPATCH_METHOD = 0x1;
constexpr WORD DISPATCH_PROPERTYGET = 0x2;
constexpr WORD DISPATCH_PROPERTYPUT = 0x4;
constexpr WORD DISPATCH_PROPERTYPUTREF = 0x8;

// cArgs counts all arguments, named ones included. The named ones come first in rgvarg, and
// rgdispidNamedArgs[j] belongs to rgvarg[j]. With cArgs 3 and cNamedArgs 1, rgvarg[0] is named,
// rgvarg[2] is the first positional argument and rgvarg[1] the second.
struct DISPPARAMS {
  VARIANTARG* rgvarg;        // arguments in reverse order
  DISPID* rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
};

// Filled by a member that fails with DISP_E_EXCEPTION. The error number is in wCode or in scode,
// with the other 0. The caller of Invoke frees the three strings.
struct EXCEPINFO {
  WORD wCode;
  WORD wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  DWORD dwHelpContext;
  void* pvReserved;
  // When not null, the caller runs it before reading the strings, which lets a server put off
  // building them until they are wanted.
  HRESULT (*pfnDeferredFillIn)(EXCEPINFO*);
  SCODE scode;
};

// The numbers are part of the automation standard and must stay as they are.
enum TYPEKIND : int32_t {
  TKIND_ENUM = 0,
  TKIND_RECORD = 1,
  TKIND_MODULE = 2,
  TKIND_INTERFACE = 3,
  TKIND_DISPATCH = 4,
  TKIND_COCLASS = 5,
  TKIND_ALIAS = 6,
  TKIND_UNION = 7,
};

// Type information of one interface, coclass or enumeration of a compiled type library.
struct ITypeInfo : IUnknown {
  virtual HRESULT GetTypeKind(TYPEKIND* kind) = 0;
  virtual HRESULT GetGuid(GUID* guid) = 0;
  // Names are matched ignoring case; unknown names give DISP_E_UNKNOWNNAME with
  // DISPID_UNKNOWN in their slots. Only names[0] (the member) is resolved; further names
  // (parameters) get DISPID_UNKNOWN and the call fails with DISP_E_UNKNOWNNAME.
  virtual HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) = 0;
  // Calls member `id` of `instance` (a pointer to this interface) as ITypeInfo::Invoke does.
  virtual HRESULT Invoke(void* instance, MEMBERID id, WORD flags, DISPPARAMS* params,
                         VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) = 0;
  // MEMBERID_NIL describes the type itself. Any output pointer may be null.
  virtual HRESULT GetDocumentation(MEMBERID id, BSTR* name, BSTR* docString, DWORD* helpContext,
                                   BSTR* helpFile) = 0;
};

struct IDispatch : IUnknown {
  virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
  virtual HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) = 0;
  // names[0] is the member, later entries its parameters; `ids` needs room for `count` results.
  virtual HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) = 0;
  // `result` may be null when the caller does not want the value. `argErr` is meaningful only for
  // errors about one argument and holds its index in rgvarg, so it counts from the last argument.
  virtual HRESULT Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params,
                         VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) = 0;
};

struct IEnumVARIANT : IUnknown {
  // S_FALSE means fewer than `count` items were left, and *fetched says how many were delivered.
  // The caller clears each delivered variant.
  virtual HRESULT Next(ULONG count, VARIANT* items, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  // The copy starts at the current position and then moves independently.
  virtual HRESULT Clone(IEnumVARIANT** copy) = 0;
};

struct IProvideClassInfo : IUnknown {
  virtual HRESULT GetClassInfo(ITypeInfo** info) = 0;
};

constexpr DWORD GUIDKIND_DEFAULT_SOURCE_DISP_IID = 1;

// Extends IProvideClassInfo, so its first slots are the same and one implementation can serve both
// IIDs.
struct IProvideClassInfo2 : IProvideClassInfo {
  // With GUIDKIND_DEFAULT_SOURCE_DISP_IID it yields the IID of the default event interface, which
  // a client then passes to FindConnectionPoint.
  virtual HRESULT GetGUID(DWORD kind, GUID* guid) = 0;
};

// ---- Error information -------------------------------------------------------------------------

struct IErrorInfo : IUnknown {
  // The reading side of an error record. Returned strings belong to the caller, who frees them
  // with SysFreeString.
  virtual HRESULT GetGUID(GUID* guid) = 0;
  virtual HRESULT GetSource(BSTR* source) = 0;
  virtual HRESULT GetDescription(BSTR* description) = 0;
  virtual HRESULT GetHelpFile(BSTR* helpFile) = 0;
  virtual HRESULT GetHelpContext(DWORD* helpContext) = 0;
};

struct ICreateErrorInfo : IUnknown {
  // The writing side, kept apart so that whoever receives an error through IErrorInfo has no
  // setters at hand.
  virtual HRESULT SetGUID(REFGUID guid) = 0;
  virtual HRESULT SetSource(LPOLESTR source) = 0;
  virtual HRESULT SetDescription(LPOLESTR description) = 0;
  virtual HRESULT SetHelpFile(LPOLESTR helpFile) = 0;
  virtual HRESULT SetHelpContext(DWORD helpContext) = 0;
};

struct ISupportErrorInfo : IUnknown {
  // S_OK means yes and S_FALSE no. Clients ask before they use GetErrorInfo, since the thread's
  // record may stem from an earlier, unrelated call.
  virtual HRESULT InterfaceSupportsErrorInfo(REFIID iid) = 0;
};

// ---- Connection points -------------------------------------------------------------------------

struct IConnectionPointContainer;

// One advised sink; pUnk carries a reference that the receiver must release.
struct CONNECTDATA {
  IUnknown* pUnk;
  DWORD dwCookie;
};

struct IEnumConnections : IUnknown {
  virtual HRESULT Next(ULONG count, CONNECTDATA* items, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumConnections** copy) = 0;
};

struct IConnectionPoint : IUnknown {
  virtual HRESULT GetConnectionInterface(IID* iid) = 0;
  virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) = 0;
  // The cookie is the only handle for ending the connection. The point holds a reference to the
  // sink until Unadvise, so a sink that also holds the source forms a cycle until then.
  virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
  virtual HRESULT Unadvise(DWORD cookie) = 0;
  virtual HRESULT EnumConnections(IEnumConnections** connections) = 0;
};

struct IEnumConnectionPoints : IUnknown {
  // Each point delivered carries a reference the caller releases.
  virtual HRESULT Next(ULONG count, IConnectionPoint** items, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumConnectionPoints** copy) = 0;
};

struct IConnectionPointContainer : IUnknown {
  virtual HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) = 0;
  virtual HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) = 0;
};

// ---- Streams -----------------------------------------------------------------------------------

struct ISequentialStream : IUnknown {
  // At the end of the data *read is smaller than `count`; callers must go by it and not by the
  // HRESULT alone.
  virtual HRESULT Read(void* buffer, ULONG count, ULONG* read) = 0;
  virtual HRESULT Write(const void* buffer, ULONG count, ULONG* written) = 0;
};

// pwcsName is task memory that the caller of Stat frees with CoTaskMemFree. The three times are
// plain 64-bit integers here.
struct STATSTG {
  LPOLESTR pwcsName;
  DWORD type;
  ULONGLONG cbSize;
  int64_t mtime;
  int64_t ctime;
  int64_t atime;
  DWORD grfMode;
  DWORD grfLocksSupported;
  CLSID clsid;
  DWORD grfStateBits;
  DWORD reserved;
};

constexpr DWORD STREAM_SEEK_SET = 0;
constexpr DWORD STREAM_SEEK_CUR = 1;
constexpr DWORD STREAM_SEEK_END = 2;

struct IStream : ISequentialStream {
  // `move` is signed and counted from `origin`: -10 with STREAM_SEEK_END lands ten bytes before
  // the end. A move of 0 with STREAM_SEEK_CUR just reports the position.
  virtual HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* newPosition) = 0;
  virtual HRESULT SetSize(ULONGLONG size) = 0;
  // Copies from this stream's current position to the target's, and moves both.
  virtual HRESULT CopyTo(IStream* target, ULONGLONG count, ULONGLONG* read, ULONGLONG* written) = 0;
  virtual HRESULT Commit(DWORD flags) = 0;
  virtual HRESULT Revert() = 0;
  virtual HRESULT LockRegion(ULONGLONG offset, ULONGLONG count, DWORD lockType) = 0;
  virtual HRESULT UnlockRegion(ULONGLONG offset, ULONGLONG count, DWORD lockType) = 0;
  virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;
  // The copy shares the bytes but has its own position.
  virtual HRESULT Clone(IStream** copy) = 0;
};

// ---- Property pages ----------------------------------------------------------------------------

constexpr DWORD PROPPAGESTATUS_DIRTY = 0x1;
// Bits for OnStatusChange, which may be combined.
constexpr DWORD PROPPAGESTATUS_VALIDATE = 0x2;
constexpr DWORD PROPPAGESTATUS_CLEAN = 0x4;

struct SIZE {
  LONG cx;
  LONG cy;
};

// right and bottom lie just outside the area, so left 10 and right 110 mean a width of 100.
struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

// The strings are task memory, freed by the caller of GetPageInfo.
struct PROPPAGEINFO {
  ULONG cb;
  LPOLESTR pszTitle;
  SIZE size;
  LPOLESTR pszDocString;
  LPOLESTR pszHelpFile;
  DWORD dwHelpContext;
};

// A counted array of CLSIDs in task memory; the receiver frees pElems with CoTaskMemFree.
struct CAUUID {
  ULONG cElems;
  GUID* pElems;
};

struct IPropertyPageSite : IUnknown {
  // Called by the page when its state changes, so that the frame can update its buttons such as
  // Apply.
  virtual HRESULT OnStatusChange(DWORD flags) = 0;
  virtual HRESULT GetLocaleID(LCID* locale) = 0;
  virtual HRESULT GetPageContainer(IUnknown** container) = 0;
  virtual HRESULT TranslateAccelerator(MSG* message) = 0;
};

// `parent` of Activate is the frame's page container (plat::ui::PageContainer), in which the
// page shows its dialog.
struct IPropertyPage : IUnknown {
  // The frame sets the site and the objects before it activates the page. At the end it passes a
  // null site, on which the page must release the old one.
  virtual HRESULT SetPageSite(IPropertyPageSite* site) = 0;
  virtual HRESULT Activate(void* parent, const RECT* rect, BOOL modal) = 0;
  virtual HRESULT Deactivate() = 0;
  virtual HRESULT GetPageInfo(PROPPAGEINFO* info) = 0;
  // The page keeps its own references to the objects; a count of 0 tells it to release them.
  virtual HRESULT SetObjects(ULONG count, IUnknown** objects) = 0;
  virtual HRESULT Show(UINT command) = 0;
  virtual HRESULT Move(const RECT* rect) = 0;
  // S_OK means dirty and S_FALSE unchanged. Both are success codes, so SUCCEEDED cannot tell them
  // apart.
  virtual HRESULT IsPageDirty() = 0;
  virtual HRESULT Apply() = 0;
  virtual HRESULT Help(LPCOLESTR directory) = 0;
  virtual HRESULT TranslateAccelerator(MSG* message) = 0;
};

struct ISpecifyPropertyPages : IUnknown {
  virtual HRESULT GetPages(CAUUID* pages) = 0;
};

// ---- Global interface table --------------------------------------------------------------------

struct IGlobalInterfaceTable : IUnknown {
  // The table holds its own reference until the cookie is revoked, so each registration needs
  // exactly one revoke.
  virtual HRESULT RegisterInterfaceInGlobal(IUnknown* unknown, REFIID iid, DWORD* cookie) = 0;
  virtual HRESULT RevokeInterfaceFromGlobal(DWORD cookie) = 0;
  // `iid` may differ from the registered one; the caller releases what it gets.
  virtual HRESULT GetInterfaceFromGlobal(DWORD cookie, REFIID iid, void** object) = 0;
};

COM_DECLARE_INTERFACE_ID(IClassFactory, IID_IClassFactory)
COM_DECLARE_INTERFACE_ID(ITypeInfo, IID_ITypeInfo)
COM_DECLARE_INTERFACE_ID(IDispatch, IID_IDispatch)
COM_DECLARE_INTERFACE_ID(IEnumVARIANT, IID_IEnumVARIANT)
COM_DECLARE_INTERFACE_ID(IProvideClassInfo, IID_IProvideClassInfo)
COM_DECLARE_INTERFACE_ID(IProvideClassInfo2, IID_IProvideClassInfo2)
COM_DECLARE_INTERFACE_ID(IErrorInfo, IID_IErrorInfo)
COM_DECLARE_INTERFACE_ID(ICreateErrorInfo, IID_ICreateErrorInfo)
COM_DECLARE_INTERFACE_ID(ISupportErrorInfo, IID_ISupportErrorInfo)
COM_DECLARE_INTERFACE_ID(IEnumConnections, IID_IEnumConnections)
COM_DECLARE_INTERFACE_ID(IConnectionPoint, IID_IConnectionPoint)
COM_DECLARE_INTERFACE_ID(IEnumConnectionPoints, IID_IEnumConnectionPoints)
COM_DECLARE_INTERFACE_ID(IConnectionPointContainer, IID_IConnectionPointContainer)
COM_DECLARE_INTERFACE_ID(ISequentialStream, IID_ISequentialStream)
COM_DECLARE_INTERFACE_ID(IStream, IID_IStream)
COM_DECLARE_INTERFACE_ID(IGlobalInterfaceTable, IID_IGlobalInterfaceTable)
COM_DECLARE_INTERFACE_ID(IPropertyPageSite, IID_IPropertyPageSite)
COM_DECLARE_INTERFACE_ID(IPropertyPage, IID_IPropertyPage)
COM_DECLARE_INTERFACE_ID(ISpecifyPropertyPages, IID_ISpecifyPropertyPages)
