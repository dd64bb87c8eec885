/*
 * Pins the text format of hive files and the way damaged, foreign or half-saved ones are treated.
 * Values go in through Key and the file's bytes are compared, or a test writes the file by hand
 * and checks what Key and HiveStore::load make of it. Other tests use child processes that end in
 * the middle of a save, are stopped just after its rename or act as another user, and then look at
 * what stands in the folder. The fixture gives each test a folder of its own, and several tests
 * keep one Key open while the file changes beneath it.
 */
#include "platform/registry/key.h"

#include "registry_fixture.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "platform/file/file_save.h"
#include "save_steps.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using registry::Hive;
using registry::HiveStore;
using registry::Key;
using registry::Value;
using registry::ValueType;
using Bytes = std::vector<uint8_t>;

class RegistryHiveFile : public RegistryTest {};

std::wstring units(std::initializer_list<uint32_t> list) {
  std::wstring text;
  for (uint32_t u : list) text += static_cast<wchar_t>(u);
  return text;
}

TEST_F(RegistryHiveFile, IsReadableText) {
  Key key;
  ASSERT_EQ(Key::create(Hive::CurrentUser, L"Software\\Maker", key), ERROR_SUCCESS);
  // The empty name stands for the key's default value; it comes first in the file.
  ASSERT_EQ(key.setValue(L"", Value::string(L"C:\\Path \"quoted\" \u00e9")), ERROR_SUCCESS);
  ASSERT_EQ(key.setValue(L"Count", Value::dword(42)), ERROR_SUCCESS);
  ASSERT_EQ(key.setValue(L"Big", Value::qword(0x1234567890ull)), ERROR_SUCCESS);
  ASSERT_EQ(key.setValue(L"List", Value::multiString({L"a", L"b c"})), ERROR_SUCCESS);
  ASSERT_EQ(key.setValue(L"Path", Value::expandString(L"%HOME%\\x")), ERROR_SUCCESS);
  ASSERT_EQ(key.setValue(L"Blob", Value::binary({0x00, 0xAB, 0x10})), ERROR_SUCCESS);
  ASSERT_EQ(key.setValue(L"Empty", Value::binary({})), ERROR_SUCCESS);
  ASSERT_EQ(key.setValue(L"Nothing", Value()), ERROR_SUCCESS);
  // Values are written in the order of their names, not of the calls: Count was set before Big but
  // follows it. Numbers are padded to their full width, so 42 becomes 0x0000002a and a qword has
  // sixteen digits. A backslash or a quote within a text gets a backslash before it, and the
  // parent key Software has a line of its own although only its subkey was asked for.
  EXPECT_EQ(readHiveFile(Hive::CurrentUser),
            "halvorn-registry 2\n"
            "key \"Software\"\n"
            "key \"Software\\\\Maker\"\n"
            "  value \"\" sz \"C:\\\\Path \\\"quoted\\\" \xC3\xA9\"\n"
            "  value \"Big\" qword 0x0000001234567890\n"
            "  value \"Blob\" binary 00ab10\n"
            "  value \"Count\" dword 0x0000002a\n"
            "  value \"Empty\" binary\n"
            "  value \"List\" multi_sz \"a\" \"b c\"\n"
            "  value \"Nothing\" none\n"
            "  value \"Path\" expand_sz \"%HOME%\\\\x\"\n"
            "end\n");
}

