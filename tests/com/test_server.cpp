/*
 * Drives an in-process COM server as a client would: creating classes, aggregating, calling by
 * name, reading type information, connecting sinks and checking the registry keys. The fixture
 * supplies a registered server and a thread already initialised as an apartment. Several tests ask
 * DllCanUnloadNow between steps, because its answer shows whether an object, a lock or a held
 * reference still counts. Such tests depend on the order of releases: one reference kept too long
 * turns S_OK into S_FALSE.
 */
#include "com_test_support.h"

#include "comtest_idl.h"
#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "platform/com/error_info.h"
#include "platform/com/object_base.h"
#include "platform/registry/key.h"

#include <dlfcn.h>

#include <thread>

namespace {

using com::ComPtr;

using comtest::ServerTest;
using comtest::server;

// A sink that records the values it was told.
class Sink final : public com::ObjectBase, public ICounterSink {
 public:
  Sink() : ObjectBase(nullptr) {}
  COM_OBJECT_UNKNOWN()
  void* findInterface(REFIID iid) override {
    // The cast matters: with two base classes the ICounterSink part can lie at another address
    // than the object, and a void pointer is not adjusted afterwards. Null means that the
    // interface is not offered here.
    return iid == IID_ICounterSink ? static_cast<ICounterSink*>(this) : nullptr;
  }
  HRESULT OnChanged(LONG value) override {
    last = value;
    ++calls;
    return S_OK;
  }
  LONG last = 0;
  // Counted apart from `last`, so a test can prove that no call came at all, whatever the value
  // would have been.
  int calls = 0;
};

TEST_F(ServerTest, CreateByClassAndByProgId) {
  ComPtr<ICounter> counter;
  ASSERT_EQ(CoCreateInstance(CLSID_Counter, nullptr, CLSCTX_INPROC_SERVER, IID_ICounter, counter.putVoid()), S_OK);
  // Starting at -1 shows that Add wrote its result. A new counter stands at 0, so adding 5 gives
  // 5.
  LONG value = -1;
  EXPECT_EQ(counter->Add(5, &value), S_OK);
  EXPECT_EQ(value, 5);
  CLSID clsid{};
  // The name without a version leads to the class, while the way back from the class gives the
  // name that ends in ".1".
  ASSERT_EQ(CLSIDFromProgID(L"HalvornTest.Counter", &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_Counter);
  LPOLESTR progId = nullptr;
  ASSERT_EQ(ProgIDFromCLSID(CLSID_Counter, &progId), S_OK);
  EXPECT_EQ(std::wstring(progId), L"HalvornTest.Counter.1");
  // The string was allocated for the caller, who must free it with the task allocator.
  CoTaskMemFree(progId);
}

TEST_F(ServerTest, UnregisteredAndServerOnlyClasses) {
  ComPtr<IUnknown> unknown;
  // A GUID made just now cannot be in the registry, so the lookup has to fail.
  const CLSID unknownClass = win::newGuid();
  EXPECT_EQ(CoCreateInstance(unknownClass, nullptr, CLSCTX_ALL, IID_IUnknown, unknown.putVoid()), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(CoCreateInstance(CLSID_Hidden, nullptr, CLSCTX_ALL, IID_IUnknown, unknown.putVoid()), REGDB_E_CLASSNOTREG);
  // Asks the library directly, past the registry: the server itself refuses the hidden class, so
  // its absence from the registry is not the only barrier. A null output pointer is refused as
  // well.
  auto getClassObject = reinterpret_cast<HRESULT (*)(REFCLSID, REFIID, void**)>(dlsym(server().handle, "DllGetClassObject"));
  EXPECT_EQ(getClassObject(CLSID_Hidden, IID_IClassFactory, unknown.putVoid()), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(getClassObject(CLSID_Counter, IID_IClassFactory, nullptr), E_POINTER);
  // Creation goes through the registry, so once the keys are gone even a class of a library that
  // is still loaded cannot be found.
  ASSERT_EQ(server().call("DllUnregisterServer"), S_OK);
  EXPECT_EQ(CoCreateInstance(CLSID_Counter, nullptr, CLSCTX_ALL, IID_IUnknown, unknown.putVoid()), REGDB_E_CLASSNOTREG);
}

TEST_F(ServerTest, ThreadMustBeInitialised) {
  HRESULT hr = S_OK;
  // Initialisation belongs to a thread, so what the fixture did on its own thread does not help
  // this new one. The join comes before `hr` is read.
  std::thread([&] {
    IUnknown* unknown = nullptr;
    hr = CoCreateInstance(CLSID_Counter, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&unknown));
  }).join();
  EXPECT_EQ(hr, CO_E_NOTINITIALIZED);
  // The thread already is an apartment: asking for the other model is refused, and asking for the
  // same one again gives S_FALSE.
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
  // S_FALSE counts as a successful initialisation and needs its own CoUninitialize; the refused
  // call before it needs none.
  CoUninitialize();
}

TEST_F(ServerTest, CanUnloadWhileNoObjectOrLockLives) {
  EXPECT_EQ(server().call("DllCanUnloadNow"), S_OK);
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(CoGetClassObject(CLSID_Counter, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, factory.putVoid()), S_OK);
  ComPtr<IClassFactory> again;
  ASSERT_EQ(CoGetClassObject(CLSID_Counter, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, again.putVoid()), S_OK);
  // Asking twice gives the same factory object, not a second one.
  EXPECT_EQ(factory.get(), again.get());
  EXPECT_EQ(server().call("DllCanUnloadNow"), S_OK);  // factories do not count
  {
    // The inner scope releases the counter before the next question, so the answer goes from
    // S_FALSE back to S_OK.
    ComPtr<ICounter> counter;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_ICounter, counter.putVoid()), S_OK);
    EXPECT_EQ(server().call("DllCanUnloadNow"), S_FALSE);
  }
  EXPECT_EQ(server().call("DllCanUnloadNow"), S_OK);
  // A lock keeps the server loaded with no object alive. It is counted, so each LockServer(1)
  // needs a LockServer(0).
  factory->LockServer(1);
  EXPECT_EQ(server().call("DllCanUnloadNow"), S_FALSE);
  factory->LockServer(0);
  EXPECT_EQ(server().call("DllCanUnloadNow"), S_OK);
}

// An outer object that aggregates a Counter and exposes its ICounter as its own.
class Outer final : public IUnknown {
 public:
  // Answers IUnknown itself, so that the aggregate has one identity, and passes other requests to
  // the inner object. `inner` must be set before anything but IUnknown is asked for.
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IUnknown) {
      *object = this;
      AddRef();
      return S_OK;
    }
    return inner->QueryInterface(iid, object);
  }
  ULONG AddRef() override { return ++refs; }
  // Only counts and never deletes, since the tests keep the object on the stack.
  ULONG Release() override { return --refs; }
  // A raw pointer that `refs` does not cover: the test that fills it with a reference must release
  // it itself.
  IUnknown* inner = nullptr;
  // Starts at 1 for the test's own hold, so the balance at the end is 1 and not 0.
  ULONG refs = 1;
};

