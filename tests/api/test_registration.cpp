/*
 * Checks the registry entries of the engine server and the class objects it gives out. One group
 * of tests reads the entries back, registers a second time and unregisters. Another loads the
 * server with dlopen and calls its exported COM functions directly, following the count that
 * decides whether it may be unloaded. Most entry checks go by a list of class names, while one
 * test takes its classes from the type library, where a flag tells which of them are creatable.
 */
#include "api_test_support.h"

#include "classes_root_reading.h"
#include "pal/code_cvt.h"
#include "platform/com/type_library.h"

#include <vector>

namespace {

using com::ComPtr;

// Each name stands for two ProgIDs: ScanType for RAXO.ScanType and RAXO.ScanType.1. A new
// creatable class gets its entries checked in full only once it is added here.
const wchar_t* const kCreatable[] = {
    L"ScanType", L"DataSourceParams", L"DataSourceSpec", L"DataSourceSpecCollection", L"ScanTypeCollection",
    L"Monitor", L"CompositeMonitor", L"DataSourceCollection", L"Peak", L"PeakListFormatOptions",
    L"ProcessingOptions", L"PeakListCollection", L"TICOptions", L"StrovelFeatures", L"Strovel",
    L"RAXOProjectManager", L"ParvexSearchStatus", L"ParvexSearchStatusCollection"};
// The same id serves as the type library's and as the AppID, so it is looked up under both keys.
const std::wstring kLibId = L"{5FED64A1-38FF-4829-9DF1-57A8CE59B43A}";

using regtest::dump;
using regtest::exists;
using regtest::readString;

class RegistrationTest : public apitest::ApiTest {};

TEST_F(RegistrationTest, EveryCreatableClassHasItsEntries) {
  // The module path is read once from the type library's entry and later compared with the server
  // path of each class, so the two places have to agree.
  const std::wstring module = readString(L"TypeLib\\" + kLibId + L"\\1.2\\0\\win32");
  const std::string file = apitest::engineServer();
  ASSERT_NE(module.find(std::wstring(file.begin(), file.end())), std::wstring::npos);
  EXPECT_EQ(module[0], L'/');
  // Keeps everything up to and including the last slash: /a/b/server.so would give /a/b/.
  const std::wstring folder = module.substr(0, module.rfind(L'/') + 1);
  EXPECT_EQ(readString(L"TypeLib\\" + kLibId + L"\\1.2\\HELPDIR"), folder);
  EXPECT_EQ(readString(L"TypeLib\\" + kLibId + L"\\1.2"), L"Halvorn RAXO API Type Library");
  EXPECT_EQ(readString(L"AppID\\" + kLibId), L"Halvorn RAXO API");
  EXPECT_EQ(readString(L"AppID\\raxo_api.DLL", L"AppID"), kLibId);
  EXPECT_EQ(readString(L"Interface\\{DD4384A7-200D-4B4B-A77A-6AE86DC9FA4C}"), L"IScanType");
  for (const wchar_t* name : kCreatable) {
    const std::wstring cls = name;
    const std::wstring progId = L"RAXO." + cls + L".1";
    const std::wstring friendly = cls + L" Object";
    EXPECT_EQ(readString(progId), friendly);
    // The class id comes from the registry itself, so the checks follow the way a client goes,
    // from ProgID to CLSID to server path.
    const std::wstring clsid = readString(progId + L"\\CLSID");
    EXPECT_EQ(readString(L"RAXO." + cls), friendly);
    EXPECT_EQ(readString(L"RAXO." + cls + L"\\CLSID"), clsid);
    EXPECT_EQ(readString(L"RAXO." + cls + L"\\CurVer"), progId);
    const std::wstring key = L"CLSID\\" + clsid;
    EXPECT_EQ(readString(key), friendly);
    EXPECT_EQ(readString(key, L"AppID"), kLibId);
    EXPECT_EQ(readString(key + L"\\ProgID"), progId);
    EXPECT_EQ(readString(key + L"\\VersionIndependentProgID"), L"RAXO." + cls);
    // This key is a bare mark without a value to compare, so its presence is what counts.
    EXPECT_TRUE(exists(key + L"\\Programmable"));
    EXPECT_EQ(readString(key + L"\\InprocServer32"), module);
    EXPECT_EQ(readString(key + L"\\InprocServer32", L"ThreadingModel"), L"apartment");
    EXPECT_EQ(readString(key + L"\\TypeLib"), kLibId);
  }
  // PeakList is made by the server only and gets no ProgID.
  EXPECT_FALSE(exists(L"RAXO.PeakList.1"));
  EXPECT_FALSE(exists(L"CLSID\\{1F7B2A8A-842B-489C-9070-C3215C4C65FE}"));
  // One class is held against a fixed id; entries that agreed with each other on a wrong id would
  // pass the loop above.
  EXPECT_EQ(readString(L"CLSID\\{3969221E-291F-4684-BFD5-878F235C71CA}\\ProgID"), L"RAXO.ScanType.1");
}

TEST_F(RegistrationTest, RegisteringTwiceGivesTheSameEntriesAndDropsForeignValues) {
  // With the entries dumped as one text, a single comparison finds a lost entry as well as a
  // leftover one.
  const std::string first = dump();
  registry::Key key;
  // The extra key sits below a class key that the server writes. Registering again has to clear
  // that class key out first, or the dump would still show it.
  ASSERT_EQ(registry::Key::create(registry::Hive::ClassesRoot, L"CLSID\\{3969221E-291F-4684-BFD5-878F235C71CA}\\Extra", key),
            ERROR_SUCCESS);
  key.setValue(L"Other", registry::Value::string(L"third party"));
  ASSERT_EQ(apitest::registerEngine(), S_OK);
  EXPECT_EQ(dump(), first);
}

TEST_F(RegistrationTest, UnregisteringRemovesWhatItWrote) {
  registry::Key key;
  // A key that the server did not write: unregistering must leave it, and with it the shared
  // parent keys, in place.
  ASSERT_EQ(registry::Key::create(registry::Hive::ClassesRoot, L"CLSID\\{00000000-1111-2222-3333-444444444444}", key),
            ERROR_SUCCESS);
  ASSERT_EQ(apitest::unregisterEngine(), S_OK);
  for (const wchar_t* name : kCreatable) {
    EXPECT_FALSE(exists(L"RAXO." + std::wstring(name) + L".1"));
    EXPECT_FALSE(exists(L"RAXO." + std::wstring(name)));
  }
  EXPECT_FALSE(exists(L"CLSID\\{3969221E-291F-4684-BFD5-878F235C71CA}"));
  EXPECT_FALSE(exists(L"AppID\\" + kLibId));
  EXPECT_FALSE(exists(L"AppID\\raxo_api.DLL"));
  EXPECT_FALSE(exists(L"TypeLib\\" + kLibId));
  EXPECT_TRUE(exists(L"CLSID"));
  EXPECT_TRUE(exists(L"AppID"));
  EXPECT_TRUE(exists(L"CLSID\\{00000000-1111-2222-3333-444444444444}"));
}

TEST_F(RegistrationTest, ClassObjects) {
  void* handle = dlopen(apitest::serverPath(apitest::engineServer()).c_str(), RTLD_NOW);
  // The exported functions are looked up by name and cast to their signatures, so the calls go
  // straight to the server without a COM runtime between.
  auto getClassObject = reinterpret_cast<HRESULT (*)(REFCLSID, REFIID, void**)>(dlsym(handle, "DllGetClassObject"));
  auto canUnload = reinterpret_cast<HRESULT (*)()>(dlsym(handle, "DllCanUnloadNow"));
  ComPtr<IClassFactory> factory;
  EXPECT_EQ(getClassObject(CLSID_PeakList, IID_IClassFactory, factory.putVoid()), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(getClassObject(CLSID_ScanType, IID_IClassFactory, nullptr), E_POINTER);
  ASSERT_EQ(getClassObject(CLSID_ScanType, IID_IClassFactory, factory.putVoid()), S_OK);
  ComPtr<IClassFactory> again;
  ASSERT_EQ(getClassObject(CLSID_ScanType, IID_IClassFactory, again.putVoid()), S_OK);
  EXPECT_EQ(factory.get(), again.get());
  // Two references to the class object are held here, and still the server may be unloaded: class
  // objects do not count, only objects made by them and locks.
  EXPECT_EQ(canUnload(), S_OK);
  ComPtr<IUnknown> refused;
  // Any outer object that is not null asks for aggregation. The refusal must leave no object
  // counted, as the check after it shows.
  IUnknown* outer = factory.get();
  EXPECT_EQ(factory->CreateInstance(outer, IID_IScanType, refused.putVoid()), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(canUnload(), S_OK);
  {
    // The block ends this object's life: the answer is S_FALSE while it exists and S_OK after the
    // ComPtr has released it.
    ComPtr<IScanType> object;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IScanType, object.putVoid()), S_OK);
    EXPECT_EQ(canUnload(), S_FALSE);
  }
  EXPECT_EQ(canUnload(), S_OK);
  // A lock holds the server just as a living object does, until it is taken back.
  factory->LockServer(1);
  EXPECT_EQ(canUnload(), S_FALSE);
  factory->LockServer(0);
  EXPECT_EQ(canUnload(), S_OK);
}

// Each creatable class of the type library has its class object, and so its entries; a class
// made only by the server has neither. A creatable class left without a creator fails here.
TEST_F(RegistrationTest, EveryCreatableClassOfTheLibraryHasAClassObject) {
  void* handle = dlopen(apitest::serverPath(apitest::engineServer()).c_str(), RTLD_NOW);
  auto getClassObject = reinterpret_cast<HRESULT (*)(REFCLSID, REFIID, void**)>(dlsym(handle, "DllGetClassObject"));
  ASSERT_NE(getClassObject, nullptr);
  const com::TypeLibDesc& library = raxoapiTypeLib();
  for (size_t i = 0; i < library.coclassCount; ++i) {
    const com::CoClassDesc& coclass = library.coclasses[i];
    const std::string name = PAL::toUtf8(coclass.name);
    // Declared inside the loop so that its reference is gone before dlclose gives up the library
    // holding the factory's code.
    ComPtr<IClassFactory> factory;
    EXPECT_EQ(getClassObject(*coclass.clsid, IID_IClassFactory, factory.putVoid()),
              coclass.creatable ? S_OK : CLASS_E_CLASSNOTAVAILABLE)
        << name;
    EXPECT_EQ(exists(L"CLSID\\" + win::formatGuidWide(*coclass.clsid)), coclass.creatable) << name;
  }
  dlclose(handle);
}

TEST_F(RegistrationTest, ClassInfoComesFromTheRegisteredLibrary) {
  auto params = create<IDataSourceParams2>(CLSID_DataSourceParams);
  // The type information is asked of a living object, so this also covers the object's way to its
  // library.
  auto classInfo = ComPtr<IProvideClassInfo>::queryFrom(params.get());
  ASSERT_TRUE(classInfo);
  ComPtr<ITypeInfo> info;
  ASSERT_EQ(classInfo->GetClassInfo(info.put()), S_OK);
  BSTR name = nullptr;
  BSTR doc = nullptr;
  ASSERT_EQ(info->GetDocumentation(MEMBERID_NIL, &name, &doc, nullptr, nullptr), S_OK);
  EXPECT_EQ(com::bstrText(name), L"DataSourceParams");
  EXPECT_EQ(com::bstrText(doc), L"DataSourceParams Class");
  // GetDocumentation allocates both strings for the caller.
  SysFreeString(name);
  SysFreeString(doc);
  // The versioned interface continues its base's numbering.
  auto dispatch = ComPtr<IDispatch>::queryFrom(params.get());
  // GetIDsOfNames takes names that are not const but does not write to them, hence the cast.
  LPOLESTR member[] = {const_cast<LPOLESTR>(L"Copy")};
  DISPID id = 0;
  ASSERT_EQ(dispatch->GetIDsOfNames(IID_NULL, member, 1, 0, &id), S_OK);
  EXPECT_EQ(id, 6);
}

}  // namespace