TEST_F(RegistryHiveFile, EveryValueRoundTripsThroughTheFile) {
  struct Case { const char* what; std::wstring name; Value value; };
  // The cases made from raw bytes do not fit their type's usual form: {'a', 0, 'b'} is a string of
  // three bytes, one and a half UTF-16 units. The file has to keep such data as it is, neither
  // mended nor refused, since the type and the bytes are both compared below.
  const Case cases[] = {
      {"controls", L"c", Value::string(units({'a', '\n', '\r', '\t', 1, 0x1F, 0x7F, '"', '\\', 0}))},
      {"embedded NUL", L"n", Value::string(units({'a', 0, 'b'}))},
      {"non-BMP pair", L"p", Value::string(units({0xD83D, 0xDE00}))},
      {"lone high surrogate", L"h", Value::string(units({'x', 0xD800}))},
      {"lone low surrogate", L"l", Value::string(units({0xDC00, 'y'}))},
      {"reversed pair", L"r", Value::string(units({0xDC00, 0xD800}))},
      {"BMP non-ASCII", L"b", Value::expandString(units({0x20AC, 0xFFFF, 0xFEFF, 0x2028}))},
      {"unterminated string", L"u", Value(ValueType::String, {'a', 0, 'b', 0})},
      {"odd-sized string", L"o", Value(ValueType::String, {'a', 0, 'b'})},
      {"empty string data", L"e", Value(ValueType::String, {})},
      {"irregular multi", L"m", Value(ValueType::MultiString, {'a', 0, 0, 0, 0, 0, 'b', 0, 0, 0, 0, 0})},
      {"multi without final NUL", L"m2", Value(ValueType::MultiString, {'a', 0, 0, 0})},
      {"short dword", L"d", Value(ValueType::Dword, {1, 2})},
      {"long qword", L"q", Value(ValueType::Qword, Bytes(9, 0xFF))},
      {"none with data", L"z", Value(ValueType::None, {1})},
      {"unknown type", L"t", Value(static_cast<ValueType>(0xFFFFFFFFu), {0xDE, 0xAD})},
      {"big-endian dword type", L"t5", Value(static_cast<ValueType>(5), {})},
      {"all byte values", L"all", Value::binary([] { Bytes b; for (int i = 0; i < 256; ++i) b.push_back(uint8_t(i)); return b; }())},
      {"name with escapes", units({'"', '\\', '\n', 0xD800, 0}), Value::dword(0xFFFFFFFFu)},
      {"multi with odd texts", L"mo", Value::multiString({units({'"'}), units({0xDFFF}), L"\\\\"})},
  };
  Key key;
  // The key's own name holds a lone surrogate and a quote, so key lines are put to the same test
  // as value names.
  ASSERT_EQ(Key::create(Hive::LocalMachine, units({'K', 0xD801, '"', ']'}), key), ERROR_SUCCESS);
  for (const Case& c : cases) ASSERT_EQ(key.setValue(c.name, c.value), ERROR_SUCCESS) << c.what;
  // Kept to compare with the file after one value is set again at the end.
  const std::string text = readHiveFile(Hive::LocalMachine);
  for (const Case& c : cases) {
    Value back;
    ASSERT_EQ(key.queryValue(c.name, back), ERROR_SUCCESS) << c.what;
    EXPECT_EQ(back.type(), c.value.type()) << c.what;
    EXPECT_EQ(back.bytes(), c.value.bytes()) << c.what;
  }
  Key again;
  ASSERT_EQ(Key::open(Hive::LocalMachine, units({'k', 0xD801, '"', ']'}), again), ERROR_SUCCESS);
  // The key was opened with a small k, yet the path shows the K it was created with: names are
  // matched without regard to case and keep their first spelling.
  EXPECT_EQ(again.path(), units({'K', 0xD801, '"', ']'}));
  // Rewriting what was read gives the same text.
  ASSERT_EQ(key.setValue(L"c", cases[0].value), ERROR_SUCCESS);
  EXPECT_EQ(readHiveFile(Hive::LocalMachine), text);
}

TEST_F(RegistryHiveFile, RootValuesAreKept) {
  ASSERT_EQ(Key::root(Hive::CurrentUser).setValue(L"", Value::string(L"root")), ERROR_SUCCESS);
  // The root is written as a key with an empty name, and it appears here because it has a value; a
  // root without values has no line of its own.
  EXPECT_EQ(readHiveFile(Hive::CurrentUser), "halvorn-registry 2\nkey \"\"\n  value \"\" sz \"root\"\nend\n");
  std::wstring text;
  EXPECT_EQ(Key::root(Hive::CurrentUser).queryString(L"", text), ERROR_SUCCESS);
  EXPECT_EQ(text, L"root");
}

TEST_F(RegistryHiveFile, FolderComesFromTheEnvironmentOrHome) {
  std::string folder;
  ::setenv("HALVORN_REGISTRY_DIR", "/some/where//", 1);
  ASSERT_EQ(HiveStore::directory(folder), ERROR_SUCCESS);
  // The slashes at the end are dropped, so that a file name can be joined to the folder with one
  // slash.
  EXPECT_EQ(folder, "/some/where");
  const char* home = std::getenv("HOME");
  // Copied, because the setenv below may make the pointer from getenv invalid.
  const std::string savedHome = home ? home : "";
  ::unsetenv("HALVORN_REGISTRY_DIR");
  ::setenv("HOME", "/home/tester", 1);
  ASSERT_EQ(HiveStore::directory(folder), ERROR_SUCCESS);
  EXPECT_EQ(folder, "/home/tester/.config/halvorn/registry");
  ::unsetenv("HOME");
  // With neither variable set there is no folder to fall back on, and the call has to say so.
  EXPECT_EQ(HiveStore::directory(folder), ERROR_PATH_NOT_FOUND);
  // HOME belongs to the whole process, so it is put back for the tests that run after this one.
  if (home) ::setenv("HOME", savedHome.c_str(), 1);
  ::setenv("HALVORN_REGISTRY_DIR", dir_.c_str(), 1);
}

