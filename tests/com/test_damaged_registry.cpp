// A damaged classes-root hive: every lookup through it says so with the code of a corrupt
// registry (which has its text), never as a class or library that is not there, and the file
// stays as it is.

#include "com_test_support.h"

#include "comtest_idl.h"
#include "platform/com/com_ptr.h"
#include "platform/com/hresult_text.h"
#include "platform/registry/hive_store.h"

#include <fstream>
#include <sstream>
#include <string>

namespace {

using com::ComPtr;
using comtest::ServerTest;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Appends a line that is no hive text to the classes-root hive; gives the file's path.
std::string damageClassesRoot() {
  std::string path;
  registry::HiveStore::filePath(registry::Hive::ClassesRoot, path);
  std::ofstream(path, std::ios::binary | std::ios::app) << "this line is no hive text\n";
  return path;
}

const HRESULT kCorrupt = HRESULT_FROM_WIN32(ERROR_REGISTRY_CORRUPT);

TEST_F(ServerTest, ADamagedClassesRootIsReportedAsCorruptByEveryLookup) {
  // Made before the damage: its IDispatch loads the type library on first use.
  ComPtr<IDispatch> made;
  ASSERT_EQ(CoCreateInstance(CLSID_Arguments, nullptr, CLSCTX_ALL, IID_IDispatch, made.putVoid()), S_OK);
  const std::string path = damageClassesRoot();
  const std::string damaged = readFile(path);

  ComPtr<IUnknown> object;
  EXPECT_EQ(CoCreateInstance(CLSID_Arguments, nullptr, CLSCTX_ALL, IID_IUnknown, object.putVoid()), kCorrupt);
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID(L"HalvornTest.Arguments", &clsid), kCorrupt);
  EXPECT_EQ(CLSIDFromString(L"HalvornTest.Arguments", &clsid), kCorrupt);
  LPOLESTR progId = nullptr;
  EXPECT_EQ(ProgIDFromCLSID(CLSID_Arguments, &progId), kCorrupt);
  EXPECT_EQ(progId, nullptr);
  ITypeInfo* info = nullptr;
  EXPECT_EQ(made->GetTypeInfo(0, 0, &info), kCorrupt);
  EXPECT_EQ(info, nullptr);

  EXPECT_EQ(com::hresultText(kCorrupt).rfind(L"The registry is corrupted.", 0), 0u);
  EXPECT_NE(registry::HiveStore::failureText(registry::Hive::ClassesRoot, ERROR_REGISTRY_CORRUPT)
                .find(path + " is corrupt: line "),
            std::string::npos);
  EXPECT_EQ(readFile(path), damaged);
}

// What is simply not there keeps its own codes.
TEST_F(ServerTest, MissingEntriesKeepTheirOwnCodes) {
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID(L"HalvornTest.NoSuchClass", &clsid), CO_E_CLASSSTRING);
  LPOLESTR progId = nullptr;
  EXPECT_EQ(ProgIDFromCLSID(IID_IDispatch, &progId), REGDB_E_CLASSNOTREG);
  ComPtr<IUnknown> object;
  EXPECT_EQ(CoCreateInstance(IID_IDispatch, nullptr, CLSCTX_ALL, IID_IUnknown, object.putVoid()), REGDB_E_CLASSNOTREG);
}

}  // namespace
