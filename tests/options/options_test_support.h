#pragma once
// Shared helpers of the options tests: a registry folder of the test's own, and catching
// the HRESULT of an AppError or the text of an AssertFailure.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "pal/app_error.h"
#include "pal/assert_failure.h"
#include "platform/registry/key.h"
#include "test_folder.h"

namespace optest {

// Points the registry stand-in at a fresh folder for this test.
inline void useOwnRegistry(const std::string& name)
{
  const std::string folder = std::string(HALVORN_TEST_TMP) + "/options-" + name + "-" +
                             std::to_string(::getpid());
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  TestFolderSweeper::removeWhenDone(folder);
  ::setenv("HALVORN_REGISTRY_DIR", folder.c_str(), 1);
}

inline registry::Key engineKey()
{
  registry::Key key;
  registry::Key::create(registry::Hive::LocalMachine, L"SOFTWARE\\Halvorn\\RAXO", key);
  return key;
}

// The HRESULT of the AppError that `call` throws; 0 when it throws none.
inline int32_t appErrorOf(const std::function<void()>& call)
{
  try {
    call();
  } catch (const PAL::AppError& e) {
    return e.hresult();
  }
  return 0;
}

inline PAL::AppError appErrorThrown(const std::function<void()>& call)
{
  try {
    call();
  } catch (const PAL::AppError& e) {
    return e;
  }
  ADD_FAILURE() << "no AppError thrown";
  return PAL::AppError(0, PAL::Message(), 0, "");
}

inline std::wstring assertTextOf(const std::function<void()>& call)
{
  try {
    call();
  } catch (const PAL::AssertFailure& e) {
    return e.message();
  }
  return L"(no failure)";
}

}  // namespace optest
