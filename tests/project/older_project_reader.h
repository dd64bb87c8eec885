#pragma once

// How the build before the second form of the fileNameBytes instruction read the "path"
// elements of a project document, kept here so that the tests can show what colleagues with
// that build meet in the projects this build writes. Its rules, step by step:
// - the texts of "relativeWin", "fullWin" and the attribute "alt", as XML gives them back;
// - the instruction, when there is one: `name="value"` pairs with the names relativeWin,
//   fullWin, alt in this order, any other name refusing the project ("Malformed fileNameBytes
//   instruction"), each value's bytes replacing the text when, written as XML, they give the
//   text again (else "fileNameBytes instruction does not match the path");
// - then each form trimmed (blanks, tabs, CR, LF at either end); the relative path parsed with
//   "\" and "/" as separators, the full path too unless it starts with one "/" and holds no "\";
// - the file opened: the project's folder joined with the relative path (folded as text) when
//   that exists, else the full path;
// - other processing instructions (the real-folder mark of later builds) ignored.

#include <regex>
#include <string>
#include <vector>

#include "eng/multi_path.h"
#include "pal/file_path.h"
#include "pal/percent_decode.h"
#include "pal/str_decode_error.h"
#include "pal/str_util.h"
#include "pal/utf8_lenient.h"

namespace projecttest {

struct OlderReading {
  std::string refusal;              // the reason the project was refused; empty when it was read
  std::vector<std::string> opened;  // the file each data source opens, as bytes
};

namespace older {

// A text of the document (UTF-8, as the writer escapes it) as the XML reader gives it back.
inline std::wstring xmlText(const std::string& raw, bool attribute)
{
  std::string text;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '&') {
      text += raw[i];
      continue;
    }
    const std::size_t end = raw.find(';', i);
    const std::string entity = raw.substr(i + 1, end - i - 1);
    text += entity == "lt" ? '<' : entity == "gt" ? '>' : entity == "amp" ? '&' : '"';
    i = end;
  }
  // What the document holds the writer wrote, so XML gives it back as it gives the writer's text.
  return raxoeng::storedTextReadBack(PAL::utf8ToWideLenient(text), attribute);
}

// The file the older build opens for one "path" element; throws the refusal's text.
inline std::string openedFile(std::wstring forms[3], const std::string& instruction, const PAL::FilePath& home)
{
  static const wchar_t* const kNames[] = {L"relativeWin", L"fullWin", L"alt"};
  const std::wstring data = PAL::utf8ToWideLenient(instruction);
  std::size_t next = 0;
  std::size_t at = 0;
  for (;;) {
    while (at < data.size() && std::wstring(PAL::kWideWhitespace).find(data[at]) != std::wstring::npos) ++at;
    if (at == data.size()) break;
    const std::size_t equals = data.find(L'=', at);
    if (equals == std::wstring::npos) throw std::string("Malformed fileNameBytes instruction");
    std::size_t form = next;
    while (form < 3 && data.substr(at, equals - at) != kNames[form]) ++form;
    if (form == 3) throw std::string("Malformed fileNameBytes instruction");
    next = form + 1;
    const std::size_t end = data.find(L'"', equals + 2);
    const std::string escaped = PAL::fileNameToBytes(data.substr(equals + 2, end - equals - 2));
    std::wstring decoded;
    try {
      decoded = PAL::fileNameToWide(PAL::percentDecode(escaped, false));
    } catch (const PAL::StrDecodeError&) {
      throw std::string("Malformed fileNameBytes instruction");
    }
    if (raxoeng::storedTextReadBack(decoded, form == 2) != forms[form])
      throw std::string("fileNameBytes instruction does not match the path");
    forms[form] = decoded;
    at = end + 1;
  }
  const std::wstring relativeText = PAL::trim(forms[0]);
  const std::wstring fullText = PAL::trim(forms[1]);
  PAL::FilePath relative(relativeText, PAL::FilePath::kNameSpaceWindows);
  const bool local = !fullText.empty() && fullText[0] == L'/' && fullText.compare(0, 2, L"//") != 0 &&
                     fullText.find(L'\\') == std::wstring::npos;
  const PAL::FilePath full(fullText, local ? PAL::FilePath::kNameSpacePosix : PAL::FilePath::kNameSpaceWindows);
  if (!relative.isEmpty() && relative.isRelative()) {
    relative.setNameSpace(PAL::FilePath::kNameSpacePosix);
    PAL::FilePath candidate = home;
    candidate.append(PAL::FilePath(relative.text(), PAL::FilePath::kNameSpacePosix, home.locale()));
    candidate.normalize();
    if (candidate.exists()) return PAL::fileNameToBytes(candidate.text());
  }
  return PAL::fileNameToBytes(full.text());
}

}  // namespace older

// Reads the project document `document` of the project whose folder is `home` as the older
// build did.
inline OlderReading readAsOlderBuild(const std::string& document, const std::string& home)
{
  static const std::regex kPath(
      "<relativeWin>([^<]*)</relativeWin>\\s*<fullWin alt=\"([^\"]*)\">([^<]*)</fullWin>\\s*"
      "(<\\?fileNameBytes\\s([^?]*)\\?>)?\\s*(<\\?relativeToRealFolder\\?>)?\\s*</path>");
  OlderReading reading;
  const PAL::FilePath folder(PAL::fileNameToWide(home), PAL::FilePath::kNameSpacePosix);
  for (std::sregex_iterator it(document.begin(), document.end(), kPath), end; it != end; ++it) {
    const std::smatch& match = *it;
    std::wstring forms[3] = {older::xmlText(match[1], false), older::xmlText(match[3], false),
                             older::xmlText(match[2], true)};
    try {
      reading.opened.push_back(older::openedFile(forms, match[5], folder));
    } catch (const std::string& refusal) {
      reading.refusal = refusal;
      reading.opened.clear();
      return reading;
    }
  }
  return reading;
}

}  // namespace projecttest
