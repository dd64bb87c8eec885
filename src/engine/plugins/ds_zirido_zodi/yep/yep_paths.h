#pragma once

// Path texts of YEP analyses: paths of this system ('/' separators), and the backslash form
// that stored Windows paths of the analysis and the container registry keep.

#include <string>

namespace ZDAL::AIDA::YEP {

// `name` inside `directory`, a path of this system: one leading '/' of the name is dropped; an
// empty directory gives the name as given; a '/' is added unless the directory ends in one.
// A '\' is an ordinary byte of a name.
std::string JoinPath(const std::string& directory, const std::string& name);
// Collapses runs of '/' and '\\' to one backslash, keeping the two leading backslashes of a
// network path.
std::string CollapsePath(const std::string& path);
// As CollapsePath, but a run of '/' becomes as many backslashes before pairs are merged.
std::string NormalizeSeparators(const std::string& path);

}  // namespace ZDAL::AIDA::YEP
