/*
 * Splits a Windows path into drive, directory, name and extension and brings three of them to one
 * spelling. Set cuts the text first, then passes drive, directory and extension through their
 * setters, while the name is stored as cut. A server prefix is first treated as part of the
 * directory and moved to the drive last, so it replaces what SetDrive stored.
 */
#include "zfl/file_spec.h"

#include <cctype>

#include "zfl/no_case_text.h"
#include "zfl/zfl_supp_exception.h"

namespace ZDAL::ZFL::GENERIC {

namespace {

constexpr size_t kPartLimit = 255;

struct SplitParts {
  std::string drive;
  std::string directory;
  std::string name;
  std::string extension;
};

// Drive (a letter and a colon), directory up to its last separator, name, and extension
// from the name's last '.'; each of the last three is cut to 255 characters.
SplitParts splitPathParts(const std::string& path)
{
  SplitParts parts;
  std::string rest = path;
  if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
    parts.drive = rest.substr(0, 2);
    rest.erase(0, 2);
  }
  const size_t slash = rest.find_last_of("/\\");
  if (slash != std::string::npos) {
    parts.directory = rest.substr(0, slash + 1).substr(0, kPartLimit);
    rest.erase(0, slash + 1);
  }
  // The directory is already gone, so a dot in a folder name cannot start the extension. A name
  // such as ".profile" becomes an empty name with extension ".profile".
  const size_t dot = rest.rfind('.');
  if (dot != std::string::npos) {
    parts.extension = rest.substr(dot).substr(0, kPartLimit);
    rest.erase(dot);
  }
  parts.name = rest.substr(0, kPartLimit);
  return parts;
}

// For a text matching the pattern, this many characters are cut from its end, and then a colon is
// added if asked for.
struct DriveRule {
  const char* pattern;
  size_t removed;
  bool appendColon;
};

constexpr DriveRule kDriveRules[] = {
    {"*:", 0, false},   {"*: ", 1, false},  {"*://", 2, false}, {"*:// ", 3, false},
    {"*//", 2, true},   {"*// ", 3, true},  {"*:/", 1, false},  {"*:/ ", 2, false},
    {"*/", 1, true},    {"*/ ", 2, true},   {"*:\\", 1, false}, {"*:\\ ", 2, false},
};

}  // namespace

FileSpec::FileSpec(const std::string& path)
{
  Set(path);
}

void FileSpec::Set(const std::string& path)
{
  const SplitParts parts = splitPathParts(path);
  SetDrive(parts.drive);
  SetDirectory(parts.directory);
  m_name = parts.name;
  SetExtension(parts.extension);
  // A network directory "\\server\share\...": the server moves to the drive.
  if (m_directory.compare(0, 2, "\\\\") != 0) return;
  const size_t afterServer = m_directory.find('\\', 2);
  if (afterServer == std::string::npos) return;
  m_drive = m_directory.substr(0, afterServer);
  m_directory.erase(0, afterServer);
}

void FileSpec::SetDrive(const std::string& text)
{
  for (const DriveRule& rule : kDriveRules) {
    if (!MatchWildcard(rule.pattern, text)) continue;
    m_drive = text.substr(0, text.size() - rule.removed) + (rule.appendColon ? ":" : "");
    return;
  }
  if (text.size() == 1) {
    m_drive = text + ":";
    return;
  }
  // A backslash has no special meaning in MatchWildcard, so this pattern is two backslashes and
  // any rest. One trailing backslash is dropped.
  if (text.empty() || MatchWildcard("\\\\*", text)) {
    m_drive = RemoveSuffix(text, "\\");
    return;
  }
  throw CZflSuppException(9, text, "Zfl\\ZFLGeneric\\FileSpec", 532);
}

void FileSpec::SetDirectory(const std::string& text)
{
  // Runs of slashes shrink to one before conversion, so "//server/x" becomes "\server\x", not a
  // network path. One pass is not enough: "///" leaves "//".
  std::string directory = text;
  while (directory.find("//") != std::string::npos) directory = StringReplaceAll(directory, "//", "/");
  directory = StringReplaceAll(directory, "/", "\\");
  // The prefix is noted first because the next replacement halves it; one backslash is then put
  // back.
  const bool network = directory.compare(0, 2, "\\\\") == 0;
  directory = StringReplaceAll(directory, "\\\\", "\\");
  if (network) directory.insert(0, "\\");
  if (!directory.empty()) {
    if (directory[0] == ' ') directory.erase(0, 1);
    if (directory.empty() || directory.front() != '\\') directory.insert(0, "\\");
    if (directory.back() != '\\') directory += '\\';
  }
  m_directory = directory;
}

void FileSpec::SetExtension(const std::string& text)
{
  // The pattern needs a dot and at least one more character, so "txt" becomes ".txt" while ".txt"
  // stays.
  if (text.empty() || text == "." || MatchWildcard(".*?*", text)) {
    m_extension = text;
    return;
  }
  m_extension = "." + text;
}

}  // namespace ZDAL::ZFL::GENERIC
