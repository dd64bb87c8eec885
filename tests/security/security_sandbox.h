#pragma once
// The folders of a search server for one security test: <tmp>/{cgi,config,sessions,logs},
// with the security schema copied into config and the working folder set to cgi for the
// test's life. The working folder belongs to the whole process, so these tests run one per
// process and never in parallel threads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "../export/tool_runner.h"
#include "../parser/temp_folder.h"

namespace security_test {

class Sandbox {
 public:
  Sandbox() {
    for (const char* folder : {"cgi", "config", "sessions", "logs"}) {
      std::filesystem::create_directories(temp_.file(folder));
    }
    std::filesystem::copy_file(std::string(HALVORN_SOURCE_DIR) + "/src/parser/schemas/parvex_security_1_0.xsd",
                               schema());
    char here[4096];
    if (::getcwd(here, sizeof here) != nullptr) previous_ = here;
    if (::chdir(temp_.file("cgi").c_str()) != 0) ADD_FAILURE() << "cannot enter the cgi folder";
  }
  ~Sandbox() {
    if (!previous_.empty() && ::chdir(previous_.c_str()) != 0) ADD_FAILURE() << "cannot leave the sandbox";
  }
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  // A path below <tmp>, e.g. "config/user.xml".
  std::string path(const std::string& relative) const { return temp_.file(relative); }
  std::string schema() const { return path("config/parvex_security_1_0.xsd"); }
  void write(const std::string& relative, const std::string& content) const { temp_.write(relative, content); }
  std::string read(const std::string& relative) const { return halvorn_test::TempFolder::read(path(relative)); }
  bool exists(const std::string& relative) const { return std::filesystem::exists(path(relative)); }

  // Runs xmllint against the security schema; skips the calling test when xmllint is absent.
  // Returns the tool's output when the file fails, "" when it passes.
  std::string schemaProblems(const std::string& relative) const {
    const export_test::ToolResult result = export_test::runTool(
        {"/usr/bin/xmllint", "--noout", "--schema", schema(), path(relative)}, path("logs/xmllint.txt"));
    if (result.exitCode == 0) return "";
    return result.output.empty() ? "xmllint failed" : result.output;
  }
  static bool haveXmllint() { return export_test::fileExists("/usr/bin/xmllint"); }

 private:
  halvorn_test::TempFolder temp_;
  std::string previous_;
};

// The opening of every security file, with the root `root` (without prefix).
inline std::string documentStart(const std::string& root) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<mss:" + root +
         " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
         " xsi:schemaLocation=\"http://www.halvorn.org/xmlns/schema/parvex_security_1_0"
         " ../config/parvex_security_1_0.xsd\""
         " xmlns:mss=\"http://www.halvorn.org/xmlns/schema/parvex_security_1_0\""
         " majorVersion=\"1\" minorVersion=\"0\">\n";
}

inline std::string document(const std::string& root, const std::string& body) {
  return documentStart(root) + body + "</mss:" + root + ">\n";
}

// One "mss:task" element.
inline std::string taskXml(int id, const std::string& name, int type, const std::string& values) {
  return "<mss:task><mss:task_id>" + std::to_string(id) + "</mss:task_id><mss:short_desc>d</mss:short_desc>"
         "<mss:long_desc>n</mss:long_desc><mss:task_name>" + name + "</mss:task_name><mss:type>" +
         std::to_string(type) + "</mss:type><mss:values_array>" + values + "</mss:values_array></mss:task>";
}

// One "mss:user_data" element.
inline std::string userXml(int id, const std::string& name) {
  return "<mss:user_data><mss:userID>" + std::to_string(id) + "</mss:userID><mss:userName>" + name +
         "</mss:userName><mss:fullName/><mss:encryptedPassword/><mss:passwordExpiry>0</mss:passwordExpiry>"
         "<mss:emailAddress/><mss:accountEnabled>true</mss:accountEnabled><mss:userType>1</mss:userType>"
         "</mss:user_data>";
}

// One "mss:group_data" element.
inline std::string groupXml(int id, const std::string& name, const std::string& userIds, const std::string& tasks) {
  return "<mss:group_data><mss:group_id>" + std::to_string(id) + "</mss:group_id><mss:group_name>" + name +
         "</mss:group_name><mss:users>" + userIds + "</mss:users><mss:permitted_tasks>" + tasks +
         "</mss:permitted_tasks></mss:group_data>";
}

// Writes a task catalogue of two plain tasks (9 and 30) as the server's tasks file.
inline void writeTaskCatalogue(const Sandbox& sandbox) {
  sandbox.write("config/security_tasks.xml",
                document("security_tasks", "<mss:tasks>" + taskXml(9, "ALL_DATABASES", 0, "<mss:value>true</mss:value>") +
                                               taskXml(30, "ADMINISTER", 0, "<mss:value>true</mss:value>") +
                                               "</mss:tasks>"));
}

}  // namespace security_test
