/*
 * Rewrites the root element's start tag with its attributes sorted by rank, working on the text
 * alone. The tag is cut into name and attributes, and the rest of the text is copied unchanged.
 * Any surprise while cutting returns the input as it was, so nothing is half rewritten.
 */
#include "xml/pv_xml_root_tag.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace halvorn {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

int rank(const std::string& name) {
  // Must come before the "xmlns:" test, which would match this name too and give it rank 2.
  if (name == "xmlns:xsi") return 0;
  if (name.compare(0, 4, "xsi:") == 0) return 1;
  if (name == "xmlns" || name.compare(0, 6, "xmlns:") == 0) return 2;
  return 3;
}

// The position of the root's "<": the first "<" not opening a declaration, processing
// instruction, comment or DOCTYPE.
std::size_t rootStart(const std::string& text) {
  for (std::size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) {
    if (at + 1 < text.size() && text[at + 1] != '?' && text[at + 1] != '!') return at;
  }
  return std::string::npos;
}

struct Attribute {
  std::string name;
  std::string written;  // name="value" as the writer gave it
};

}  // namespace

std::string orderRootAttributes(const std::string& text) {
  const std::size_t start = rootStart(text);
  if (start == std::string::npos) return text;
  std::size_t p = start + 1;
  while (p < text.size() && !isSpace(text[p]) && text[p] != '>' && text[p] != '/') ++p;
  const std::size_t nameEnd = p;

  std::vector<Attribute> attributes;
  for (;;) {
    while (p < text.size() && isSpace(text[p])) ++p;
    if (p >= text.size()) return text;
    if (text[p] == '>' || text[p] == '/') break;
    const std::size_t equals = text.find('=', p);
    if (equals == std::string::npos || equals + 1 >= text.size()) return text;
    const char quote = text[equals + 1];
    if (quote != '"' && quote != '\'') return text;
    // Looking for the same quote that opened the value lets it hold ">", "/" or the other kind of
    // quote.
    const std::size_t close = text.find(quote, equals + 2);
    if (close == std::string::npos) return text;
    std::string name = text.substr(p, equals - p);
    while (!name.empty() && isSpace(name.back())) name.pop_back();
    attributes.push_back({name, text.substr(p, close + 1 - p)});
    p = close + 1;
  }
  // The sort is stable, so equal ranks keep their written order: majorVersion, minorVersion,
  // xmlns, xmlns:xsi becomes xmlns:xsi, xmlns, majorVersion, minorVersion.
  std::stable_sort(attributes.begin(), attributes.end(),
                   [](const Attribute& a, const Attribute& b) { return rank(a.name) < rank(b.name); });
  std::string out = text.substr(0, nameEnd);
  // Whatever white space stood between the attributes becomes one space, and space before the
  // closing ">" or "/" is dropped.
  for (const Attribute& attribute : attributes) out += " " + attribute.written;
  out += text.substr(p);
  return out;
}

}  // namespace halvorn