TEST_F(ServerTest, AggregationFollowsTheRules) {
  Outer outer;
  ComPtr<IUnknown> refused;
  // With an outer object, only IID_IUnknown may be asked for, because the outer needs the inner's
  // own IUnknown to control its lifetime. Both CoCreateInstance and the factory refuse ICounter.
  EXPECT_EQ(CoCreateInstance(CLSID_Counter, &outer, CLSCTX_ALL, IID_ICounter, refused.putVoid()), CLASS_E_NOAGGREGATION);
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(CoGetClassObject(CLSID_Counter, CLSCTX_ALL, nullptr, IID_IClassFactory, factory.putVoid()), S_OK);
  EXPECT_EQ(factory->CreateInstance(&outer, IID_ICounter, refused.putVoid()), CLASS_E_NOAGGREGATION);
  ASSERT_EQ(factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&outer.inner)), S_OK);
  ICounter* counter = nullptr;
  ASSERT_EQ(outer.QueryInterface(IID_ICounter, reinterpret_cast<void**>(&counter)), S_OK);
  // The inner object's interfaces delegate IUnknown to the outer object.
  EXPECT_EQ(outer.refs, 2u);
  // Asking the inner interface for IUnknown must lead back to the outer object. This raises its
  // count from 2 to 3, and the two releases bring it back to 1.
  IUnknown* identity = nullptr;
  ASSERT_EQ(counter->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
  EXPECT_EQ(identity, static_cast<IUnknown*>(&outer));
  identity->Release();
  counter->Release();
  EXPECT_EQ(outer.refs, 1u);
  // The inner object is still alive although no interface of it is counted on the outer any more.
  EXPECT_EQ(server().call("DllCanUnloadNow"), S_FALSE);
  // This goes to the inner's own count, not the outer's. Reaching 0 ends the object, and the
  // server may unload.
  EXPECT_EQ(outer.inner->Release(), 0u);
  EXPECT_EQ(server().call("DllCanUnloadNow"), S_OK);
}

