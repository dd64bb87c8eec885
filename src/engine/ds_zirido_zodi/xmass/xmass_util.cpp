/*
 * Reads "##$NAME=value" parameter files, either whole into a name-to-text map or one name at a
 * time, and converts the value texts to numbers, flags, strings and arrays. Values are kept as raw
 * text, with leading blanks, until a Parse or Get call converts them. The whole-file and
 * single-parameter readers use separate scanners, but both fold CR LF to LF first, because files
 * are opened in binary mode. Intensity files are read as plain 32-bit integers whose number the
 * caller supplies.
 */
#include "xmass/xmass_util.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "aida/aida_content_exception.h"
#include "aida/aida_file_exception.h"
#include "aida/text_helpers.h"
#include "pal/byte_order.h"
#include "pal/file_name_match.h"

// The parameter-file layer of CXMassUtil: whole files, single parameters, value texts and
// intensity files.

namespace ZDAL::AIDA::XMASS {

namespace {

const char* const kSource = "XMassUtil";

std::string osPath(const std::string& path)
{
  return PAL::resolvePathNoCase(path);
}

// Text mode: CR LF arrives as LF.
void crlfToLf(std::string& text)
{
  // Compacts in place: the write position never overtakes the read position. A CR without a
  // following LF is kept.
  size_t out = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    text[out++] = text[i];
  }
  text.resize(out);
}

std::string readAll(std::istream& in)
{
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Leading blanks are skipped and text after the value is ignored, so "12.7" read as int gives 12.
// Text that is not a number fails but stores 0 in out; empty text leaves out untouched.
template <typename T>
bool parseOne(T& out, const std::string& text)
{
  std::istringstream in(text);
  return static_cast<bool>(in >> out);
}

// The first word must be a range containing "..": "(0..2) 5 7 9" gives 5, 7, 9. The range is not
// compared with the number of values; reading stops at the first word that does not convert. On
// failure out is left empty.
template <typename T>
bool parseArray(std::vector<T>& out, const std::string& text)
{
  out.clear();
  out.reserve(32);
  std::istringstream in(text);
  std::string header;
  in >> header;
  if (header.find("..") == std::string::npos) return false;
  T value;
  while (in >> value) out.push_back(value);
  return !out.empty();
}

const std::string* find(const std::string& name, const XmassParameterMap& map)
{
  const auto it = map.find(name);
  return it == map.end() ? nullptr : &it->second;
}

// The value of `name` in the chunks of `data` separated by '#'.
std::string findParameterInText(const std::string& name, const std::string& data)
{
  // Starts behind the leading "##". In "##$AQ= 3" the first word is "$AQ=", which is reduced to
  // the bare name for the comparison, and the rest of that line, " 3", is returned. Of a value
  // spanning several lines only the first comes back.
  size_t at = 2;
  while (at < data.size() && data[at] != '#') {
    const size_t end = std::min(data.find('#', at), data.size());
    const std::string chunk = data.substr(at, end - at);
    std::istringstream words(chunk);
    std::string word;
    words >> word;
    const size_t afterWord = chunk.find(word) + word.size();
    StripEnclosingChars(word, '$', '=');
    Trim(word);
    if (word == name) {
      const size_t lineEnd = chunk.find('\n', afterWord);
      return chunk.substr(afterWord, lineEnd == std::string::npos ? std::string::npos : lineEnd - afterWord);
    }
    // Steps over both '#' of the next entry. After the last chunk, end is the text size, so this
    // runs past it and ends the loop.
    at = end + 2;
  }
  return std::string();
}

}  // namespace

bool CXMassUtil::ReadParameter(XmassParameterMap& map, std::istream& file)
{
  // A stream left in a failed state would refuse the seeks below.
  file.clear();
  file.seekg(0, std::ios::end);
  const std::streamoff length = file.tellg();
  file.seekg(0, std::ios::beg);
  if (length <= 0) throw CAIDAContentException(122, kSource, __LINE__, "CXMassUtil::ReadParameter");
  std::string data = readAll(file);
  if (data.empty()) throw CAIDAFileException(100, kSource, __LINE__, "", "CXMassUtil::ReadParameter");
  crlfToLf(data);

  // The last "END" counts, so the same letters in an earlier name or value do not cut the file
  // short.
  const size_t end = data.rfind("END");
  if (end == std::string::npos || end == 0) return false;
  const size_t limit = end >= 2 ? end - 2 : 0;  // where the "##" of "##END=" begins
  auto nextEntry = [&](size_t from) {
    const size_t at = data.find("##$", from);
    return at < limit ? at : std::string::npos;
  };
  size_t entry = nextEntry(0);
  if (entry == std::string::npos) return false;
  bool found = false;
  while (entry != std::string::npos) {
    const size_t nameStart = entry + 3;
    const size_t equals = data.find('=', nameStart);
    if (equals == std::string::npos || equals > end) break;  // no "=" before the end marker: the end
    const size_t valueStart = equals + 1;
    const size_t next = nextEntry(valueStart);
    // Drops the line break before the next entry. In "##$A= 1\n##$B= 2\n##END=" the value of A
    // starts at 5 and the next entry at 8, so characters 5 and 6, " 1", are kept.
    const size_t valueEnd = (next == std::string::npos ? limit : next) - 1;
    // A name that occurs again replaces the earlier value. Entries already in the map under other
    // names stay, so a caller can merge several files.
    map[data.substr(nameStart, equals - nameStart)] =
        valueEnd > valueStart ? data.substr(valueStart, valueEnd - valueStart) : std::string();
    found = true;
    entry = next;
  }
  return found;
}

// A file that cannot be opened gives true and leaves the map as it was; false means that the file
// was read but held no entry before an end marker.
bool CXMassUtil::ReadParameterFile(XmassParameterMap& map, const std::string& path)
{
  std::ifstream file(osPath(path), std::ios::binary);
  if (!file) return true;
  return ReadParameter(map, file);
}

// Unlike ReadParameterFile, throws when the file cannot be opened. A name that is not found gives
// an empty string, which the ReadSingle functions below turn into false.
std::string CXMassUtil::ReadSingleParameter(const std::string& name, const std::string& path)
{
  std::ifstream file(osPath(path), std::ios::binary);
  if (!file) throw CAIDAFileException(98, kSource, __LINE__, path, "CXMassUtil::ReadSingleParameter");
  std::string data = readAll(file);
  crlfToLf(data);
  return findParameterInText(name, data);
}

bool CXMassUtil::ReadSingleInt(int& out, const std::string& name, const std::string& path)
{
  return ParseIntOrBool(out, ReadSingleParameter(name, path));
}

bool CXMassUtil::ParseIntOrBool(int& out, const std::string& text)
{
  // The number is tried first. For "yes" that attempt leaves 0 in out, which the flag then
  // overwrites with 1; when both attempts fail, that 0 may remain.
  if (ParseInt(out, text)) return true;
  bool flag = false;
  if (!ParseBool(flag, text)) return false;
  out = flag ? 1 : 0;
  return true;
}

bool CXMassUtil::ReadSingleBool(bool& out, const std::string& name, const std::string& path)
{
  return ParseBool(out, ReadSingleParameter(name, path));
}

bool CXMassUtil::ReadSingleDouble(double& out, const std::string& name, const std::string& path)
{
  return ParseDouble(out, ReadSingleParameter(name, path));
}

bool CXMassUtil::ParseInt(int& out, const std::string& text)
{
  return parseOne(out, text);
}

bool CXMassUtil::ParseDouble(double& out, const std::string& text)
{
  return parseOne(out, text);
}

bool CXMassUtil::ParseBool(bool& out, const std::string& text)
{
  // The whole trimmed text must be one of the accepted words, in either case. Anything else,
  // digits included, gives false and leaves out alone.
  std::string word = text;
  Trim(word);
  ToUpper(word);
  if (word == "YES") {
    out = true;
    return true;
  }
  if (word == "NO" || word == "XSFALSE") {
    out = false;
    return true;
  }
  return false;
}

bool CXMassUtil::ParseString(std::string& out, const std::string& text)
{
  if (text.empty()) return false;
  out = text;
  // Outer blanks go first so that the brackets stand at the ends, then the blanks inside them.
  // Text of blanks alone still succeeds, with an empty result.
  Trim(out);
  StripEnclosingChars(out, '<', '>');
  Trim(out);
  return true;
}

bool CXMassUtil::ParseIntArray(std::vector<int>& out, const std::string& text)
{
  return parseArray(out, text);
}

bool CXMassUtil::ParseDoubleArray(std::vector<double>& out, const std::string& text)
{
  return parseArray(out, text);
}

// Elements are split at blanks, so a bracketed string containing a blank becomes two elements, and
// brackets are kept.
bool CXMassUtil::ParseStringArray(std::vector<std::string>& out, const std::string& text)
{
  return parseArray(out, text);
}

// A missing name gives false with out untouched, as in the other Get functions. YES and NO are
// accepted here as 1 and 0.
bool CXMassUtil::GetInt(int& out, const std::string& name, const XmassParameterMap& map)
{
  const std::string* text = find(name, map);
  return text != nullptr && ParseIntOrBool(out, *text);
}

bool CXMassUtil::GetDouble(double& out, const std::string& name, const XmassParameterMap& map)
{
  const std::string* text = find(name, map);
  return text != nullptr && ParseDouble(out, *text);
}

bool CXMassUtil::GetBool(bool& out, const std::string& name, const XmassParameterMap& map)
{
  const std::string* text = find(name, map);
  return text != nullptr && ParseBool(out, *text);
}

// Returns true in either case: out keeps its old content when the file cannot be opened and
// becomes empty when the file is empty.
bool CXMassUtil::ReadFirstLine(std::string& out, const std::string& path)
{
  std::ifstream file(osPath(path), std::ios::binary);
  if (!file) return true;
  out.clear();
  std::getline(file, out);
  if (!out.empty() && out.back() == '\r') out.pop_back();
  return true;
}

void CXMassUtil::ReadRawYData(std::vector<int32_t>& out, const std::string& path, int count, bool nativeOrder)
{
  std::ifstream file(osPath(path), std::ios::binary);
  if (!file) throw CAIDAFileException(98, kSource, __LINE__, path, "CXMassUtil::ReadRawYData");
  // Swapping with an empty vector also releases the memory. The file has already been opened, so a
  // missing one throws even for a count of 0.
  if (count < 1) {
    std::vector<int32_t>().swap(out);
    return;
  }
  // The count comes from a parameter: the file must hold that many values before anything is
  // allocated for them.
  const uint64_t bytes = uint64_t(count) * 4u;
  file.seekg(0, std::ios::end);
  const std::streamoff length = file.tellg();
  file.seekg(0, std::ios::beg);
  if (length < 0 || uint64_t(length) < bytes) {
    throw CAIDAFileException(100, kSource, __LINE__, "", "CXMassUtil::ReadRawYData");
  }
  out.assign(size_t(count), 0);
  file.read(reinterpret_cast<char*>(out.data()), std::streamsize(bytes));
  if (uint64_t(file.gcount()) != bytes) throw CAIDAFileException(100, kSource, __LINE__, "", "CXMassUtil::ReadRawYData");
  // Values are taken as big-endian unless the caller says they are in native order. A file longer
  // than needed is accepted and its tail ignored.
  if (!nativeOrder) PAL::convertByteOrder(out.data(), 4, out.size(), PAL::kByteOrderBig, PAL::kByteOrderNative);
}

}  // namespace ZDAL::AIDA::XMASS
