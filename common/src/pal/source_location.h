#pragma once

// The source position that every exception of the common library records.
//
// Throwers pass the line and a static narrow file name last to each exception
// constructor. Where a fixed name and line are part of the system's contract, pass them
// literally, e.g. `throw PAL::AssertFailure(L"ptr == m_ptr", 177, "pal/smartptr")`;
// elsewhere `PAL_HERE` passes the current line and the file's base name:
// `throw PAL::AssertFailure(L"bad state", PAL_HERE)`.

namespace PAL {

// The part of `path` after its last '/', as a pointer into the same static string.
constexpr const char* baseName(const char* path)
{
  const char* name = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == '/') name = p + 1;
  }
  return name;
}

}  // namespace PAL

#define PAL_HERE __LINE__, ::PAL::baseName(__FILE__)