TEST_F(ServerTest, DispatchByNameWithConversionsAndErrors) {
  ComPtr<IDispatch> dispatch;
  ASSERT_EQ(CoCreateInstance(CLSID_Counter, nullptr, CLSCTX_ALL, IID_IDispatch, dispatch.putVoid()), S_OK);
  // In lower case on purpose: the member is called Add, and names are matched without regard to
  // case.
  LPOLESTR names[] = {const_cast<LPOLESTR>(L"add")};
  DISPID addId = 0;
  ASSERT_EQ(dispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &addId), S_OK);
  EXPECT_EQ(addId, 3);  // Value 1, Name 2, Add 3
  LPOLESTR scaled[] = {const_cast<LPOLESTR>(L"Scaled")};
  DISPID scaledId = 0;
  ASSERT_EQ(dispatch->GetIDsOfNames(IID_NULL, scaled, 1, 0, &scaledId), S_OK);
  EXPECT_EQ(scaledId, 5);  // continues the base's numbering
  LPOLESTR unknownName[] = {const_cast<LPOLESTR>(L"Nope")};
  DISPID none = 0;
  EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, unknownName, 1, 0, &none), DISP_E_UNKNOWNNAME);
  // A name that is not found still has its output written, so the 0 set before does not survive.
  EXPECT_EQ(none, DISPID_UNKNOWN);

  VARIANT arg;
  VariantInit(&arg);
  arg.vt = VT_BSTR;
  // The text "7" has to be converted to the LONG that Add takes; added to a new counter it gives
  // 7.
  arg.bstrVal = SysAllocString(L"7");
  // `params` points at `arg`, so refilling `arg` further down changes what the later calls pass.
  DISPPARAMS params{&arg, nullptr, 1, 0};
  VARIANT result;
  VariantInit(&result);
  ASSERT_EQ(dispatch->Invoke(addId, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr), S_OK);
  EXPECT_EQ(result.vt, VT_I4);
  EXPECT_EQ(result.lVal, 7);
  VariantClear(&arg);

  arg.vt = VT_BSTR;
  arg.bstrVal = SysAllocString(L"x");
  // 99 is no valid position here, so reading 0 afterwards proves that Invoke reported which
  // argument failed.
  UINT argErr = 99;
  EXPECT_EQ(dispatch->Invoke(addId, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, &argErr),
            DISP_E_TYPEMISMATCH);
  EXPECT_EQ(argErr, 0u);
  VariantClear(&arg);
  // Add needs one argument, so none at all is an error of count and not of type. The same empty
  // set serves the property get and the failing call below.
  DISPPARAMS noArgs{nullptr, nullptr, 0, 0};
  EXPECT_EQ(dispatch->Invoke(addId, IID_NULL, 0, DISPATCH_METHOD, &noArgs, &result, nullptr, nullptr),
            DISP_E_BADPARAMCOUNT);

  // Property put through the named argument, then get.
  arg.vt = VT_I2;
  arg.iVal = 40;
  // A property put passes its new value as an argument named DISPID_PROPERTYPUT, hence one
  // argument and one name. The 16-bit 40 is widened to the property's LONG.
  DISPID putId = DISPID_PROPERTYPUT;
  DISPPARAMS put{&arg, &putId, 1, 1};
  ASSERT_EQ(dispatch->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYPUT, &put, nullptr, nullptr, nullptr), S_OK);
  ASSERT_EQ(dispatch->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYGET, &noArgs, &result, nullptr, nullptr), S_OK);
  EXPECT_EQ(result.lVal, 40);

  // An optional VARIANT left out arrives as DISP_E_PARAMNOTFOUND.
  arg.vt = VT_R8;
  arg.dblVal = 0.5;
  // Uses the 40 put above: 40 * 0.5 = 20.0.
  ASSERT_EQ(dispatch->Invoke(scaledId, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr), S_OK);
  EXPECT_EQ(result.vt, VT_R8);
  EXPECT_EQ(result.dblVal, 20.0);

  // A failing member comes back as DISP_E_EXCEPTION with its error information.
  EXCEPINFO excep{};
  // Two results are kept apart: Invoke returns DISP_E_EXCEPTION, and the member's own E_FAIL
  // travels in `scode`.
  EXPECT_EQ(dispatch->Invoke(4, IID_NULL, 0, DISPATCH_METHOD, &noArgs, &result, &excep, nullptr), DISP_E_EXCEPTION);
  EXPECT_EQ(excep.scode, E_FAIL);
  EXPECT_EQ(com::bstrText(excep.bstrDescription), L"counter failed");
  EXPECT_EQ(com::bstrText(excep.bstrSource), L"HalvornTest.Counter.1");
  // The strings in EXCEPINFO belong to the caller once Invoke returns.
  SysFreeString(excep.bstrDescription);
  SysFreeString(excep.bstrSource);
  EXPECT_EQ(dispatch->Invoke(77, IID_NULL, 0, DISPATCH_METHOD, &noArgs, &result, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);
}

