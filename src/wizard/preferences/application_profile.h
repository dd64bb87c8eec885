#pragma once

#include <cstdint>
#include <string>

namespace wizard {

// The wizard's application profile: "Software\Halvorn\Parvex Wizard" of the current user on
// the registry stand-in, with the framework's typed values (integers as double words,
// everything else as strings) by section and name. The section "" is the profile's root.
// Reads give the default when the value is missing or of another type; writes create the
// section and report whether they succeeded.
//
// Any other failure of the registry (a damaged hive file, a folder that cannot be written) is
// a problem: the read still gives the default and the write false, and the first problem met
// since clearProblem() is kept as the store tells it ("registry hive <file> is corrupt: line N:
// ..."), for the caller to show. The store never writes over a damaged hive file.
class ApplicationProfile {
 public:
  static constexpr const wchar_t* kRootPath = L"Software\\Halvorn\\Parvex Wizard";

  int32_t getInt(const std::wstring& section, const std::wstring& name, int32_t defaultValue) const;
  bool writeInt(const std::wstring& section, const std::wstring& name, int32_t value) const;
  std::wstring getString(const std::wstring& section, const std::wstring& name,
                         const std::wstring& defaultValue) const;
  bool writeString(const std::wstring& section, const std::wstring& name, const std::wstring& value) const;
  // How many values the section holds (0 when it is missing); bounds reads driven by stored counts.
  int32_t valueCount(const std::wstring& section) const;

  // The first problem since the last clearProblem(); empty when there was none.
  const std::wstring& problem() const { return problem_; }
  void clearProblem() const { problem_.clear(); }

 private:
  // The store's result codes (0 for success).
  void noteFailure(int32_t result) const;
  // True for success; a failure other than an absent value is noted.
  bool noteRead(int32_t result) const;
  bool noteWrite(int32_t result) const;

  mutable std::wstring problem_;
};

}  // namespace wizard
