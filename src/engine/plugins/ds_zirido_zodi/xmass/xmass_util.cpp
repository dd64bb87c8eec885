/*
 * Reads the parameter files and raw intensity files of a spectrum directory and turns value texts
 * into typed values. Files named by path go through one local reader class, which closes its
 * descriptor when it leaves scope. Parameter text has its line ends folded first and then takes
 * one of two ways: split into a name-to-text map, or scanned for a single name. The typed lookups
 * fetch a text by either way and hand it to the parsers. Intensity files are measured against the
 * requested count before a value is read, then delivered in chunks. Nothing is kept between calls.
 */
#include "xmass/xmass_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <sstream>

#include "aida/aida_content_exception.h"
#include "aida/aida_file_exception.h"
#include "aida/text_helpers.h"
#include "pal/regular_file.h"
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

// One file of a spectrum directory, read only when it is a regular file: a named pipe would
// make the open wait for a writer, a directory fails its reads.
class RegularFile {
public:
  RegularFile() = default;
  // The object owns its descriptor; a copy would close the same one a second time.
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;
  ~RegularFile()
  {
    if (m_fd >= 0) ::close(m_fd);
  }

  // False when there is no file to open. Anything else than a regular file raises file 98
  // naming the path.
  bool Open(const std::string& path)
  {
    m_path = path;
    struct stat info {};
    m_fd = PAL::openRegularFile(osPath(path), O_RDONLY, 0, &info);
    // errno has to be tested straight after the failed open, before another call can change it. It
    // separates a missing file, which each caller treats in its own way, from a path that holds
    // something else.
    if (m_fd < 0) {
      // No file to open, or something else than a regular file.
      if (errno != EISDIR && errno != EINVAL) return false;
      throw CAIDAFileException(98, kSource, __LINE__, path, "not a regular file: " + path);
    }
    // The size is taken once, at opening. Callers use it for checks before reading, so a read must
    // still cope with a file that has become shorter since.
    m_size = info.st_size;
    return true;
  }

  int64_t Size() const { return m_size; }

  // Up to `size` bytes; fewer only at the end of the file. A failing read raises file 100.
  size_t Read(char* buffer, size_t size)
  {
    size_t done = 0;
    // One read call may deliver less than was asked for, so the loop goes on until the buffer is
    // full or the file ends. Text and the chunk reader rely on this: to them a short count means
    // end of file.
    while (done < size) {
      const ssize_t got = ::read(m_fd, buffer + done, size - done);
      if (got == 0) break;
      if (got < 0) {
        if (errno == EINTR) continue;
        throw CAIDAFileException(100, kSource, __LINE__, m_path, "cannot read " + m_path);
      }
      done += size_t(got);
    }
    return done;
  }

  // The whole file.
  std::string Text()
  {
    std::string text;
    char buffer[65536];
    for (;;) {
      const size_t got = Read(buffer, sizeof buffer);
      text.append(buffer, got);
      if (got < sizeof buffer) break;
    }
    return text;
  }

  // The first line (without the line end) from one read of at most `most` bytes: a longer
  // line is cut there, and the rest of the file is never read.
  std::string FirstLine(size_t most)
  {
    std::string text(most, '\0');
    // The text is sized for the full request first and then shrunk to the bytes that arrived, so a
    // short file leaves no trailing zero bytes.
    text.resize(Read(text.data(), most));
    const size_t end = text.find('\n');
    if (end != std::string::npos) text.resize(end);
    return text;
  }

private:
  int m_fd = -1;
  int64_t m_size = 0;
  std::string m_path;
};

