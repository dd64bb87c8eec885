#include "plugin/sptype_word.h"

#include <fstream>
#include <iterator>

#include "ds/utils.h"
#include "pal/app_error.h"
#include "pal/file_name_match.h"

namespace raxoeng {

namespace {

bool isSpace(char c)
{
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

std::string ReadSptypeWord(const std::wstring& directory)
{
  const std::string path = PAL::resolvePathNoCase(WideToString(directory + L"/SPTYPE"));
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw PAL::AppError(static_cast<int32_t>(0x8004081A), PAL::Message(0xC802001A).arg(L"Failed to open SPTYPE file"),
                        __LINE__, "sptype_word");
  }
  std::string word;
  char c = 0;
  while (in.get(c) && isSpace(c)) {
  }
  while (in && !isSpace(c)) {
    word.push_back(c);
    if (!in.get(c)) break;
  }
  return word;
}

}  // namespace raxoeng
