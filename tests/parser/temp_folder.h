/*
 * Ties a uniquely named folder to the life of an object and writes and reads whole files in binary
 * mode, so line ends stay as given.
 */
#pragma once
// A fresh folder under the build tree's test folder for one test, removed afterwards.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace halvorn_test {

class TempFolder {
 public:
  TempFolder() {
    const std::string root = HALVORN_TEST_TMP "/parser";
    ::mkdir(HALVORN_TEST_TMP, 0700);
    ::mkdir(root.c_str(), 0700);
    std::string name = root + "/t-XXXXXX";
    // mkdtemp fills in the name in place. If it fails, path_ stays empty and the destructor
    // removes nothing.
    if (::mkdtemp(name.data()) != nullptr) path_ = name;
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  // A copy would remove the folder while the other object still uses it.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

  std::string write(const std::string& name, const std::string& content) const {
    // Closed on return, so the caller can read the complete file at once.
    std::ofstream out(file(name), std::ios::binary);
    out << content;
    return file(name);
  }

  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::string path_;
};

}  // namespace halvorn_test