// Text mode: CR LF arrives as LF.
void crlfToLf(std::string& text)
{
  // Compacts in place: the write position never passes the read position. Only a CR directly
  // before an LF is dropped; a lone CR stays.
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

template <typename T>
bool parseOne(T& out, const std::string& text)
{
  std::istringstream in(text);
  // Extraction skips leading blanks and stops at the first character that does not fit, without
  // checking the rest: "12 abc" gives the int 12, and "3.7" read as int gives 3.
  return static_cast<bool>(in >> out);
}

template <typename T>
bool parseArray(std::vector<T>& out, const std::string& text)
{
  out.clear();
  out.reserve(32);
  std::istringstream in(text);
  std::string header;
  in >> header;
  // The first word must be a range such as "(0..2)"; its numbers are not compared with the
  // elements found. "(0..2) 5 6" therefore succeeds with two elements, while "5 6" fails and
  // leaves the output empty.
  if (header.find("..") == std::string::npos) return false;
  T value;
  while (in >> value) out.push_back(value);
  return !out.empty();
}

const std::string* find(const std::string& name, const XmassParameterMap& map)
{
  // The pointer refers into the map, so it is good only while that entry exists; null stands for
  // an absent name.
  const auto it = map.find(name);
  return it == map.end() ? nullptr : &it->second;
}

// The value of `name` in the chunks of `data` separated by '#'.
std::string findParameterInText(const std::string& name, const std::string& data)
{
  // Starts behind the leading "##". In "##$NC= -3\n##END=" the first chunk is "$NC= -3\n", its
  // first word "$NC=" is stripped to "NC", and the result is " -3", blank included. Only the first
  // line of a value is returned, and the first match wins.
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
    // Steps over the "##" that opens the next entry; after the last chunk this lies beyond the
    // text and ends the loop.
    at = end + 2;
  }
  return std::string();
}

}  // namespace

bool CXMassUtil::ReadParameter(XmassParameterMap& map, std::istream& file)
{
  // A stream that was already read to its end refuses to seek or read until its state flags are
  // cleared. If the position cannot be determined, tellg gives -1, which the length check below
  // catches too.
  file.clear();
  file.seekg(0, std::ios::end);
  const std::streamoff length = file.tellg();
  file.seekg(0, std::ios::beg);
  if (length <= 0) throw CAIDAContentException(122, kSource, __LINE__, "CXMassUtil::ReadParameter");
  std::string data = readAll(file);
  if (data.empty()) throw CAIDAFileException(100, kSource, __LINE__, "", "CXMassUtil::ReadParameter");
  return EnterParameters(map, data);
}

bool CXMassUtil::EnterParameters(XmassParameterMap& map, std::string& data)
{
  crlfToLf(data);

  // The last "END" counts, so the same letters inside an earlier value do not cut the list short.
  // Without an end marker nothing is entered.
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
    // Drops the one character before the next entry, normally the line end. In "##$NC= -3\n##$TD=
    // 8\n##END=" the first value starts at 6 and the next entry at 10, so the end is 9 and the
    // value is " -3". For the last entry the end marker takes the place of the next entry.
    const size_t valueEnd = (next == std::string::npos ? limit : next) - 1;
    // An empty value puts the end at or before the start; the comparison keeps the unsigned length
    // from wrapping. With duplicate names the last one stays, unlike ReadSingleParameter, which
    // returns the first.
    map[data.substr(nameStart, equals - nameStart)] =
        valueEnd > valueStart ? data.substr(valueStart, valueEnd - valueStart) : std::string();
    found = true;
    entry = next;
  }
  return found;
}

bool CXMassUtil::ReadParameterFile(XmassParameterMap& map, const std::string& path)
{
  RegularFile file;
  // A missing file counts as success and leaves the map as it was, so the result alone does not
  // tell that anything was read.
  if (!file.Open(path)) return true;
  if (file.Size() <= 0) throw CAIDAContentException(122, kSource, __LINE__, "CXMassUtil::ReadParameter: empty " + path);
  std::string data = file.Text();
  if (data.empty()) throw CAIDAFileException(100, kSource, __LINE__, path, "CXMassUtil::ReadParameter");
  return EnterParameters(map, data);
}

std::string CXMassUtil::ReadSingleParameter(const std::string& name, const std::string& path)
{
  RegularFile file;
  if (!file.Open(path)) throw CAIDAFileException(98, kSource, __LINE__, path, "CXMassUtil::ReadSingleParameter");
  std::string data = file.Text();
  crlfToLf(data);
  return findParameterInText(name, data);
}

bool CXMassUtil::ReadSingleInt(int& out, const std::string& name, const std::string& path)
{
  // An absent parameter arrives as an empty text, which fails to parse; the caller sees the same
  // false as for an unreadable value.
  return ParseIntOrBool(out, ReadSingleParameter(name, path));
}