TEST_F(RegistryHiveFile, OtherProcessesWritesAreSeen) {
  Key key;
  ASSERT_EQ(Key::create(Hive::CurrentUser, L"Shared", key), ERROR_SUCCESS);
  // The text mixes what a hand-written file may hold: a first-version header, a line end of two
  // bytes, a comment, an empty line and wide gaps between words. The Key opened before has to see
  // it without being opened again.
  writeHiveFile(Hive::CurrentUser,
                "halvorn-registry 1\r\n"
                "# written by hand\n"
                "\n"
                "key \"Shared\"\n"
                "  value \"v\"   dword   0x0000002A\n"
                "key \"Shared\\\\New\"\n");
  DWORD number = 0;
  // Asked for as V and stored as v; 0x2A is 42.
  EXPECT_EQ(key.queryDword(L"V", number), ERROR_SUCCESS);
  EXPECT_EQ(number, 42u);
  std::vector<std::wstring> names;
  ASSERT_EQ(key.enumSubKeys(names), ERROR_SUCCESS);
  EXPECT_EQ(names, std::vector<std::wstring>{L"New"});
}

// Readers share parsed hives between calls; a file rewritten in place with text of the same
// length, within one tick of the file clock, must still be read afresh.
TEST_F(RegistryHiveFile, RewritesInPlaceOfTheSameLengthAreSeenAtOnce) {
  Key key;
  for (int round = 0; round < 20; ++round) {
    // One digit, so that the text keeps its length: round 13 writes a 3. Neighbouring rounds
    // differ in that digit, so an answer kept from the round before is noticed.
    const int number = round % 10;
    writeHiveFile(Hive::CurrentUser,
                  "halvorn-registry 2\nkey \"K\"\n  value \"v\" dword 0x0000000" + std::to_string(number) + "\nend\n");
    ASSERT_EQ(Key::open(Hive::CurrentUser, L"K", key), ERROR_SUCCESS);
    // No round stores 99, so a query that leaves the variable alone cannot pass.
    DWORD value = 99;
    ASSERT_EQ(key.queryDword(L"v", value), ERROR_SUCCESS);
    EXPECT_EQ(value, static_cast<DWORD>(number)) << "round " << round;
    // This save goes through the registry itself, so the next round's text has to displace a hive
    // that this process wrote, not merely one that it read.
    ASSERT_EQ(key.setValue(L"w", Value::dword(static_cast<DWORD>(round))), ERROR_SUCCESS);
    ASSERT_EQ(key.queryDword(L"w", value), ERROR_SUCCESS);
    EXPECT_EQ(value, static_cast<DWORD>(round)) << "round " << round;
  }
}

