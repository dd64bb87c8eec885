#include "app/wizard_text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "pal/code_cvt.h"
#include "pal/msg_catalog.h"
#include "pal/utf8_lenient.h"
#include "pal/shown_name.h"
#include "platform/http/url_masking.h"

namespace wizard {

std::wstring fillPlaceholders(const std::wstring& format, const std::vector<std::wstring>& arguments) {
  std::wstring out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    const wchar_t c = format[i];
    const wchar_t following = i + 1 < format.size() ? format[i + 1] : L'\0';
    if (c != L'%' || following == L'\0') {
      out.push_back(c);
      continue;
    }
    ++i;
    if (following == L'%') {
      out.push_back(L'%');
    } else if (following == L's' || following == L'd' || following == L'x') {
      if (next < arguments.size()) out += arguments[next];
      ++next;
    } else {
      out.push_back(L'%');
      out.push_back(following);
    }
  }
  return out;
}

std::wstring shownExcerpt(const std::wstring& text) {
  std::wstring shown;
  std::size_t lines = 1;
  std::size_t run = 0;
  std::size_t used = 0;
  bool cut = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (used == kShownCharacters) {
      cut = true;
      break;
    }
    if (c == L'\r') continue;  // the line feed after it breaks the line
    const bool breaks = c == L'\n' || run == kShownUnbrokenRun;
    if (breaks && ++lines > kShownLines) {
      cut = true;
      break;
    }
    if (c == L'\n') {
      shown.push_back(c);
      run = 0;
      ++used;
      continue;
    }
    if (run == kShownUnbrokenRun) {
      shown.push_back(L'\n');
      run = 0;
    }
    shown.push_back(c);
    run = (c == L' ' || c == L'\t') ? 0 : run + 1;
    ++used;
  }
  if (!cut) return shown;
  while (!shown.empty() && (shown.back() == L' ' || shown.back() == L'\n' || shown.back() == L'\t')) shown.pop_back();
  return shown + L" [...]";
}

std::wstring trimmed(const std::wstring& text) {
  const wchar_t* blanks = L" \t\r\n";
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::wstring::npos) return std::wstring();
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::wstring asciiLower(std::wstring text) {
  for (wchar_t& c : text)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  return text;
}

std::wstring replaceAll(std::wstring text, const std::wstring& from, const std::wstring& to) {
  for (std::size_t at = text.find(from); at != std::wstring::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

std::string percentEncoded(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out.push_back(static_cast<char>(c));
      continue;
    }
    char hex[4];
    std::snprintf(hex, sizeof hex, "%%%02X", c);
    out += hex;
  }
  return out;
}

std::wstring wizardString(unsigned id) {
  static PAL::MsgCatalog catalog(L"wizard");
  return catalog.text(id);
}

}  // namespace wizard

namespace wizard {

std::wstring maskSessionIds(const std::wstring& text) {
  static const std::wstring kKey = L"sessionid=";
  static const std::wstring kEnds = L"&;\"'<> \t\r\n";
  const std::wstring lower = asciiLower(text);
  std::wstring out;
  std::size_t copied = 0;
  for (std::size_t at = lower.find(kKey); at != std::wstring::npos; at = lower.find(kKey, copied)) {
    const std::size_t begin = at + kKey.size();
    std::size_t end = text.find_first_of(kEnds, begin);
    if (end == std::wstring::npos) end = text.size();
    out += text.substr(copied, begin - copied);
    out += maskedSecret(text.substr(begin, end - begin));
    copied = end;
  }
  out += text.substr(copied);
  return out;
}

std::wstring maskedSecret(const std::wstring& secret) {
  return PAL::utf8ToWideLenient(plat::http::maskSecret(PAL::wideToUtf8Lenient(secret)));
}

}  // namespace wizard

namespace wizard {
namespace {

bool isSchemeCharacter(wchar_t c) {
  return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'+' ||
         c == L'-' || c == L'.';
}

// Where an address that a text quotes ends: white space, quotes and angle brackets end it.
constexpr wchar_t kAddressEnds[] = L" \t\r\n\"'<>";

}  // namespace

std::wstring maskAddressSecrets(const std::wstring& text) {
  std::wstring out;
  std::size_t copied = 0;
  for (std::size_t at = text.find(L"://"); at != std::wstring::npos; at = text.find(L"://", copied)) {
    std::size_t begin = at;
    while (begin > copied && isSchemeCharacter(text[begin - 1])) --begin;
    std::size_t end = text.find_first_of(kAddressEnds, at + 3);
    if (end == std::wstring::npos) end = text.size();
    out += text.substr(copied, begin - copied);
    // The password is found as the request finds it, and masked as the HTTP layer masks it.
    const std::string address = PAL::wideToUtf8Lenient(text.substr(begin, end - begin));
    const plat::http::UrlAuthority authority = plat::http::splitAuthority(address);
    if (authority.hasPassword) {
      out += PAL::utf8ToWideLenient(address.substr(0, authority.passwordBegin) + "***" +
                                    address.substr(authority.passwordEnd));
    } else {
      out += text.substr(begin, end - begin);
    }
    copied = end;
  }
  return maskSessionIds(out + text.substr(copied));
}

std::wstring maskKnownSecret(const std::wstring& text, const std::wstring& secret) {
  if (secret.empty()) return text;
  const std::wstring masked = maskedSecret(secret);
  std::wstring out = replaceAll(text, secret, masked);
  const std::wstring encoded = PAL::utf8ToWideLenient(percentEncoded(PAL::wideToUtf8Lenient(secret)));
  if (encoded != secret) out = replaceAll(out, encoded, masked);
  return out;
}

std::wstring maskSessionIdLines(const std::wstring& reply) {
  static const std::wstring kKey = L"sessionID=";
  std::wstring out;
  std::size_t begin = 0;
  while (begin <= reply.size()) {
    std::size_t end = reply.find(L'\n', begin);
    if (end == std::wstring::npos) end = reply.size();
    std::wstring line = reply.substr(begin, end - begin);
    if (line.compare(0, kKey.size(), kKey) == 0) {
      const bool carriageReturn = !line.empty() && line.back() == L'\r';
      const std::wstring value = line.substr(kKey.size(), line.size() - kKey.size() - (carriageReturn ? 1 : 0));
      line = kKey + maskedSecret(value) + (carriageReturn ? L"\r" : L"");
    }
    out += line;
    if (end == reply.size()) break;
    out += L'\n';
    begin = end + 1;
  }
  return out;
}

std::wstring withoutUserInfo(const std::wstring& url) {
  const std::string bytes = PAL::wideToUtf8Lenient(url);
  const plat::http::UrlAuthority authority = plat::http::splitAuthority(bytes);
  if (!authority.hasUserInfo) return url;
  return PAL::utf8ToWideLenient(bytes.substr(0, authority.begin) + bytes.substr(authority.hostBegin));
}

std::wstring refusedFilesText(const std::vector<std::wstring>& names, std::size_t count, int waiting) {
  std::wstring text = L"Not searched, " + std::to_wstring(waiting) + L" files wait already:";
  const std::size_t shown = std::min(names.size(), kRefusedNamesShown);
  for (std::size_t i = 0; i < shown; ++i) {
    const std::size_t slash = names[i].rfind(L'/');
    text += L"\n" + PAL::shownName(slash == std::wstring::npos ? names[i] : names[i].substr(slash + 1));
  }
  if (count > shown) text += L"\n" + fillPlaceholders(L"and %d more (see the Log page)", {std::to_wstring(count - shown)});
  return text;
}

}  // namespace wizard