bool CXMassUtil::ParseIntOrBool(int& out, const std::string& text)
{
  // The number is tried first. A failed attempt may already have changed the output, which the
  // boolean branch then overwrites.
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
  Trim(out);
  StripEnclosingChars(out, '<', '>');
  // The second trim removes blanks that stood inside the brackets: "< abc >" becomes " abc " and
  // then "abc".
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

bool CXMassUtil::ParseStringArray(std::vector<std::string>& out, const std::string& text)
{
  // Elements are split at blanks and keep their angle brackets: "(0..1) <a> <b>" gives "<a>" and
  // "<b>".
  return parseArray(out, text);
}

bool CXMassUtil::GetInt(int& out, const std::string& name, const XmassParameterMap& map)
{
  const std::string* text = find(name, map);
  // A default preset by the caller survives only an absent name. A name that is present with
  // unreadable text, such as "abc", can set the output to 0 while the result is false.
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

bool CXMassUtil::ReadFirstLine(std::string& out, const std::string& path)
{
  RegularFile file;
  if (!file.Open(path)) return true;
  out = file.FirstLine(kFirstLineBytes);
  // This path does not fold line ends, so the CR of a CR LF pair is still there after the cut at
  // the LF.
  if (!out.empty() && out.back() == '\r') out.pop_back();
  return true;
}

void CXMassUtil::ReadRawYData(std::vector<int32_t>& out, const std::string& path, int count, bool nativeOrder)
{
  std::vector<int32_t> values;
  ReadRawYDataChunks(path, count, nativeOrder, [&](const int32_t* chunk, size_t size) {
    // Reserving waits for the first chunk because by then the file is known to be long enough for
    // the count.
    if (values.empty()) values.reserve(size_t(count));
    values.insert(values.end(), chunk, chunk + size);
  });
  // The swap comes last, so the caller's vector keeps its old contents if reading raises; a count
  // below 1 leaves it empty.
  out.swap(values);
}

namespace {

// Opens an intensity file of `count` 32-bit values. The count comes from a parameter: the
// file must hold that many values before anything is sized by it.
void OpenRawYData(RegularFile& file, const std::string& path, int count)
{
  if (!file.Open(path)) throw CAIDAFileException(98, kSource, __LINE__, path, "CXMassUtil::ReadRawYData");
  if (count < 1) return;
  // The product is formed in 64 bits, since four times a large int count would overflow 32. A
  // count of 3 needs 12 bytes; a longer file passes and its surplus is ignored.
  if (uint64_t(file.Size()) < uint64_t(count) * 4u) {
    throw CAIDAFileException(100, kSource, __LINE__, path,
                             "CXMassUtil::ReadRawYData: " + path + " holds fewer than " + std::to_string(count) +
                                 " values");
  }
}

}  // namespace

void CXMassUtil::CheckRawYData(const std::string& path, int count)
{
  RegularFile file;
  OpenRawYData(file, path, count);
}

void CXMassUtil::ReadRawYDataChunks(const std::string& path, int count, bool nativeOrder,
                                    const std::function<void(const int32_t*, size_t)>& visit)
{
  RegularFile file;
  OpenRawYData(file, path, count);
  // The file was opened first, so a missing one raises even when no values are wanted.
  if (count < 1) return;
  constexpr size_t kChunk = 8192;
  int32_t buffer[kChunk];
  for (size_t left = size_t(count); left > 0;) {
    // 10000 values arrive as one chunk of 8192 and one of 1808.
    const size_t size = std::min(left, kChunk);
    // The length check came earlier and the file may have shrunk since. Chunks already visited are
    // not taken back, so a visitor should commit its result only after the whole call returns.
    if (file.Read(reinterpret_cast<char*>(buffer), size * 4) != size * 4) {
      throw CAIDAFileException(100, kSource, __LINE__, path, "CXMassUtil::ReadRawYData: " + path + " is short");
    }
    if (!nativeOrder) PAL::convertByteOrder(buffer, 4, size, PAL::kByteOrderBig, PAL::kByteOrderNative);
    // The buffer is reused for the next chunk; a visitor must copy what it wants to keep.
    visit(buffer, size);
    left -= size;
  }
}

}  // namespace ZDAL::AIDA::XMASS