TEST_F(RegistryHiveFile, CorruptFilesGiveAClearErrorAndAreNeverOverwritten) {
  // The message is the part that follows the file's path and "is corrupt: ". It may be just the
  // beginning of the real text.
  struct Case { const char* what; std::string text; const char* message; };
  // Many cases carry the first version's header because that form needs no end line, so the fault
  // named is the only one in the text. The binary case gives its length, 9, since its text holds
  // NULs. The path of the last case has 1 + 512 = 513 parts.
  const Case cases[] = {
      {"no header", "key \"A\"\n", "line 1: missing header"},
      {"wrong version", "halvorn-registry 3\nend\n", "line 1: missing header"},
      {"empty file", "", "line 1: missing header"},
      {"no end line", "halvorn-registry 2\nkey \"A\"\n", "line 2: the end line is missing"},
      {"text after the end line", "halvorn-registry 2\nend\nkey \"A\"\n", "line 3: text after the end line"},
      {"end line without newline", "halvorn-registry 2\nkey \"A\"\nend", "line 3: the last line is cut short"},
      {"end line cut short", "halvorn-registry 2\nkey \"A\"\nen", "line 3: expected 'key' or 'value'"},
      {"a second end line", "halvorn-registry 2\nend\n\nend\n", "line 4: text after the end line"},
      {"dword without digits", "halvorn-registry 2\nkey \"A\"\n  value \"v\" dword 0x\nend\n", "line 3: bad number"},
      {"qword too long", "halvorn-registry 2\nkey \"A\"\n  value \"v\" qword 0x11112222333344445\nend\n",
       "line 3: bad number"},
      {"binary junk", std::string("\x7f" "ELF\x02\x01\x01\0\0", 9), "line 1: missing header"},
      {"value before key", "halvorn-registry 1\n  value \"a\" dword 0x1\n", "line 2: value before any key"},
      {"unterminated", "halvorn-registry 1\nkey \"A\n", "line 2: unterminated string"},
      {"bad escape", "halvorn-registry 1\nkey \"A\\q\"\n", "line 2: unknown escape \\q"},
      {"non-hex \\u", "halvorn-registry 1\nkey \"A\\u12zz\"\n", "line 2: bad \\u escape"},
      {"truncated \\u", "halvorn-registry 1\nkey \"A\\u1", "line 2: incomplete \\u escape"},
      {"bad UTF-8", "halvorn-registry 1\nkey \"\xC0\xAF\"\n", "line 2: invalid UTF-8"},
      {"encoded surrogate", "halvorn-registry 1\nkey \"\xED\xA0\x80\"\n", "line 2: invalid UTF-8"},
      {"empty key name", "halvorn-registry 1\nkey \"A\\\\\\\\B\"\n", "line 2: empty name"},
      {"unknown type", "halvorn-registry 1\nkey \"A\"\n  value \"v\" float 1\n", "line 3: unknown value type 'float'"},
      {"dword too long", "halvorn-registry 1\nkey \"A\"\n  value \"v\" dword 0x123456789\n", "line 3: bad number"},
      {"dword no 0x", "halvorn-registry 1\nkey \"A\"\n  value \"v\" dword 12\n", "line 3: bad number"},
      {"dword missing", "halvorn-registry 1\nkey \"A\"\n  value \"v\" dword\n", "line 3: expected one number"},
      {"odd hex", "halvorn-registry 1\nkey \"A\"\n  value \"v\" binary abc\n", "line 3: odd number of hex digits"},
      {"bad hex", "halvorn-registry 1\nkey \"A\"\n  value \"v\" binary zz\n", "line 3: bad hex digit"},
      {"raw type too big", "halvorn-registry 1\nkey \"A\"\n  value \"v\" hex(4294967296) 00\n", "line 3: unknown value type"},
      {"sz without text", "halvorn-registry 1\nkey \"A\"\n  value \"v\" sz\n", "line 3: expected quoted text"},
      {"trailing junk", "halvorn-registry 1\nkey \"A\"\n  value \"v\" sz \"x\" y\n", "line 3: unexpected text"},
      {"empty multi entry", "halvorn-registry 1\nkey \"A\"\n  value \"v\" multi_sz \"\"\n", "line 3: empty or NUL"},
      {"duplicate value", "halvorn-registry 1\nkey \"A\"\n  value \"v\" none\n  value \"V\" none\n", "line 4: value named twice"},
      {"unknown word", "halvorn-registry 1\nkeys \"A\"\n", "line 2: expected 'key' or 'value'"},
      {"glued string", "halvorn-registry 1\nkey \"A\"\"B\"\n", "line 2: missing space after string"},
      {"too deep", "halvorn-registry 1\nkey \"" + [] { std::string p = "a"; for (int i = 0; i < 512; ++i) p += "\\\\a"; return p; }() + "\"\n",
       "line 2: key path too deep"},
  };
  for (const Case& c : cases) {
    writeHiveFile(Hive::ClassesRoot, c.text);
    std::shared_ptr<const registry::detail::KeyNode> root;
    std::string message;
    // load is called directly for its message; the Key calls below return just the code.
    EXPECT_EQ(HiveStore::load(Hive::ClassesRoot, root, &message), ERROR_REGISTRY_CORRUPT) << c.what;
    EXPECT_NE(message.find(hivePath(Hive::ClassesRoot) + " is corrupt: " + c.message), std::string::npos)
        << c.what << ": " << message;
    Key key;
    // Opening, creating a key that the text does not mention and setting a value at the root must
    // all be refused. A change that took the damaged file for an empty hive would save over what
    // can still be rescued by hand.
    EXPECT_EQ(Key::open(Hive::ClassesRoot, L"A", key), ERROR_REGISTRY_CORRUPT) << c.what;
    EXPECT_EQ(Key::create(Hive::ClassesRoot, L"B", key), ERROR_REGISTRY_CORRUPT) << c.what;
    EXPECT_EQ(Key::root(Hive::ClassesRoot).setValue(L"x", Value::dword(1)), ERROR_REGISTRY_CORRUPT) << c.what;
    EXPECT_EQ(readHiveFile(Hive::ClassesRoot), c.text) << c.what;
  }
}

