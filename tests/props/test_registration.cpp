/*
 * Checks the registry entries of the property-page server and the moments at which its module may
 * be unloaded. The registration cases read keys back through the `regtest` helpers and do not
 * register the pages first, so they rely on the fixture having done it. The names and class ids
 * come from one table, from which the expected ProgIDs are built. The last case loads the server
 * itself and follows its unload answer while a page and its type information are held and
 * released.
 */
#include "classes_root_reading.h"
#include "props_test_support.h"

namespace {

// Expected twice: as the AppID, and as the value of each class's TypeLib key.
const std::wstring kAppId = L"{F62BDF78-8EEF-4EB1-91BD-CF767C3E581D}";
// Name and CLSID of each class. The ProgIDs derive from the name: `ProcOptsSheet` gives
// `RAXOProps.ProcOptsSheet` and, with the version, `RAXOProps.ProcOptsSheet.1`. A class without a
// row here is checked neither after registering nor after unregistering.
const wchar_t* const kClasses[][2] = {
    {L"MSMSProcOptsPage", L"{37FBDF45-DB3D-4C3F-896E-D96391B2FE2C}"},
    {L"MSProcOptsPage", L"{D23C5C14-D54B-4DEC-BBCF-678213FC59FD}"},
    {L"PeakSelectionProcOptsPage", L"{8E3DF857-889A-4561-8266-C9B509354378}"},
    {L"TimeDomainProcOptsPage", L"{8CF74321-8AC1-4E44-97AA-8698532E2718}"},
    {L"ProcOptsSheet", L"{2579175C-129A-4F3E-A1AC-466B8C71674E}"},
};

using regtest::dump;
using regtest::exists;
using regtest::readString;

using PropsRegistrationTest = propstest::PageTest;

TEST_F(PropsRegistrationTest, EveryClassHasItsEntries) {
  EXPECT_EQ(readString(L"AppID\\" + kAppId), L"Halvorn RAXO Property Pages");
  EXPECT_EQ(readString(L"AppID\\raxo_props.DLL", L"AppID"), kAppId);
  const std::string file = HALVORN_PROPS_SERVER;
  for (const auto& entry : kClasses) {
    const std::wstring name = entry[0];
    const std::wstring clsid = entry[1];
    SCOPED_TRACE(std::string(name.begin(), name.end()));
    const std::wstring progId = L"RAXOProps." + name + L".1";
    const std::wstring viProgId = L"RAXOProps." + name;
    const std::wstring friendly = name + L" Object";
    EXPECT_EQ(readString(progId), friendly);
    EXPECT_EQ(readString(progId + L"\\CLSID"), clsid);
    EXPECT_EQ(readString(viProgId), friendly);
    EXPECT_EQ(readString(viProgId + L"\\CLSID"), clsid);
    EXPECT_EQ(readString(viProgId + L"\\CurVer"), progId);
    const std::wstring key = L"CLSID\\" + clsid;
    EXPECT_EQ(readString(key), friendly);
    EXPECT_EQ(readString(key, L"AppID"), kAppId);
    EXPECT_EQ(readString(key + L"\\ProgID"), progId);
    EXPECT_EQ(readString(key + L"\\VersionIndependentProgID"), viProgId);
    EXPECT_TRUE(exists(key + L"\\Programmable"));
    const std::wstring path = readString(key + L"\\InprocServer32");
    // Only the file name is looked for, so the folder in front of it may differ.
    EXPECT_NE(path.find(std::wstring(file.begin(), file.end())), std::wstring::npos);
    EXPECT_EQ(readString(key + L"\\InprocServer32", L"ThreadingModel"), L"apartment");
    EXPECT_EQ(readString(key + L"\\TypeLib"), kAppId);
  }
}

TEST_F(PropsRegistrationTest, RegisteringAgainReplacesTheClassKeys) {
  // Taken before the stray key exists, so an equal dump later shows both that the key is gone and
  // that the rest came back unchanged. Merely writing the values again would leave the stray key
  // in place.
  const std::string first = dump();
  registry::Key key;
  ASSERT_EQ(registry::Key::create(registry::Hive::ClassesRoot,
                                  L"CLSID\\{D23C5C14-D54B-4DEC-BBCF-678213FC59FD}\\Stray", key),
            ERROR_SUCCESS);
  ASSERT_EQ(propstest::registerPages(), S_OK);
  EXPECT_EQ(dump(), first);
  EXPECT_FALSE(exists(L"CLSID\\{D23C5C14-D54B-4DEC-BBCF-678213FC59FD}\\Stray"));
}

TEST_F(PropsRegistrationTest, UnregisteringKeepsTheRoots) {
  ASSERT_EQ(propstest::unregisterPages(), S_OK);
  // Other servers keep their entries under these two keys as well, so only the subkeys of this
  // server may go.
  EXPECT_TRUE(exists(L"AppID"));
  EXPECT_TRUE(exists(L"CLSID"));
  EXPECT_FALSE(exists(L"AppID\\" + kAppId));
  EXPECT_FALSE(exists(L"AppID\\raxo_props.DLL"));
  for (const auto& entry : kClasses) {
    EXPECT_FALSE(exists(std::wstring(L"RAXOProps.") + entry[0] + L".1"));
    EXPECT_FALSE(exists(std::wstring(L"RAXOProps.") + entry[0]));
    EXPECT_FALSE(exists(std::wstring(L"CLSID\\") + entry[1]));
  }
}

TEST_F(PropsRegistrationTest, ClassObjectsAndTheModuleLock) {
  void* handle = dlopen(apitest::serverPath(HALVORN_PROPS_SERVER).c_str(), RTLD_NOW);
  ASSERT_NE(handle, nullptr);
  auto getClassObject = reinterpret_cast<HRESULT (*)(REFCLSID, REFIID, void**)>(dlsym(handle, "DllGetClassObject"));
  auto canUnloadNow = reinterpret_cast<HRESULT (*)()>(dlsym(handle, "DllCanUnloadNow"));
  ASSERT_NE(getClassObject, nullptr);
  ASSERT_NE(canUnloadNow, nullptr);
  void* factory = nullptr;
  // An interface id serves as a class id the server does not have. The refusal must leave no lock
  // behind, which the next line checks.
  EXPECT_EQ(getClassObject(IID_IUnknown, IID_IClassFactory, &factory), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(canUnloadNow(), S_OK);
  ASSERT_EQ(open(L"RAXOProps.MSProcOptsPage", {first.get()}), S_OK);
  EXPECT_EQ(canUnloadNow(), S_FALSE);
  auto classInfo = com::ComPtr<IProvideClassInfo>::queryFrom(page.get());
  ASSERT_TRUE(classInfo);
  com::ComPtr<ITypeInfo> info;
  EXPECT_EQ(classInfo->GetClassInfo(info.put()), S_OK);
  // This pointer is a reference to the page too. It must go before `page.reset()`, or the page
  // would live on and the last check could not tell what holds the server.
  classInfo.reset();
  page->Deactivate();
  page->SetPageSite(nullptr);
  page.reset();
  // The type information keeps the server loaded until it is released too.
  EXPECT_EQ(canUnloadNow(), S_FALSE);
  info.reset();
  EXPECT_EQ(canUnloadNow(), S_OK);
  dlclose(handle);
}

}  // namespace
