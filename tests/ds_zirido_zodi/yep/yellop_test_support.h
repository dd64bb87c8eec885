#pragma once

// The containers of make_yellop.py, written into a folder of the running test, with the
// manifest that tells what they hold, and a message proxy that records what it is told.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "ntds-core/datastorageservice/structs/function_proxy.h"
#include "ntds-core/datastorageservice/structs/null_function_proxy.h"
#include "ntds-core/datastorageservice/yellop/yellop.h"
#include "run_program.h"
#include "test_folder.h"

class RecordingProxy : public ZDAL::ZFL::GENERIC::CNullFunctionProxy {
public:
  void ReportError(const std::string& text) override { errors.push_back(text); }
  void ReportInfo(const std::string& text) override { infos.push_back(text); }

  bool HasErrorStartingWith(const std::string& start) const
  {
    for (const std::string& text : errors)
      if (text.rfind(start, 0) == 0) return true;
    return false;
  }

  std::vector<std::string> errors;
  std::vector<std::string> infos;
};

// Sets the floor of the containers' inflation budget for one scope (small, so that a small
// generated file can reach the budget), and restores it.
class InflationFloorFor {
public:
  explicit InflationFloorFor(uint64_t bytes) : m_saved(Yellop::CYellop::InflationFloor())
  {
    Yellop::CYellop::SetInflationFloor(bytes);
  }
  ~InflationFloorFor() { Yellop::CYellop::SetInflationFloor(m_saved); }
  InflationFloorFor(const InflationFloorFor&) = delete;
  InflationFloorFor& operator=(const InflationFloorFor&) = delete;

private:
  uint64_t m_saved;
};

class YellopFiles : public ::testing::Test {
protected:
  void SetUp() override
  {
    ZDAL::ZFL::GENERIC::FunctionProxy::Install(&proxy);
    folder = std::string(HALVORN_TEST_TMP) + "/yep_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name();
    ::mkdir(HALVORN_TEST_TMP, 0755);
    ::mkdir(folder.c_str(), 0755);
    TestFolderSweeper::removeAtTestEnd(folder);
    const std::string generator = std::string(HALVORN_SOURCE_DIR) + "/tests/ds_zirido_zodi/yep/make_yellop.py";
    ASSERT_EQ(runProgram({"/usr/bin/python3", generator, folder}), 0)
        << "python3 could not run " << generator << "; setup.sh installs python3";
    std::ifstream in(folder + "/manifest.txt");
    std::string key, value;
    while (in >> key >> value) manifest[key] = value;
  }

  void TearDown() override { ZDAL::ZFL::GENERIC::FunctionProxy::Install(nullptr); }

  std::string Path(const std::string& name) const { return folder + "/" + name; }
  uint32_t Id(const std::string& key) const { return static_cast<uint32_t>(std::stoul(manifest.at(key + ".id"))); }

  static std::string Hex(const std::vector<uint8_t>& bytes)
  {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (const uint8_t b : bytes) {
      text += digits[b >> 4];
      text += digits[b & 15];
    }
    return text;
  }

  RecordingProxy proxy;
  std::string folder;
  std::map<std::string, std::string> manifest;
};