// A hive cut short at any length (a full disk, a copy broken off) is refused as damaged, by
// readers and writers alike, and kept byte for byte; it is never read as a smaller hive.
TEST_F(RegistryHiveFile, AHiveCutShortAtAnyLengthIsRefusedAndKept) {
  Key key;
  ASSERT_EQ(Key::create(Hive::CurrentUser, L"Software\\Wizard", key), ERROR_SUCCESS);
  // Digits cut from the end would still leave a valid number, such as 0x1234, so the digits alone
  // cannot show that the file was cut.
  ASSERT_EQ(key.setValue(L"Timeout", Value::dword(0x12345678)), ERROR_SUCCESS);
  ASSERT_EQ(key.setValue(L"Big", Value::qword(0x1122334455667788ull)), ERROR_SUCCESS);
  ASSERT_EQ(key.setValue(L"Blob", Value::binary({1, 2, 3, 4})), ERROR_SUCCESS);
  ASSERT_EQ(key.setValue(L"List", Value::multiString({L"a", L"b"})), ERROR_SUCCESS);
  ASSERT_EQ(key.setValue(L"User", Value::string(L"someone")), ERROR_SUCCESS);
  const std::string whole = readHiveFile(Hive::CurrentUser);
  // The longest cut, at size - 1, loses just the newline after the end line and has to be refused
  // like the others.
  for (std::size_t length = 0; length < whole.size(); ++length) {
    const std::string cut = whole.substr(0, length);
    writeHiveFile(Hive::CurrentUser, cut);
    std::shared_ptr<const registry::detail::KeyNode> root;
    EXPECT_EQ(HiveStore::load(Hive::CurrentUser, root, nullptr), ERROR_REGISTRY_CORRUPT) << "cut at " << length;
    // The same Key is used throughout, so the refusal has to come from the file as it is now, not
    // from the hive as it was when the key was created.
    EXPECT_EQ(key.setValue(L"Timeout", Value::dword(0x1234)), ERROR_REGISTRY_CORRUPT) << "cut at " << length;
    EXPECT_EQ(readHiveFile(Hive::CurrentUser), cut) << "cut at " << length;
  }
  // With the whole text back, the same Key works again: a refusal leaves no lasting mark on it.
  writeHiveFile(Hive::CurrentUser, whole);
  DWORD timeout = 0;
  ASSERT_EQ(key.queryDword(L"Timeout", timeout), ERROR_SUCCESS);
  EXPECT_EQ(timeout, 0x12345678u);
}

// Hives written before the end line was added are read as they are, and written in the new form
// at the next change.
TEST_F(RegistryHiveFile, HivesOfTheFirstVersionAreStillRead) {
  writeHiveFile(Hive::CurrentUser,
                "halvorn-registry 1\nkey \"K\"\n  value \"n\" dword 0x0000002a\n  value \"s\" sz \"x\"\n");
  Key key;
  ASSERT_EQ(Key::open(Hive::CurrentUser, L"K", key), ERROR_SUCCESS);
  DWORD number = 0;
  ASSERT_EQ(key.queryDword(L"n", number), ERROR_SUCCESS);
  EXPECT_EQ(number, 42u);
  ASSERT_EQ(key.setValue(L"n", Value::dword(43)), ERROR_SUCCESS);
  // Changing one value rewrites the whole file, so the header becomes 2 and the end line is added.
  // 43 is 0x2b, and the untouched value s is carried over.
  EXPECT_EQ(readHiveFile(Hive::CurrentUser),
            "halvorn-registry 2\nkey \"K\"\n  value \"n\" dword 0x0000002b\n  value \"s\" sz \"x\"\nend\n");
}

