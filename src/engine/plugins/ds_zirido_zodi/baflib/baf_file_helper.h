#pragma once

#include <string>

namespace ZDAL::AIDA::BAF {

// Resolves a file of an analysis: `directory` names the analysis folder or the file itself.
// Afterwards `fullPath` names the file (directory + "\" + file name when `directory` is a
// folder) and, when `directory` named the file, `directory` names its folder. Returns 0, or
// 120 (missing), 123 (a directory where the file should be), 124 (anything else unusable);
// `acquisition` tells that a writer holds the file.
int CheckForReading(std::string& fullPath, std::string& directory, const std::string& fileName, bool& acquisition);
// The same; a non-zero code throws CAIDAFileException with the full path. Returns the
// acquisition flag.
bool CheckForReadingOrThrow(std::string& fullPath, std::string& directory, const std::string& fileName);

}  // namespace ZDAL::AIDA::BAF