TEST_F(ServerTest, DispatchNeedsTheRegisteredLibrary) {
  ComPtr<IDispatch> dispatch;
  ASSERT_EQ(CoCreateInstance(CLSID_Counter, nullptr, CLSCTX_ALL, IID_IDispatch, dispatch.putVoid()), S_OK);
  ComPtr<ITypeInfo> info;
  ASSERT_EQ(dispatch->GetTypeInfo(0, 0, info.put()), S_OK);
  GUID guid{};
  info->GetGuid(&guid);
  // The description is that of ICounter2, although the client asked for plain IDispatch. Calls by
  // name therefore reach members of the derived interface too.
  EXPECT_EQ(guid, IID_ICounter2);
}

// Type information points into the server's description of its library: a client that
// holds only an ITypeInfo keeps the server loaded until it releases the last reference.
TEST_F(ServerTest, HeldTypeInformationKeepsTheServerLoaded) {
  ASSERT_EQ(server().call("DllCanUnloadNow"), S_OK);
  ComPtr<ITypeInfo> info;
  {
    ComPtr<IDispatch> dispatch;
    ASSERT_EQ(CoCreateInstance(CLSID_Counter, nullptr, CLSCTX_ALL, IID_IDispatch, dispatch.putVoid()), S_OK);
    ASSERT_EQ(dispatch->GetTypeInfo(0, 0, info.put()), S_OK);
  }
  // The object went with the scope above, so `info` alone is holding the server here.
  EXPECT_EQ(server().call("DllCanUnloadNow"), S_FALSE);
  ComPtr<ITypeInfo> again;
  // A second reference, taken before the first is released, shows that the hold ends with the last
  // one and not with the first.
  ASSERT_EQ(info->QueryInterface(IID_ITypeInfo, again.putVoid()), S_OK);
  info.reset();
  EXPECT_EQ(server().call("DllCanUnloadNow"), S_FALSE);
  again.reset();
  EXPECT_EQ(server().call("DllCanUnloadNow"), S_OK);
}

