// The byte scanner that bounds attribute values while a document streams in: it must find every
// value (whatever markup surrounds it, however the bytes are split) and nothing that is not one.
#include <gtest/gtest.h>

#include <string>

#include "xml_utils/attribute_value_scanner.h"

namespace {

// Scans `document` in pieces of `piece` bytes; true when no value is longer than `limit`.
bool accepted(const std::string& document, std::size_t limit, std::size_t piece)
{
  xmlu::AttributeValueScanner scanner(limit);
  bool ok = true;
  for (std::size_t at = 0; at < document.size(); at += piece) {
    const std::string part = document.substr(at, piece);
    ok = scanner.scan(reinterpret_cast<const uint8_t*>(part.data()), part.size());
  }
  return ok;
}

}  // namespace

TEST(AttributeValueScanner, FindsEveryValueAndOnlyValues)
{
  const std::string big(40, 'v');
  struct Case {
    const char* what;
    std::string document;
    bool accepted;  // with a limit of 39 bytes
  };
  const Case cases[] = {
      {"short values", "<?xml version=\"1.0\"?><a x=\"1\" y='2'><b z=\"3\"/></a>", true},
      {"a long double-quoted value", "<a x=\"" + big + "\"/>", false},
      {"a long single-quoted value", "<a x='" + big + "'/>", false},
      {"a long value on a later tag", "<a><b/><c d=\"\" e=\"" + big + "\"></c></a>", false},
      {"a value of exactly the limit", "<a x=\"" + big.substr(1) + "\"/>", true},
      {"the other quote inside a value", "<a x=\"it's > 'quoted' <\" y='\"'/>", true},
      {"long text", "<a>" + big + big + " \"" + big + "\" </a>", true},
      {"quotes in a comment", "<a><!-- \"" + big + " -- - --></a>", true},
      {"quotes in CDATA", "<a><![CDATA[ x=\"" + big + "\" ]] ]]></a>", true},
      {"quotes in an instruction", "<a><?pi x=\"" + big + "\" ? ?></a>", true},
      {"a value after a comment", "<a><!----><b x=\"" + big + "\"/></a>", false},
      {"a value after CDATA", "<a><![CDATA[]]><b x=\"" + big + "\"/></a>", false},
      {"a long literal in a declaration", "<!DOCTYPE a SYSTEM \"" + big + "\"><a/>", false},
      {"a declaration with a subset", "<!DOCTYPE a [<!ENTITY e \"x\">]><a x=\"" + big + "\"/>", false},
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF<a x=\"" + big + "\"/>", false},
      {"UTF-16 is not followed", std::string("\xFF\xFE<\0a\0 \0x\0=\0\"\0", 14) + big + big, true},
  };
  for (const Case& c : cases) {
    for (std::size_t piece : {std::size_t(1), std::size_t(3), std::size_t(7), c.document.size()}) {
      EXPECT_EQ(accepted(c.document, 39, piece), c.accepted) << c.what << ", in pieces of " << piece;
    }
  }
}
