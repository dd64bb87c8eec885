/*
 * Checks how PAL loads shared libraries and turns a module handle back into a file name and a
 * folder. A test passes a library name, a folder and a handle to fill, then checks the handle or
 * the WindowsError that was thrown. Handles that were filled are mapped back to paths, which
 * proves which file was really taken. The libraries come from the build's binary folder, so
 * libplat_win.so and libpal.so must be there before the tests run.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "pal/dynamic_library.h"
#include "pal/utf8_lenient.h"
#include "pal/windows_error.h"

namespace fs = std::filesystem;

namespace {

using PAL::ModuleHandle;

std::wstring wide(const std::string& s)
{
  return PAL::utf8ToWideLenient(s);
}

std::string narrow(const std::wstring& s)
{
  return PAL::wideToUtf8Lenient(s);
}

const std::string kBinDir = HALVORN_BIN_DIR;

TEST(LoadLibraryTest, LoadsFromFolderWithOrWithoutTrailingSlash)
{
  // The folder is tried as "dir" and as "dir/". fs::equivalent compares the files themselves, not
  // their spelling, so a doubled slash in the returned name would not fail the test.
  for (const std::string& dir : {kBinDir, kBinDir + "/"}) {
    ModuleHandle module = nullptr;
    EXPECT_TRUE(PAL::loadLibrary(L"libplat_win.so", wide(dir), module, false));
    ASSERT_NE(module, nullptr);
    const fs::path file = narrow(PAL::moduleFileName(module));
    EXPECT_TRUE(fs::equivalent(file, fs::path(kBinDir) / "libplat_win.so")) << file;
    EXPECT_TRUE(fs::equivalent(fs::path(narrow(PAL::moduleDirectory(module))), kBinDir));
  }
}

TEST(LoadLibraryTest, SetHandleIsLeftAlone)
{
  // The address of a local gives a handle that is not null and belongs to no library, so any
  // overwrite would show.
  int marker = 0;
  ModuleHandle module = &marker;
  EXPECT_FALSE(PAL::loadLibrary(L"libplat_win.so", wide(kBinDir), module, false));
  EXPECT_EQ(module, &marker);
}

TEST(LoadLibraryTest, MissingLibraryFailsWithModuleNotFound)
{
  ModuleHandle module = nullptr;
  try {
    PAL::loadLibrary(L"libno_such_module.so", wide(kBinDir), module, true);
    FAIL() << "no exception";
  } catch (const PAL::WindowsError& e) {
    // The last argument allowed a retry by bare name, but that name exists nowhere either, so the
    // error stays 126.
    EXPECT_EQ(e.code(), 126u);
    EXPECT_EQ(e.location(), L"dynlib:105");
    EXPECT_EQ(e.text(), L"The specified module could not be found.");
  }
  EXPECT_EQ(module, nullptr);
}

TEST(LoadLibraryTest, RetryByBareName)
{
  ModuleHandle module = nullptr;
  try {
    PAL::loadLibrary(L"libz.so.1", L"/nonexistent-folder", module, false);
    FAIL() << "no exception";
  } catch (const PAL::WindowsError& e) {
    EXPECT_EQ(e.code(), 126u);
  }
  EXPECT_EQ(module, nullptr);
  // The same call succeeds once the last argument allows the fallback to the system's library
  // search.
  EXPECT_TRUE(PAL::loadLibrary(L"libz.so.1", L"/nonexistent-folder", module, true));
  EXPECT_NE(module, nullptr);

  ModuleHandle bySearch = nullptr;
  EXPECT_TRUE(PAL::loadLibrary(L"libz.so.1", L"", bySearch, false));
  // The loader returns one handle for a library that is already loaded, so the search by bare name
  // must give the same one.
  EXPECT_EQ(bySearch, module);
}

TEST(LoadLibraryTest, FileThatIsNoLibraryIsNotRetried)
{
  const fs::path dir = fs::path(HALVORN_TEST_TMP) / ("pal_dynlib_" + std::to_string(getpid()));
  fs::create_directories(dir);
  // The text file bears the name of a library that the bare-name search would find. Error 193
  // therefore shows that a file which exists but cannot be loaded ends the attempt, even with the
  // retry allowed.
  std::ofstream(dir / "libz.so.1") << "not a shared library\n";
  ModuleHandle module = nullptr;
  try {
    PAL::loadLibrary(L"libz.so.1", wide(dir.string()), module, true);
    FAIL() << "no exception";
  } catch (const PAL::WindowsError& e) {
    EXPECT_EQ(e.code(), 193u);
    EXPECT_EQ(e.location(), L"dynlib:105");
  }
  EXPECT_EQ(module, nullptr);
  fs::remove_all(dir);
}

TEST(ModuleFileNameTest, ProgramAndOwnModule)
{
  const fs::path program = narrow(PAL::moduleFileName(nullptr));
  EXPECT_TRUE(fs::equivalent(program, "/proc/self/exe"));
  EXPECT_EQ(narrow(PAL::moduleDirectory(nullptr)), program.parent_path().string());

  // Any address inside a module identifies it; this function lives in libpal.so.
  const ModuleHandle pal = PAL::moduleOfAddress(reinterpret_cast<const void*>(&PAL::loadLibrary));
  EXPECT_TRUE(fs::equivalent(fs::path(narrow(PAL::moduleFileName(pal))), fs::path(kBinDir) / "libpal.so"));
}

// A library in a folder named in Latin-1 (a name Linux allows, no UTF-8) is loaded by its
// bytes, and its file name comes back without loss.
TEST(LoadLibraryTest, LoadsFromAFolderOfAnyName)
{
  const fs::path folder = fs::path(HALVORN_TEST_TMP) / ("dynlib_" + std::to_string(::getpid())) / "dossier-\xE9t\xE9";
  fs::create_directories(folder);
  fs::copy_file(fs::path(kBinDir) / "libplat_win.so", folder / "libplat_win.so");
  ModuleHandle module = nullptr;
  EXPECT_TRUE(PAL::loadLibrary(L"libplat_win.so", PAL::fileNameToWide(folder.string()), module, false));
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(PAL::moduleFileName(module), PAL::fileNameToWide((folder / "libplat_win.so").string()));
  EXPECT_EQ(PAL::moduleDirectory(module), PAL::fileNameToWide(folder.string()));
  std::error_code ignored;
  fs::remove_all(folder.parent_path(), ignored);
}

}  // namespace