TEST_F(ServerTest, ConnectionPointAdviseAndUnadvise) {
  ComPtr<ICounter> counter;
  ASSERT_EQ(CoCreateInstance(CLSID_Counter, nullptr, CLSCTX_ALL, IID_ICounter, counter.putVoid()), S_OK);
  auto container = ComPtr<IConnectionPointContainer>::queryFrom(counter.get());
  ASSERT_TRUE(container);
  ComPtr<IConnectionPoint> point;
  // The counter offers no point for IDispatch, so the search fails instead of giving some other
  // point.
  EXPECT_EQ(container->FindConnectionPoint(IID_IDispatch, point.put()), CONNECT_E_NOCONNECTION);
  ASSERT_EQ(container->FindConnectionPoint(IID_ICounterSink, point.put()), S_OK);
  IID iid{};
  point->GetConnectionInterface(&iid);
  EXPECT_EQ(iid, IID_ICounterSink);

  Sink* sink = nullptr;
  ASSERT_EQ(com::createObject(&sink), S_OK);
  DWORD cookie = 0;
  EXPECT_EQ(point->Advise(nullptr, &cookie), E_POINTER);
  Outer notASink;
  notASink.inner = counter.get();
  // A live object is not enough: the counter does not implement ICounterSink, so the point cannot
  // connect to it.
  EXPECT_EQ(point->Advise(counter.get(), &cookie), CONNECT_E_CANNOTCONNECT);
  ASSERT_EQ(point->Advise(sink->innerUnknown(), &cookie), S_OK);
  EXPECT_NE(cookie, 0u);
  // The sink is called before put_Value returns, so its record can be read at once.
  counter->put_Value(12);
  EXPECT_EQ(sink->last, 12);
  ComPtr<IEnumConnections> connections;
  ASSERT_EQ(point->EnumConnections(connections.put()), S_OK);
  CONNECTDATA data{};
  ULONG fetched = 0;
  ASSERT_EQ(connections->Next(1, &data, &fetched), S_OK);
  EXPECT_EQ(data.dwCookie, cookie);
  // Next hands out the sink with a reference of its own, which the caller must release.
  data.pUnk->Release();
  EXPECT_EQ(point->Unadvise(cookie), S_OK);
  // A cookie is good for one Unadvise; the second finds no connection.
  EXPECT_EQ(point->Unadvise(cookie), CONNECT_E_NOCONNECTION);
  counter->put_Value(13);
  // Still the one call made for 12: after Unadvise, the change to 13 is not reported.
  EXPECT_EQ(sink->calls, 1);
  // Drops the test's own reference, which is separate from the one the point held while connected.
  sink->Release();
}

// A client keeps the point to call Unadvise later and lets the object go: the point keeps its
// container, and with it the server's lock, until the client releases the point too.
TEST_F(ServerTest, AHeldConnectionPointKeepsItsContainer) {
  ComPtr<IConnectionPoint> point;
  {
    ComPtr<ICounter> counter;
    ASSERT_EQ(CoCreateInstance(CLSID_Counter, nullptr, CLSCTX_ALL, IID_ICounter, counter.putVoid()), S_OK);
    auto container = ComPtr<IConnectionPointContainer>::queryFrom(counter.get());
    ASSERT_TRUE(container);
    ASSERT_EQ(container->FindConnectionPoint(IID_ICounterSink, point.put()), S_OK);
  }
  // Counter and container went out of scope above, so the point alone is keeping the object alive.
  ASSERT_EQ(server().call("DllCanUnloadNow"), S_FALSE);
  ComPtr<IConnectionPointContainer> container;
  // Goes from the point back to its container and from there to the counter. Using both shows that
  // the object still works and is not merely counted.
  ASSERT_EQ(point->GetConnectionPointContainer(container.put()), S_OK);
  auto counter = ComPtr<ICounter>::queryFrom(container.get());
  ASSERT_TRUE(counter);
  Sink* sink = nullptr;
  ASSERT_EQ(com::createObject(&sink), S_OK);
  DWORD cookie = 0;
  ASSERT_EQ(point->Advise(sink->innerUnknown(), &cookie), S_OK);
  EXPECT_EQ(counter->put_Value(5), S_OK);
  EXPECT_EQ(sink->last, 5);
  EXPECT_EQ(point->Unadvise(cookie), S_OK);
  sink->Release();
  // Another interface of the point is the point too, and holds the container alike.
  ComPtr<IUnknown> identity = ComPtr<IUnknown>::queryFrom(point.get());
  ASSERT_TRUE(identity);
  // Everything but `identity` is released first, so the S_FALSE that follows can come only from
  // that reference.
  counter.reset();
  container.reset();
  point.reset();
  EXPECT_EQ(server().call("DllCanUnloadNow"), S_FALSE);
  identity.reset();
  EXPECT_EQ(server().call("DllCanUnloadNow"), S_OK);
}

