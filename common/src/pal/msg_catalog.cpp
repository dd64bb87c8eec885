/*
 * Turns message ids into texts, read from a language file that is loaded on demand. A lookup
 * enters through copyText, which has ensureLoaded choose a language and load read and parse that
 * file into m_texts, then searches the map; an id without an entry goes on to the system table and
 * at last to a fixed sentence. copyText, ensureLoaded and load take the same m_lock inside one
 * another, so they depend on the mutex being recursive.
 */
#include "pal/msg_catalog.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "pal/hex_text.h"
#include "pal/utf8_lenient.h"
#include "platform/win/system_messages.h"

namespace PAL {
namespace {

// A catalogue file larger than this is not a catalogue file.
constexpr long kMaxCatalogBytes = 16L * 1024 * 1024;

// A file code that ensureLoaded tries second, whereas kDefaultLanguage is the id assumed when the
// locale names no known language. With an unknown locale the 0409 file is therefore tried first
// and the 0809 file after it.
const wchar_t kFallbackLanguage[] = L"0809";
constexpr uint16_t kDefaultLanguage = 0x0409;

struct LocaleLanguage {
  const char* name;  // "ll_TT", or "ll" for the language's default territory
  uint16_t id;
};

constexpr LocaleLanguage kLocaleLanguages[] = {
    {"en_US", 0x0409}, {"en_GB", 0x0809}, {"en_AU", 0x0c09}, {"en_CA", 0x1009},
    {"en_NZ", 0x1409}, {"en_IE", 0x1809}, {"en", 0x0409},    {"de_DE", 0x0407},
    {"de_CH", 0x0807}, {"de_AT", 0x0c07}, {"de", 0x0407},    {"fr_FR", 0x040c},
    {"fr_BE", 0x080c}, {"fr_CA", 0x0c0c}, {"fr_CH", 0x100c}, {"fr", 0x040c},
    {"es_ES", 0x0c0a}, {"es_MX", 0x080a}, {"es", 0x0c0a},    {"it_IT", 0x0410},
    {"it", 0x0410},    {"ja_JP", 0x0411}, {"ja", 0x0411},    {"ko_KR", 0x0412},
    {"ko", 0x0412},    {"nl_NL", 0x0413}, {"nl", 0x0413},    {"pt_BR", 0x0416},
    {"pt_PT", 0x0816}, {"pt", 0x0816},    {"zh_CN", 0x0804}, {"zh_TW", 0x0404},
    {"zh", 0x0804},    {"sv_SE", 0x041d}, {"sv", 0x041d},    {"da_DK", 0x0406},
    {"da", 0x0406},    {"fi_FI", 0x040b}, {"fi", 0x040b},    {"nb_NO", 0x0414},
    {"nb", 0x0414},    {"pl_PL", 0x0415}, {"pl", 0x0415},    {"ru_RU", 0x0419},
    {"ru", 0x0419},
};

int hexDigit(char c)
{
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Exactly four hexadecimal digits.
bool parseLanguageId(const char* text, uint16_t& id)
{
  if (text == nullptr || std::strlen(text) != 4) return false;
  uint16_t value = 0;
  for (int i = 0; i < 4; ++i) {
    const int d = hexDigit(text[i]);
    if (d < 0) return false;
    value = static_cast<uint16_t>(value * 16 + d);
  }
  id = value;
  return true;
}

const char* firstSetLocaleName()
{
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return nullptr;
}

// Drops the encoding and modifier, then searches the table twice: first for the whole name, then
// for the language alone. "de_LU.UTF-8" becomes "de_LU", which has no entry, so the second pass
// finds "de" and gives 0x0407.
uint16_t languageOfLocaleName(const char* localeName)
{
  if (localeName == nullptr) return kDefaultLanguage;
  std::string_view name(localeName);
  name = name.substr(0, name.find_first_of(".@"));
  const std::string_view language = name.substr(0, name.find('_'));
  for (const LocaleLanguage& entry : kLocaleLanguages) {
    if (name == entry.name) return entry.id;
  }
  for (const LocaleLanguage& entry : kLocaleLanguages) {
    if (language == entry.name) return entry.id;
  }
  return kDefaultLanguage;
}

// Four lower-case hexadecimal digits with leading zeros.
std::wstring languageCode(uint16_t id)
{
  std::wstring code = hexText(id);
  // Id 0x0409 comes out as "0409". The unsigned subtraction needs a code of at most four digits,
  // which a 16-bit id satisfies.
  return std::wstring(4 - code.size(), L'0') + code;
}

void trimTrailingSpace(std::wstring& text)
{
  const size_t end = text.find_last_not_of(L" \t\n\r");
  text.erase(end == std::wstring::npos ? 0 : end + 1);
}

std::string unescape(std::string_view text)
{
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept as it is.
    if (text[i] != '\\' || i + 1 == text.size()) {
      out.push_back(text[i]);
      continue;
    }
    const char next = text[i + 1];
    if (next == 'n') {
      out.push_back('\n');
    } else if (next == 't') {
      out.push_back('\t');
    } else if (next == '\\') {
      out.push_back('\\');
    } else {
      // An unknown escape keeps both characters, so "\q" stays "\q".
      out.push_back('\\');
      out.push_back(next);
    }
    // Skips the character after the backslash. Without this the second half of an escaped
    // backslash would be read again and could start an escape of its own.
    ++i;
  }
  return out;
}

// One catalogue line "0x<hex id>\t<text>"; false for a comment or a malformed line.
bool parseLine(std::string_view line, uint32_t& id, std::wstring& text)
{
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.size() < 4 || line[0] != '0' || (line[1] != 'x' && line[1] != 'X')) return false;
  const size_t tab = line.find('\t');
  // The digits start at index 2, so a TAB at 3 to 10 means one to eight of them, and the value
  // cannot overflow 32 bits.
  if (tab == std::string_view::npos || tab < 3 || tab > 10) return false;
  uint32_t value = 0;
  for (size_t i = 2; i < tab; ++i) {
    const int d = hexDigit(line[i]);
    if (d < 0) return false;
    value = value * 16 + static_cast<uint32_t>(d);
  }
  id = value;
  // Escapes are resolved on the bytes before decoding, which works because no multi-byte UTF-8
  // sequence contains a backslash byte. Trimming comes last and so also removes trailing line
  // breaks and TABs written as escapes.
  text = utf8ToWideLenient(unescape(line.substr(tab + 1)));
  trimTrailingSpace(text);
  return true;
}

bool readWholeFile(const std::string& path, std::string& content)
{
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  content.clear();
  char buffer[65536];
  size_t got = 0;
  bool ok = true;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    content.append(buffer, got);
    if (content.size() > static_cast<size_t>(kMaxCatalogBytes)) {
      ok = false;
      break;
    }
  }
  // fread returns 0 both at the end of the file and on an error; only ferror tells them apart, so
  // a partly read file is not taken for a whole one.
  if (std::ferror(file)) ok = false;
  std::fclose(file);
  return ok;
}

}  // namespace

