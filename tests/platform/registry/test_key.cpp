/*
 * Drives registry keys through creating, opening, writing, querying, enumerating, deleting and
 * exporting, and checks the Win32 error code of those calls along with their results. Keys are
 * reached by hive and path, and what one call stores is visible to later calls through other
 * handles, so most tests write through one handle and look through another. The tests run on a
 * fixture that supplies the store folder as dir_ and the file of a hive through hivePath. That
 * folder is named by an environment variable, which one test changes and puts back.
 */
#include "platform/registry/key.h"

#include "registry_fixture.h"

#include <cstring>

namespace {

using registry::Hive;
using registry::Key;
using registry::Value;
using registry::ValueType;

class RegistryKey : public RegistryTest {};

// Uses EXPECT because the ASSERT macros can't be used in a function that returns a value. After a
// failure the test therefore goes on with whatever key holds. The path is narrowed character by
// character for the message only, so non-ASCII names may print badly there.
Key mustCreate(Hive hive, const std::wstring& path) {
  Key key;
  EXPECT_EQ(Key::create(hive, path, key), ERROR_SUCCESS) << std::string(path.begin(), path.end());
  return key;
}

TEST_F(RegistryKey, MissingStoreIsAnEmptyHive) {
  Key key;
  EXPECT_EQ(Key::open(Hive::CurrentUser, L"Software", key), ERROR_FILE_NOT_FOUND);
  // The stale entry shows that enumeration replaces the vector's contents, even when there is
  // nothing to list.
  std::vector<std::wstring> names{L"stale"};
  EXPECT_EQ(Key::root(Hive::CurrentUser).enumSubKeys(names), ERROR_SUCCESS);
  EXPECT_TRUE(names.empty());
  EXPECT_FALSE(std::filesystem::exists(dir_));   // reading creates nothing
}

TEST_F(RegistryKey, CreateMakesParentsAndReportsWhetherNew) {
  Key key;
  bool created = false;
  ASSERT_EQ(Key::create(Hive::LocalMachine, L"Software\\Maker\\Product", key, &created), ERROR_SUCCESS);
  EXPECT_TRUE(created);
  EXPECT_EQ(key.path(), L"Software\\Maker\\Product");
  // created is still true from the first call, so the check below proves that the flag is also
  // written when the key already exists.
  ASSERT_EQ(Key::create(Hive::LocalMachine, L"SOFTWARE\\maker\\PRODUCT", key, &created), ERROR_SUCCESS);
  EXPECT_FALSE(created);
  EXPECT_EQ(key.path(), L"Software\\Maker\\Product");   // the case it was created with
  Key parent;
  ASSERT_EQ(Key::open(Hive::LocalMachine, L"software\\MAKER", parent), ERROR_SUCCESS);
  EXPECT_EQ(parent.path(), L"Software\\Maker");
  Key child;
  // A single trailing backslash is accepted and dropped from the resulting path. The name is
  // relative to the parent handle.
  ASSERT_EQ(parent.createSubKey(L"Other\\", child, &created), ERROR_SUCCESS);
  EXPECT_TRUE(created);
  EXPECT_EQ(child.path(), L"Software\\Maker\\Other");
}

TEST_F(RegistryKey, BadPathsAreRefused) {
  Key key = mustCreate(Hive::CurrentUser, L"A");
  // A leading backslash, a doubled one inside, a lone one and a doubled one at the end. Both
  // create and open must refuse them with the same code.
  for (const wchar_t* path : {L"\\A", L"A\\\\B", L"\\", L"A\\\\"}) {
    Key out;
    EXPECT_EQ(Key::create(Hive::CurrentUser, path, out), ERROR_BAD_PATHNAME);
    EXPECT_EQ(Key::open(Hive::CurrentUser, path, out), ERROR_BAD_PATHNAME);
  }
  // Builds 513 levels of "k\", 1026 characters in all. The separators are well formed, so depth
  // gives ERROR_INVALID_PARAMETER and not ERROR_BAD_PATHNAME. The test pins that 513 is refused,
  // not where the limit lies.
  std::wstring deep;
  for (int i = 0; i < 513; ++i) deep += L"k\\";
  Key out;
  EXPECT_EQ(Key::create(Hive::CurrentUser, deep, out), ERROR_INVALID_PARAMETER);
  // One wchar_t above 0xFFFF, which needs a 32-bit wchar_t. Key names and value names refuse it,
  // whereas string data accepts it and stores a surrogate pair.
  const std::wstring wholeCodePoint(1, wchar_t(0x1F600));
  EXPECT_EQ(Key::create(Hive::CurrentUser, wholeCodePoint, out), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(key.setValue(wholeCodePoint, Value::dword(1)), ERROR_INVALID_PARAMETER);
  // A default-constructed Key refers to no key, and even the empty path, which otherwise means the
  // key itself, must not make it usable.
  EXPECT_EQ(Key().setValue(L"x", Value::dword(1)), ERROR_INVALID_HANDLE);
  EXPECT_EQ(Key().openSubKey(L"", out), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryKey, ValuesKeepTypeAndSize) {
  Key key = mustCreate(Hive::CurrentUser, L"Software\\Test");
  ASSERT_EQ(key.setValue(L"Zero", Value::dword(0)), ERROR_SUCCESS);
  ASSERT_EQ(key.setValue(L"Text", Value::string(L"0")), ERROR_SUCCESS);

  // A null data pointer asks for type and size only, and succeeds. Starting type at 99 shows that
  // it is really written.
  DWORD type = 99, size = 0;
  ASSERT_EQ(key.queryValue(L"Zero", &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, 4u);
  EXPECT_EQ(size, 4u);
  // Sizes count stored two-byte units, not sizeof(wchar_t): 2 units * 2 bytes = 4. That equals the
  // size of the dword above, so only the type tells the two values apart.
  ASSERT_EQ(key.queryValue(L"Text", &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, 1u);
  EXPECT_EQ(size, 4u);   // L"0" and its terminator

  // The number 0 and the text "0" must stay distinct: the typed readers refuse the other type and
  // don't convert. Starting at 7 proves that the successful read stores the 0.
  DWORD number = 7;
  EXPECT_EQ(key.queryDword(L"Text", number), ERROR_UNSUPPORTED_TYPE);
  EXPECT_EQ(key.queryDword(L"Zero", number), ERROR_SUCCESS);
  EXPECT_EQ(number, 0u);
  std::wstring text;
  EXPECT_EQ(key.queryString(L"Zero", text), ERROR_UNSUPPORTED_TYPE);
  EXPECT_EQ(key.queryString(L"TEXT", text), ERROR_SUCCESS);
  EXPECT_EQ(text, L"0");
}

TEST_F(RegistryKey, QueryReportsMoreDataWithTheSizeNeeded) {
  Key key = mustCreate(Hive::CurrentUser, L"Q");
  ASSERT_EQ(key.setValue(L"", Value::string(L"hello")), ERROR_SUCCESS);   // 12 bytes
  BYTE buffer[16];
  std::memset(buffer, 0xAA, sizeof buffer);
  DWORD type = 0;
  // size is the buffer's capacity going in and the data's size coming out. "hello" takes (5 + 1) *
  // 2 = 12 bytes, so 11 is one byte short, the closest failing case.
  DWORD size = 11;
  EXPECT_EQ(key.queryValue(L"", &type, buffer, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 12u);
  EXPECT_EQ(buffer[0], 0xAA);   // nothing copied
  // The failed call left 12 in size, so the real capacity has to be set again. The data then fills
  // bytes 0 to 11, with the terminator at 10 and 11, and byte 12 must keep its 0xAA.
  size = sizeof buffer;
  ASSERT_EQ(key.queryValue(L"", &type, buffer, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 12u);
  EXPECT_EQ(type, 1u);
  EXPECT_EQ(buffer[0], 'h');
  EXPECT_EQ(buffer[10], 0);
  EXPECT_EQ(buffer[12], 0xAA);
  // A buffer without a size gives no capacity to check against, so the call is refused.
  EXPECT_EQ(key.queryValue(L"", &type, buffer, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(key.queryValue(L"absent", &type, buffer, &size), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryKey, ValueNamesCompareWithoutCaseAndKeepTheirFirstCase) {
  Key key = mustCreate(Hive::CurrentUser, L"N");
  ASSERT_EQ(key.setValue(L"ThreadingModel", Value::string(L"Apartment")), ERROR_SUCCESS);
  // Replaces the data of the existing value and leaves its name as first written, so the
  // enumeration below finds two values and not three.
  ASSERT_EQ(key.setValue(L"THREADINGMODEL", Value::string(L"Both")), ERROR_SUCCESS);
  ASSERT_EQ(key.setValue(L"\u00e9t\u00e9", Value::dword(1)), ERROR_SUCCESS);
  DWORD number = 0;
  EXPECT_EQ(key.queryDword(L"\u00c9T\u00c9", number), ERROR_SUCCESS);   // Latin-1 folds too
  std::vector<std::pair<std::wstring, Value>> values;
  ASSERT_EQ(key.enumValues(values), ERROR_SUCCESS);
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0].first, L"ThreadingModel");
  EXPECT_EQ(values[0].second, Value::string(L"Both"));
  EXPECT_EQ(values[1].first, L"\u00e9t\u00e9");
}

TEST_F(RegistryKey, KeyNamesFoldBeyondAscii) {
  struct Case { const wchar_t* created; const wchar_t* opened; bool same; };
  // The division and multiplication signs lie 0x20 apart (0xF7 and 0xD7), just like real Latin-1
  // case pairs such as 0xE9 and 0xC9, so folding by a fixed offset would wrongly join them. In the
  // other direction, 0xFF has its capital at 0x178, outside Latin-1.
  const Case cases[] = {
      {L"\u041a\u043b\u044e\u0447", L"\u041a\u041b\u042e\u0427", true},   // Cyrillic
      {L"\u0451", L"\u0401", true},
      {L"\u03b1\u03b2", L"\u0391\u0392", true},                             // Greek
      {L"\u00ff", L"\u0178", true},                                           // y with diaeresis
      {L"\u0101", L"\u0100", true},                                           // Latin Extended-A
      {L"\u00f7", L"\u00d7", false},                                          // division/multiplication signs
      {L"\u00df", L"SS", false},                                               // no multi-letter folding
  };
  for (const Case& c : cases) {
    Key root = Key::root(Hive::CurrentUser);
    // Empties the hive so that a key left by an earlier case can't satisfy or disturb this one. In
    // the first round there is nothing to remove, and that must succeed too.
    ASSERT_EQ(root.deleteTree(L""), ERROR_SUCCESS);
    Key created = mustCreate(Hive::CurrentUser, c.created);
    Key opened;
    EXPECT_EQ(Key::open(Hive::CurrentUser, c.opened, opened), c.same ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
    if (c.same) {
      EXPECT_EQ(opened.path(), c.created);
    }
  }
}

TEST_F(RegistryKey, EnumerationsAreSortedWithoutCase) {
  Key key = mustCreate(Hive::ClassesRoot, L"CLSID");
  for (const wchar_t* name : {L"beta", L"Alpha", L"GAMMA", L"_under", L"delta"}) {
    Key sub;
    ASSERT_EQ(key.createSubKey(name, sub), ERROR_SUCCESS);
    ASSERT_EQ(key.setValue(name, Value::dword(1)), ERROR_SUCCESS);
  }
  ASSERT_EQ(key.setValue(L"", Value::string(L"default")), ERROR_SUCCESS);
  // The underscore shows which way case is folded. It is 0x5F, above 'G' (0x47) but below 'a'
  // (0x61), so it comes last only when letters compare as capitals; folding to small letters would
  // put it first.
  const std::vector<std::wstring> expected{L"Alpha", L"beta", L"delta", L"GAMMA", L"_under"};
  std::vector<std::wstring> names;
  ASSERT_EQ(key.enumSubKeys(names), ERROR_SUCCESS);
  EXPECT_EQ(names, expected);
  std::vector<std::pair<std::wstring, Value>> values;
  ASSERT_EQ(key.enumValues(values), ERROR_SUCCESS);
  ASSERT_EQ(values.size(), 6u);
  // The empty name sorts before all others, which shifts the five named values up by one.
  EXPECT_EQ(values[0].first, L"");
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(values[i + 1].first, expected[i]);
}

TEST_F(RegistryKey, DeleteValue) {
  Key key = mustCreate(Hive::CurrentUser, L"D");
  ASSERT_EQ(key.setValue(L"v", Value::qword(5)), ERROR_SUCCESS);
  EXPECT_EQ(key.deleteValue(L"V"), ERROR_SUCCESS);
  EXPECT_EQ(key.deleteValue(L"v"), ERROR_FILE_NOT_FOUND);
  Value value;
  EXPECT_EQ(key.queryValue(L"v", value), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryKey, PlainDeleteRefusesKeysWithSubkeys) {
  Key top = mustCreate(Hive::ClassesRoot, L"Top");
  mustCreate(Hive::ClassesRoot, L"Top\\Mid\\Leaf");
  // Mid still has Leaf below it, so the plain delete must refuse and leave both in place.
  EXPECT_EQ(top.deleteSubKey(L"Mid"), ERROR_ACCESS_DENIED);
  // A path of several levels removes only its last key: Mid survives this call and is deleted
  // separately below.
  EXPECT_EQ(top.deleteSubKey(L"mid\\LEAF"), ERROR_SUCCESS);
  EXPECT_EQ(top.deleteSubKey(L"Mid\\Leaf"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(top.deleteSubKey(L"Mid"), ERROR_SUCCESS);
  Key self = mustCreate(Hive::ClassesRoot, L"Top\\Self");
  EXPECT_EQ(self.deleteSubKey(L""), ERROR_SUCCESS);   // "" deletes the key itself
  // The empty path means the key itself, but the root of a hive can't be deleted.
  EXPECT_EQ(Key::root(Hive::ClassesRoot).deleteSubKey(L""), ERROR_ACCESS_DENIED);
  std::vector<std::wstring> names;
  ASSERT_EQ(top.enumSubKeys(names), ERROR_SUCCESS);
  EXPECT_TRUE(names.empty());
}

TEST_F(RegistryKey, TreeDeleteRemovesEverythingBelow) {
  Key top = mustCreate(Hive::ClassesRoot, L"Top");
  Key mid = mustCreate(Hive::ClassesRoot, L"Top\\Mid\\Leaf\\Deeper");
  ASSERT_EQ(top.setValue(L"keep", Value::dword(1)), ERROR_SUCCESS);
  // With a name, deleteTree removes that key and all below it but leaves the parent's own values
  // alone, as the later read of "keep" confirms.
  ASSERT_EQ(top.deleteTree(L"MID"), ERROR_SUCCESS);
  Key out;
  EXPECT_EQ(Key::open(Hive::ClassesRoot, L"Top\\Mid", out), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(top.deleteTree(L"Mid"), ERROR_FILE_NOT_FOUND);
  DWORD number = 0;
  EXPECT_EQ(top.queryDword(L"keep", number), ERROR_SUCCESS);

  mustCreate(Hive::ClassesRoot, L"Top\\Again\\Below");
  // The value "keep" goes as well this time, because the empty path clears the key's values along
  // with its subkeys.
  ASSERT_EQ(top.deleteTree(L""), ERROR_SUCCESS);   // empties the key but keeps it
  EXPECT_EQ(Key::open(Hive::ClassesRoot, L"Top", out), ERROR_SUCCESS);
  std::vector<std::wstring> names;
  std::vector<std::pair<std::wstring, Value>> values;
  ASSERT_EQ(top.enumSubKeys(names), ERROR_SUCCESS);
  ASSERT_EQ(top.enumValues(values), ERROR_SUCCESS);
  EXPECT_TRUE(names.empty());
  EXPECT_TRUE(values.empty());
}

TEST_F(RegistryKey, HandlesOfDeletedKeysSayTheKeyIsDeleted) {
  Key leaf = mustCreate(Hive::CurrentUser, L"Gone\\Leaf");
  ASSERT_EQ(Key::root(Hive::CurrentUser).deleteTree(L"Gone"), ERROR_SUCCESS);
  Value value;
  std::vector<std::wstring> names;
  Key out;
  // A handle whose key has gone reports ERROR_KEY_DELETED, distinct from ERROR_INVALID_HANDLE for
  // a Key that never referred to one and from ERROR_FILE_NOT_FOUND for opening a missing path.
  EXPECT_EQ(leaf.setValue(L"x", Value::dword(1)), ERROR_KEY_DELETED);
  EXPECT_EQ(leaf.queryValue(L"x", value), ERROR_KEY_DELETED);
  EXPECT_EQ(leaf.enumSubKeys(names), ERROR_KEY_DELETED);
  EXPECT_EQ(leaf.createSubKey(L"sub", out), ERROR_KEY_DELETED);
  EXPECT_EQ(Key::open(Hive::CurrentUser, L"Gone", out), ERROR_FILE_NOT_FOUND);   // not re-created
}

TEST_F(RegistryKey, HivesAreSeparate) {
  mustCreate(Hive::LocalMachine, L"Software\\Only");
  Key out;
  EXPECT_EQ(Key::open(Hive::CurrentUser, L"Software", out), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Key::open(Hive::ClassesRoot, L"Software", out), ERROR_FILE_NOT_FOUND);
  // Only the hive that was written has a file; the failed opens above must not create one for the
  // others.
  EXPECT_TRUE(std::filesystem::exists(hivePath(Hive::LocalMachine)));
  EXPECT_FALSE(std::filesystem::exists(hivePath(Hive::CurrentUser)));
}

TEST_F(RegistryKey, TheFolderIsLookedUpAtEveryCall) {
  Key key = mustCreate(Hive::CurrentUser, L"First");
  const std::filesystem::path other = dir_ / "elsewhere";
  ::setenv("HALVORN_REGISTRY_DIR", other.c_str(), 1);
  Key out;
  EXPECT_EQ(Key::open(Hive::CurrentUser, L"First", out), ERROR_FILE_NOT_FOUND);
  // The handle made in the first folder isn't bound to it: the call looks in the folder now in
  // force, finds no such key and reports it as deleted.
  EXPECT_EQ(key.setValue(L"x", Value::dword(1)), ERROR_KEY_DELETED);
  mustCreate(Hive::CurrentUser, L"Second");
  EXPECT_TRUE(std::filesystem::exists(other / "HKEY_CURRENT_USER.hive"));
  ::setenv("HALVORN_REGISTRY_DIR", dir_.c_str(), 1);
  // With the first folder in force again its key is still there, so switching folders neither
  // moved nor erased anything.
  EXPECT_EQ(Key::open(Hive::CurrentUser, L"First", out), ERROR_SUCCESS);
}

TEST_F(RegistryKey, ExportIsTheSameForTheSameContent) {
  auto fill = [](const std::vector<const wchar_t*>& order) {
    for (const wchar_t* name : order) {
      Key key = mustCreate(Hive::ClassesRoot, std::wstring(L"CLSID\\") + name + L"\\InprocServer32");
      EXPECT_EQ(key.setValue(L"", Value::string(L"/lib/x.so")), ERROR_SUCCESS);
      EXPECT_EQ(key.setValue(L"ThreadingModel", Value::string(L"Apartment")), ERROR_SUCCESS);
    }
  };
  // Neither this order nor the one used after the deletion is sorted, so equal exports show that
  // the text doesn't depend on creation order.
  fill({L"{B}", L"{A}", L"{C}"});
  Key clsid;
  ASSERT_EQ(Key::open(Hive::ClassesRoot, L"CLSID", clsid), ERROR_SUCCESS);
  std::string first;
  ASSERT_EQ(clsid.exportText(first), ERROR_SUCCESS);
  fill({L"{C}", L"{A}", L"{B}"});   // writing again changes nothing
  std::string second;
  ASSERT_EQ(clsid.exportText(second), ERROR_SUCCESS);
  EXPECT_EQ(first, second);
  ASSERT_EQ(Key::root(Hive::ClassesRoot).deleteTree(L"CLSID"), ERROR_SUCCESS);
  fill({L"{C}", L"{B}", L"{A}"});   // built again in another order
  ASSERT_EQ(Key::open(Hive::ClassesRoot, L"CLSID", clsid), ERROR_SUCCESS);
  std::string third;
  ASSERT_EQ(clsid.exportText(third), ERROR_SUCCESS);
  EXPECT_EQ(first, third);
  // Each key line gives the path from the hive root, although the export starts at CLSID. A parent
  // comes before its children, and a whole branch before the next sibling. Values follow their
  // key, with the empty name first. Backslashes are doubled in the text, hence four in these
  // literals for one in the path.
  EXPECT_EQ(first,
            "key \"CLSID\"\n"
            "key \"CLSID\\\\{A}\"\n"
            "key \"CLSID\\\\{A}\\\\InprocServer32\"\n"
            "  value \"\" sz \"/lib/x.so\"\n"
            "  value \"ThreadingModel\" sz \"Apartment\"\n"
            "key \"CLSID\\\\{B}\"\n"
            "key \"CLSID\\\\{B}\\\\InprocServer32\"\n"
            "  value \"\" sz \"/lib/x.so\"\n"
            "  value \"ThreadingModel\" sz \"Apartment\"\n"
            "key \"CLSID\\\\{C}\"\n"
            "key \"CLSID\\\\{C}\\\\InprocServer32\"\n"
            "  value \"\" sz \"/lib/x.so\"\n"
            "  value \"ThreadingModel\" sz \"Apartment\"\n");
}

}  // namespace