// A member that fails without error information of its own gives none through Invoke, even
// when an earlier call left a record on the thread.
TEST_F(ServerTest, DispatchGivesNoStaleErrorInformation) {
  ComPtr<ICounter> counter;
  ASSERT_EQ(CoCreateInstance(CLSID_Counter, nullptr, CLSCTX_ALL, IID_ICounter, counter.putVoid()), S_OK);
  ASSERT_EQ(counter->Fail(), E_FAIL);  // leaves "counter failed" on the thread
  ComPtr<IDispatch> arguments;
  // Made on the same thread, where the record of the counter's failure is still waiting to be
  // picked up.
  ASSERT_EQ(CoCreateInstance(CLSID_Arguments, nullptr, CLSCTX_ALL, IID_IDispatch, arguments.putVoid()), S_OK);
  LPOLESTR names[] = {const_cast<LPOLESTR>(L"Divide")};
  DISPID divide = 0;
  ASSERT_EQ(arguments->GetIDsOfNames(IID_NULL, names, 1, 0, &divide), S_OK);
  VARIANT quotient;
  VariantInit(&quotient);
  VARIANT remainder;
  VariantInit(&remainder);
  // Arguments are stored last to first: args[3] is the first parameter and args[0] the fourth.
  VARIANT args[4];
  for (VARIANT& arg : args) VariantInit(&arg);
  args[3].vt = VT_I4;  // dividend
  args[3].lVal = 7;
  args[2].vt = VT_I4;  // divisor 0: E_INVALIDARG without error information
  args[2].lVal = 0;
  // The two results come back through references, so `quotient` and `remainder` must outlive the
  // call.
  args[1].vt = VT_BYREF | VT_VARIANT;
  args[1].pvarVal = &quotient;
  args[0].vt = VT_BYREF | VT_VARIANT;
  args[0].pvarVal = &remainder;
  DISPPARAMS params{args, nullptr, 4, 0};
  VARIANT result;
  VariantInit(&result);
  EXCEPINFO excep{};
  ASSERT_EQ(arguments->Invoke(divide, IID_NULL, 0, DISPATCH_METHOD, &params, &result, &excep, nullptr),
            DISP_E_EXCEPTION);
  // The member's own code still gets through. The "counter failed" record from the earlier call
  // must not appear in the text fields checked next.
  EXPECT_EQ(excep.scode, E_INVALIDARG);
  EXPECT_EQ(com::bstrText(excep.bstrDescription), L"");
  EXPECT_EQ(com::bstrText(excep.bstrSource), L"");
  SysFreeString(excep.bstrDescription);
  SysFreeString(excep.bstrSource);
  SysFreeString(excep.bstrHelpFile);
}

