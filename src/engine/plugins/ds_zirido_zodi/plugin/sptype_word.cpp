#include "plugin/sptype_word.h"

#include <algorithm>
#include <fstream>

#include "ds/utils.h"
#include "pal/app_error.h"
#include "pal/file_name_match.h"
#include "pal/utf8_lenient.h"

namespace raxoeng {

namespace {

bool isSpace(char c)
{
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

std::string ReadSptypeWord(const std::wstring& directory)
{
  const std::string path = PAL::resolvePathNoCase(PAL::fileNameToBytes(directory + L"/SPTYPE"));
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw PAL::AppError(static_cast<int32_t>(0x8004081A), PAL::Message(0xC802001A).arg(L"Failed to open SPTYPE file"),
                        __LINE__, "sptype_word");
  }
  // The type word is a few letters: one read of a small head of the file finds it, however
  // large the file is.
  std::string head(kSptypeHeadBytes, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(in.gcount()));
  const auto first = std::find_if_not(head.begin(), head.end(), isSpace);
  return std::string(first, std::find_if(first, head.end(), isSpace));
}

}  // namespace raxoeng