// What a person may write by hand, and what the first version's files hold, is read wherever it
// cannot be a file cut short: the end line and the final newline stay the signs of a whole hive.
TEST_F(RegistryHiveFile, HandWrittenHivesAreRead) {
  struct Case { const char* what; std::string text; };
  // Each text holds the one value n = 42 in another spelling, so a single expected file serves
  // them all.
  const Case cases[] = {
      {"short dword", "halvorn-registry 2\nkey \"K\"\n  value \"n\" dword 0x2A\nend\n"},
      {"short dword, first version", "halvorn-registry 1\nkey \"K\"\n  value \"n\" dword 0x2a\n"},
      {"blank line after the end line", "halvorn-registry 2\nkey \"K\"\n  value \"n\" dword 0x0000002a\nend\n\n"},
      {"blanks after the end line", "halvorn-registry 2\nkey \"K\"\n  value \"n\" dword 0x0000002a\nend\n   \t\n"},
      {"comment after the end line", "halvorn-registry 2\nkey \"K\"\n  value \"n\" dword 0x0000002a\nend\n# kept\n"},
      {"end line with blanks", "halvorn-registry 2\nkey \"K\"\n  value \"n\" dword 0x0000002a\n end \t\n"},
      {"line ends of two bytes", "halvorn-registry 2\r\nkey \"K\"\r\n  value \"n\" dword 0x2a\r\nend\r\n"},
      {"first version without its final newline",
       "halvorn-registry 1\nkey \"K\"\n  value \"n\" dword 0x0000002a"},
  };
  for (const Case& c : cases) {
    writeHiveFile(Hive::CurrentUser, c.text);
    Key key;
    ASSERT_EQ(Key::open(Hive::CurrentUser, L"K", key), ERROR_SUCCESS) << c.what;
    DWORD number = 0;
    EXPECT_EQ(key.queryDword(L"n", number), ERROR_SUCCESS) << c.what;
    EXPECT_EQ(number, 42u) << c.what;
    // The change writes the file afresh in its usual form. A comment such as "# kept", extra
    // blanks and line ends of two bytes are therefore gone afterwards, and m stands before n by
    // name.
    ASSERT_EQ(key.setValue(L"m", Value::qword(0x7)), ERROR_SUCCESS) << c.what;
    EXPECT_EQ(readHiveFile(Hive::CurrentUser),
              "halvorn-registry 2\nkey \"K\"\n  value \"m\" qword 0x0000000000000007\n"
              "  value \"n\" dword 0x0000002a\nend\n")
        << c.what;
  }
}

TEST_F(RegistryHiveFile, AFolderInPlaceOfTheFileIsAnError) {
  // Makes a folder at the very path where the hive file belongs, together with the test's own
  // folder above it.
  std::filesystem::create_directories(hivePath(Hive::CurrentUser));
  Key key;
  EXPECT_EQ(Key::open(Hive::CurrentUser, L"A", key), ERROR_REGISTRY_CORRUPT);
  // Which error a change gives is left open here; it must not report success.
  EXPECT_NE(Key::create(Hive::CurrentUser, L"A", key), ERROR_SUCCESS);
}

// A named pipe, put at a hive's name by any member of a group registry folder, never holds up a
// read or a change: both are refused at once, as for any file that is not a regular file, and
// the change leaves the pipe as it was. (A child, so that a wait for a writer of the pipe ends
// the child, not the suite.)
TEST_F(RegistryHiveFile, APipeAtTheHivesNameIsRefusedAtOnce) {
  // The fixture does not create the folder, and mkfifo needs it.
  std::filesystem::create_directories(dir_);
  ASSERT_EQ(::mkfifo(hivePath(Hive::CurrentUser).c_str(), 0600), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::alarm(20);  // a hang only: the refusals below take no wait at all
    Key key;
    // A plain open of a pipe for reading waits until somebody opens it for writing, and nobody
    // here does; the read has to refuse the pipe without such a wait.
    const LONG read = Key::open(Hive::CurrentUser, L"A", key);
    const LONG change = Key::create(Hive::CurrentUser, L"A", key);
    ::_exit(read == ERROR_REGISTRY_CORRUPT && change == ERROR_REGISTRY_CORRUPT ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status)) << "the child hung on the pipe (ended by signal " << WTERMSIG(status) << ")";
  // WEXITSTATUS means something just for a normal exit, so a child ended by a signal counts as -1,
  // which cannot equal 0.
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
  struct stat status_ {};
  ASSERT_EQ(::lstat(hivePath(Hive::CurrentUser).c_str(), &status_), 0);
  // A save that had gone ahead and renamed its file over the pipe would have left a regular file
  // here.
  EXPECT_TRUE(S_ISFIFO(status_.st_mode));
}

// A change of a hive removes what a save cut short left beside it (a temporary file that no
// save holds and that bears a save's mark, here of a process that ended in the middle of its
// save), and nothing that merely has such a name: a user's ".~<16 hex>.tmp", an older
// version's "<hive>.tmp-XXXXXX".
TEST_F(RegistryHiveFile, OnlyTheLeftoversOfSavesAreRemoved) {
  Key key;
  ASSERT_EQ(Key::create(Hive::CurrentUser, L"A", key), ERROR_SUCCESS);
  std::ofstream(dir_ / "HKEY_CURRENT_USER.hive.tmp-AbC123") << "an older version's, or a user's";
  // Sixteen hex digits, the very shape of a save's temporary name, but without the mark that a
  // save puts on its file.
  std::ofstream(dir_ / ".~00000000000000aa.tmp") << "a user's";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const plat::file::Folder folder(dir_.string());
    // The child leaves through _exit while this object is still alive, so its destructor does not
    // run and the half-written file stays behind, as after a crash.
    plat::file::FileSave save(folder, "HKEY_CURRENT_USER.hive", 0600);
    ::_exit(save.ok() && save.write("half", 4) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Makes sure that the child really wrote its part; otherwise there would be no leftover and the
  // check below would prove nothing.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(key.setValue(L"v", Value::dword(i)), ERROR_SUCCESS);
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) files.push_back(entry.path().filename());
  // directory_iterator gives the entries in no set order.
  std::sort(files.begin(), files.end());
  // The child's temporary file is gone, the two look-alikes are still there, and the lock file
  // stays between changes.
  EXPECT_EQ(files, (std::vector<std::string>{".~00000000000000aa.tmp", "HKEY_CURRENT_USER.hive",
                                             "HKEY_CURRENT_USER.hive.tmp-AbC123", "HKEY_CURRENT_USER.lock"}));
}

