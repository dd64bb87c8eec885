/*
 * Names a folder after the test and the process, hands it to the registry through the environment,
 * and lets tests read and write the hive files there directly, past the registry's own code.
 */
#pragma once
// A test fixture that points the registry at a fresh folder of its own for each test.

#include "platform/registry/hive_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::path(HALVORN_TEST_TMP) / "registry-tests" /
           (std::string(info->test_suite_name()) + "." + info->name() + "." + std::to_string(::getpid()));
    // Clears what an ended process of the same number may have left. The folder is not made again
    // here, so a test that needs it before the first write has to create it.
    std::filesystem::remove_all(dir_);
    ::setenv("HALVORN_REGISTRY_DIR", dir_.c_str(), 1);
  }

  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string hivePath(registry::Hive hive) const {
    return (dir_ / (std::string(registry::hiveName(hive)) + ".hive")).string();
  }

  std::string readHiveFile(registry::Hive hive) const {
    std::ifstream in(hivePath(hive), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  void writeHiveFile(registry::Hive hive, const std::string& text) const {
    std::filesystem::create_directories(dir_);
    std::ofstream out(hivePath(hive), std::ios::binary | std::ios::trunc);
    out << text;
  }

  std::filesystem::path dir_;
};
