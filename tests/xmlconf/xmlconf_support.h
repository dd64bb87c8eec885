#pragma once
// Shared by the XML configuration tests: a temporary folder, xmllint run without a shell,
// and reading the codes of an error list.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../export/tool_runner.h"
#include "../parser/temp_folder.h"
#include "core/pv_errs.h"

namespace xmlconf_test {

using halvorn_test::TempFolder;

const char* const kXmllint = "/usr/bin/xmllint";

inline bool haveXmllint() { return export_test::fileExists(kXmllint); }

// xmllint's verdict on a file ("--noout", plus "--schema xsd" when given); "" when accepted.
inline std::string xmllintProblems(const TempFolder& folder, const std::string& file, const std::string& xsd = "") {
  std::vector<std::string> args = {kXmllint, "--noout", "--nonet"};
  if (!xsd.empty()) {
    args.push_back("--schema");
    args.push_back(xsd);
  }
  args.push_back(file);
  const export_test::ToolResult result = export_test::runTool(args, folder.file("xmllint.log"));
  return result.exitCode == 0 ? std::string() : "xmllint exit " + std::to_string(result.exitCode) + ": " + result.output;
}

inline std::vector<int> codesOf(const halvorn::pv_errs& errs) {
  std::vector<int> codes;
  for (int i = 1; i <= errs.getNumberOfErrors(); ++i) codes.push_back(errs.getErrorNumber(i));
  return codes;
}

inline bool holds(const std::vector<int>& codes, int code) {
  for (int c : codes) {
    if (c == code) return true;
  }
  return false;
}

// The codes separated by blanks, for a failure message.
inline std::string shown(const std::vector<int>& codes) {
  std::string text;
  for (int c : codes) text += std::to_string(c) + " ";
  return text;
}

}  // namespace xmlconf_test