// A change whose process ends at any step of its save leaves the hive whole (the value saved or
// not) and nothing beside it that the next change does not remove.
TEST_F(RegistryHiveFile, AChangeEndedAtAnyStepOfItsSaveLeavesNothingBehindTheNextChange) {
  Key key;
  ASSERT_EQ(Key::create(Hive::CurrentUser, L"A", key), ERROR_SUCCESS);
  // 50,000 characters make the save write a file of some size, not a few lines.
  ASSERT_EQ(key.setValue(L"padding", Value::string(std::wstring(50000, L'p'))), ERROR_SUCCESS);
  DWORD number = 0;
  for (const std::string& step : save_steps::commitSteps()) {
    ++number;
    // Each step stores a number of its own, so a value left from an earlier step cannot pass for
    // this one's.
    const int status = save_steps::killAt(step, [number] {
      Key child;
      return Key::create(Hive::CurrentUser, L"A", child) == ERROR_SUCCESS &&
                     child.setValue(L"v", Value::dword(number)) == ERROR_SUCCESS
                 ? 0
                 : 1;
    });
    // Shows that the child was ended at the step. A child that ran to its end would leave nothing
    // to clean up, and the checks below would pass without testing anything.
    EXPECT_EQ(status, save_steps::kKilled) << step;
    // This is the next change, the one that has to remove the leftover. It also has to get the
    // lock that the ended child may have held, and to read a hive that is still whole.
    ASSERT_EQ(key.setValue(L"w", Value::dword(number)), ERROR_SUCCESS) << step;
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) files.push_back(entry.path().filename());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"HKEY_CURRENT_USER.hive", "HKEY_CURRENT_USER.lock"})) << step;
    DWORD saved = 0;
    ASSERT_EQ(key.queryDword(L"w", saved), ERROR_SUCCESS) << step;
    EXPECT_EQ(saved, number) << step;
  }
}

// A change is reported as it is: one saved is reported saved even when, just after its rename,
// a clean-up beside it (an operator's removal of "*.tmp" files, an older build's sweep) removes
// every temporary-named file of the folder.
TEST_F(RegistryHiveFile, AChangeSavedIsReportedSavedWhateverACleanUpRemovesBesideIt) {
  Key key;
  ASSERT_EQ(Key::create(Hive::CurrentUser, L"A", key), ERROR_SUCCESS);
  ASSERT_EQ(key.setValue(L"v", Value::dword(1)), ERROR_SUCCESS);
  // Counted in this process, where the clean-up runs; the number appears in the message of the
  // last check.
  int cleaned = 0;
  // The first function makes the change in a child; the second runs here while the child stands at
  // the step "renamed", and plays the clean-up.
  const int status = save_steps::runStoppingAt(
      "renamed",
      [] {
        Key child;
        return Key::create(Hive::CurrentUser, L"A", child) == ERROR_SUCCESS &&
                       child.setValue(L"v", Value::dword(2)) == ERROR_SUCCESS
                   ? 0
                   : 1;
      },
      [&](int) {
        for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
          // Chosen by name alone, as an outside clean-up would do, without asking whether a save
          // still holds the file.
          if (!plat::file::FileSave::isTemporaryName(entry.path().filename())) continue;
          std::filesystem::remove(entry.path());
          ++cleaned;
        }
        return true;
      });
  // Not an ASSERT, so that the stored value is still read after a failure and the last check can
  // print both sides.
  EXPECT_EQ(status, 0) << "the change was reported failed";
  DWORD saved = 0;
  Key reader;
  ASSERT_EQ(Key::open(Hive::CurrentUser, L"A", reader), ERROR_SUCCESS);
  ASSERT_EQ(reader.queryDword(L"v", saved), ERROR_SUCCESS);
  EXPECT_EQ(saved, 2u);
  // The report and the file have to agree in both directions: neither a saved change reported as
  // failed nor a lost one reported as saved.
  EXPECT_EQ(status == 0, saved == 2u) << "reported " << status << ", " << cleaned << " files cleaned away";
}