MsgCatalog::MsgCatalog(const std::wstring& domain) : m_loaded(false), m_domain(domain) {}

MsgCatalog::~MsgCatalog() = default;

std::wstring MsgCatalog::directory() const
{
  Dl_info info{};
  // The address of a function in this library lets dladdr name the file it was loaded from.
  if (dladdr(reinterpret_cast<const void*>(&MsgCatalog::userLanguage), &info) == 0 ||
      info.dli_fname == nullptr) {
    return std::wstring();
  }
  std::string path(info.dli_fname);
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::wstring();
  return fileNameToWide(path.substr(0, slash + 1));
}

uint16_t MsgCatalog::userLanguage()
{
  uint16_t id = 0;
  if (parseLanguageId(std::getenv("HALVORN_LANGID"), id)) return id;
  return languageOfLocaleName(firstSetLocaleName());
}

// A success is remembered in m_loaded, so later calls return before asking for the language again.
// A failure is not recorded, which means up to two file reads for a lookup while neither file can
// be loaded.
bool MsgCatalog::ensureLoaded() const
{
  Mutex::ScopedLock guard(m_lock);
  if (m_loaded) return true;
  if (m_domain.empty()) return false;
  if (load(languageCode(userLanguage()))) return true;
  return load(kFallbackLanguage);
}

bool MsgCatalog::load(const std::wstring& code) const
{
  Mutex::ScopedLock guard(m_lock);
  const std::string path = fileNameToBytes(directory() + m_domain + code + L".msg");
  std::string content;
  if (!readWholeFile(path, content)) return false;

  // Parsing fills a local map that is swapped in at the end, so a failed read leaves m_texts and
  // m_loaded as they were.
  std::map<uint32_t, std::wstring> texts;
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    uint32_t id = 0;
    std::wstring text;
    if (parseLine(std::string_view(content).substr(start, end - start), id, text)) {
      // emplace does not overwrite, which is what makes the first of two lines with one id count.
      texts.emplace(id, std::move(text));
    }
    start = end + 1;
  }
  m_texts.swap(texts);
  m_loaded = true;
  return true;
}

std::wstring MsgCatalog::text(uint32_t id) const
{
  std::wstring result;
  copyText(id, result);
  return result;
}

void MsgCatalog::copyText(uint32_t id, std::wstring& out) const
{
  // Held until the text is copied, because `found` points into m_texts, which a load on another
  // thread could swap.
  Mutex::ScopedLock guard(m_lock);
  if (ensureLoaded()) {
    const auto found = m_texts.find(id);
    if (found != m_texts.end()) {
      out.assign(found->second);
      return;
    }
  }
  std::wstring system;
  if (win::systemMessageText(id, system)) {
    trimTrailingSpace(system);
    out.assign(system);
    return;
  }
  out.assign(L"Message 0x" + hexText(id) + L" not found in the catalog.");
}

}  // namespace PAL
