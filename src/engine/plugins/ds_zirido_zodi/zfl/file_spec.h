#pragma once

#include <string>

namespace ZDAL::ZFL::GENERIC {

// A Windows path split into normalised drive ("C:", "\\server" or empty), directory (empty,
// or starting and ending with one backslash), name and extension (empty, "." or "." and
// more), so that paths typed in several ways compare and join predictably.
class FileSpec {
public:
  FileSpec() = default;
  explicit FileSpec(const std::string& path);

  void Set(const std::string& path);
  // Throws CZflSuppException 9 for a text that is no drive.
  void SetDrive(const std::string& text);
  void SetDirectory(const std::string& text);
  void SetExtension(const std::string& text);

  const std::string& GetDrive() const { return m_drive; }
  const std::string& GetDirectory() const { return m_directory; }
  const std::string& GetName() const { return m_name; }
  const std::string& GetExtension() const { return m_extension; }
  std::string GetDirectoryPath() const { return m_drive + m_directory; }
  std::string GetFileName() const { return m_name + m_extension; }

private:
  std::string m_drive;
  std::string m_directory;
  std::string m_name;
  std::string m_extension;
};

}  // namespace ZDAL::ZFL::GENERIC