// What a failed call means, for a person: the store's own message for a damaged hive (which
// file, which line), the system's text of any other code, with the hive's file.
TEST_F(RegistryHiveFile, FailureTextNamesTheFileAndWhatIsWrong) {
  // The third line is the damaged one, and the expected message below names it.
  const std::string damaged = "halvorn-registry 1\nkey \"A\"\nthis line is no hive text\n";
  writeHiveFile(Hive::CurrentUser, damaged);
  const std::string path = hivePath(Hive::CurrentUser);
  struct Case { LONG result; std::string expected; };
  // The hive is damaged in all the cases, but just the corrupt code brings out the message about
  // its line; the other codes get the system's text after the file's path.
  const Case cases[] = {
      {ERROR_SUCCESS, ""},
      {ERROR_REGISTRY_CORRUPT, "registry hive " + path + " is corrupt: line 3: expected 'key' or 'value'"},
      {ERROR_ACCESS_DENIED, "registry hive " + path + ": Access is denied."},
      {ERROR_REGISTRY_IO_FAILED, "registry hive " + path + ": An I/O operation initiated by the registry failed"},
      {ERROR_KEY_DELETED, "registry hive " + path + ": Illegal operation attempted on a registry key"},
  };
  for (const Case& c : cases) {
    // Nothing has loaded the hive before this call, so failureText has to find the damaged line by
    // itself.
    const std::string text = HiveStore::failureText(Hive::CurrentUser, c.result);
    // An empty text is found at the start of any string, so the success case needs a check of its
    // own.
    if (c.expected.empty()) {
      EXPECT_EQ(text, "");
    } else {
      // Compares the beginning alone, because the system's text may go on after the part given
      // here.
      EXPECT_EQ(text.rfind(c.expected, 0), 0u) << text;
    }
  }
  // Asking for the reason must not change the damaged file.
  EXPECT_EQ(readHiveFile(Hive::CurrentUser), damaged);
}

// A change refused because the hive's lock file is another account's and not to be opened for
// writing by this one (root's 0644 lock file in a lab's 2775 registry folder, which no member may
// replace) is refused with a reason that names the lock file and its owner, not the bare code.
TEST_F(RegistryHiveFile, ALockFileThatRefusesAChangeIsNamedWithItsOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser, to act as a member of a group";
  constexpr gid_t kGroup = 47300;
  constexpr uid_t kMember = 47301;
  writeHiveFile(Hive::CurrentUser, "halvorn-registry 1\n");
  const std::string lockPath = (dir_ / "HKEY_CURRENT_USER.lock").string();
  { std::ofstream(lockPath.c_str()); }
  ASSERT_EQ(::chown(dir_.c_str(), 0, kGroup), 0);
  ASSERT_EQ(::chmod(dir_.c_str(), 02775), 0);
  // The member owns the hive and its group may write the folder, so nothing but the lock file is
  // left to refuse the change.
  ASSERT_EQ(::chown(hivePath(Hive::CurrentUser).c_str(), kMember, kGroup), 0);
  ASSERT_EQ(::chmod(hivePath(Hive::CurrentUser).c_str(), 0664), 0);
  // The mode is set outright because the one given at creation depends on the umask, and the
  // expected text names 0644.
  ASSERT_EQ(::chmod(lockPath.c_str(), 0644), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::alarm(60);
    // The groups go first: once setuid has given up root, the process may no longer change them.
    // Exit code 100 reports that the change of user failed.
    if (::setgroups(1, &kGroup) != 0 || ::setgid(kGroup) != 0 || ::setuid(kMember) != 0) ::_exit(100);
    // The folders above the test's own may be closed to the member, for instance in a private
    // home. That says nothing about the lock file, so code 77 has the parent skip the test instead
    // of failing it.
    if (::access(dir_.c_str(), W_OK | X_OK) != 0) ::_exit(77);
    Key key;
    const LONG change = Key::create(Hive::CurrentUser, L"A", key);
    // Asked for in the child, while it still acts as the member who was refused.
    const std::string text = HiveStore::failureText(Hive::CurrentUser, change);
    const std::string named = "lock file " + lockPath + ", owned by root (uid 0), mode 0644";
    ::_exit(change == ERROR_ACCESS_DENIED && text.find(named) != std::string::npos ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  // Checked before the comparison with 0, which would otherwise count the skip as a failure.
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "the member cannot reach the test's folder";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