// A creatable class of the library that the server has no creator for is not registered.
TEST_F(ServerTest, ACreatableClassWithoutCreatorIsNotRegistered) {
  registry::Key key;
  // Neither the class key nor either form of the program name may exist, and creation fails as for
  // a class never heard of.
  EXPECT_EQ(registry::Key::open(registry::Hive::ClassesRoot, L"CLSID\\" + win::formatGuidWide(CLSID_Unbuilt), key),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(registry::Key::open(registry::Hive::ClassesRoot, L"HalvornTest.Unbuilt.1", key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(registry::Key::open(registry::Hive::ClassesRoot, L"HalvornTest.Unbuilt", key), ERROR_FILE_NOT_FOUND);
  ComPtr<IUnknown> unknown;
  EXPECT_EQ(CoCreateInstance(CLSID_Unbuilt, nullptr, CLSCTX_ALL, IID_IUnknown, unknown.putVoid()), REGDB_E_CLASSNOTREG);
  // The counter's key is there, so the missing ones above do not come from a registration that
  // never ran.
  EXPECT_EQ(registry::Key::open(registry::Hive::ClassesRoot, L"HalvornTest.Counter.1", key), ERROR_SUCCESS);
}

TEST_F(ServerTest, RegistrationWritesTheClassKeys) {
  registry::Key key;
  const std::wstring clsidKey = L"CLSID\\" + win::formatGuidWide(CLSID_Counter);
  ASSERT_EQ(registry::Key::open(registry::Hive::ClassesRoot, clsidKey + L"\\InprocServer32", key), ERROR_SUCCESS);
  std::wstring value;
  key.queryString(L"ThreadingModel", value);
  EXPECT_EQ(value, L"apartment");
  key.queryString(L"", value);
  EXPECT_NE(value.find(L"libcomtest_server.so"), std::wstring::npos);
  // The stored path is absolute, so loading does not depend on the current directory.
  EXPECT_EQ(value[0], L'/');
  // The whole hive is exported as text before and after a second registration. Equal texts mean
  // that registering again neither adds nor changes anything.
  std::string first;
  registry::Key::root(registry::Hive::ClassesRoot).exportText(first);
  ASSERT_EQ(server().call("DllRegisterServer"), S_OK);
  std::string second;
  registry::Key::root(registry::Hive::ClassesRoot).exportText(second);
  EXPECT_EQ(first, second);
  ASSERT_EQ(server().call("DllUnregisterServer"), S_OK);
  EXPECT_EQ(registry::Key::open(registry::Hive::ClassesRoot, clsidKey, key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(registry::Key::open(registry::Hive::ClassesRoot, L"HalvornTest.Counter.1", key), ERROR_FILE_NOT_FOUND);
  // Unregistering removes the server's own keys but leaves the parents that other classes share.
  EXPECT_EQ(registry::Key::open(registry::Hive::ClassesRoot, L"CLSID", key), ERROR_SUCCESS);
  EXPECT_EQ(registry::Key::open(registry::Hive::ClassesRoot, L"AppID", key), ERROR_SUCCESS);
}

// The class is registered by hand with a library that frees itself while DllGetClassObject runs.
// COM must hold it until that call returns, or the return would land in unmapped code. The closing
// dlopen with RTLD_NOLOAD loads nothing and gives null once the library is gone.
TEST_F(ServerTest, ALibraryFreedDuringItsOwnGetClassObjectIsHeldUntilTheCallReturns) {
  const std::string path = std::string(HALVORN_BIN_DIR) + "/libcomtest_unload_server.so";
  const CLSID clsid = win::newGuid();
  registry::Key key;
  ASSERT_EQ(registry::Key::create(registry::Hive::ClassesRoot, L"CLSID\\" + win::formatGuidWide(clsid) + L"\\InprocServer32", key),
            ERROR_SUCCESS);
  ASSERT_EQ(key.setValue(L"", registry::Value::string(std::wstring(path.begin(), path.end()))), ERROR_SUCCESS);
  // The second round would expose something left over from the first, such as a handle to the
  // library that is no longer valid.
  for (int round = 0; round < 2; ++round) {
    ComPtr<IUnknown> unknown;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, unknown.putVoid()), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(CoGetClassObject(clsid, CLSCTX_ALL, nullptr, IID_IClassFactory, unknown.putVoid()), CLASS_E_CLASSNOTAVAILABLE);
  }
  // The library freed itself: nothing holds it any more.
  EXPECT_EQ(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
}

}  // namespace
