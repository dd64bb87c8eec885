/*
 * Compares the writer's output byte for byte with expected documents and checks which calls it
 * refuses. Calls build the document in order, with attributes directly after startElement and
 * before any content. The writer buffers its output, and the stream is complete once the root is
 * closed, so many tests put the writer in an inner block and compare after it ends. The last test
 * covers the conversion of single values to text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>

#include "pal/assert_failure.h"
#include "pal/code_cvt.h"
#include "xml_utils/writer.h"

namespace {

const std::string kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// Gives the message of an assertion failure, or a fixed text when the call succeeds; other
// exceptions pass through and fail the test.
std::wstring assertText(const std::function<void()>& call)
{
  try {
    call();
  } catch (const PAL::AssertFailure& e) {
    return e.message();
  }
  return L"(no failure)";
}

TEST(XmlWriter, DeclarationOnly)
{
  std::ostringstream out;
  { xmlu::XmlWriter writer(out); }
  EXPECT_EQ(out.str(), kDecl);
}

TEST(XmlWriter, ExampleSequenceGivesGoldenBytes)
{
  std::ostringstream out;
  {
    xmlu::XmlWriter w(out);
    w.startElement(L"a").attribute(L"x", L"1");
    // Text stays on the line of its tags, while child elements get lines of their own, indented by
    // one tab per level.
    w.textElement(L"b", L"t");
    w.startElement(L"c").endElement();
    w.endElement();
    // Everything has reached the stream once the root is closed.
    EXPECT_EQ(out.str(), kDecl + "<a x=\"1\">\n\t<b>t</b>\n\t<c/>\n</a>\n");
  }
  EXPECT_EQ(out.str(), kDecl + "<a x=\"1\">\n\t<b>t</b>\n\t<c/>\n</a>\n");
}

TEST(XmlWriter, EmptyTextElementIsEmptyForm)
{
  std::ostringstream out;
  {
    xmlu::XmlWriter w(out);
    w.textElement(L"e", L"");
  }
  EXPECT_EQ(out.str(), kDecl + "<e/>\n");
}

TEST(XmlWriter, EscapesAttributesAndText)
{
  std::ostringstream out;
  {
    xmlu::XmlWriter w(out);
    // The double quote is escaped in the attribute, where it would end the value, but not in text.
    // The apostrophe is left alone in both.
    w.startElement(L"r").attribute(L"v", L"&<>\"'").characters(L"&<>\"'").endElement();
  }
  EXPECT_EQ(out.str(), kDecl + "<r v=\"&amp;&lt;&gt;&quot;'\">&amp;&lt;&gt;\"'</r>\n");
}

TEST(XmlWriter, SecondTextInElementStartsIndentedLine)
{
  std::ostringstream out;
  {
    xmlu::XmlWriter w(out);
    // A second call does not continue the first text but starts an indented line, so a value that
    // must stay intact has to be passed in one call.
    w.startElement(L"r").characters(L"one").characters(L"two").endElement();
  }
  EXPECT_EQ(out.str(), kDecl + "<r>one\n\ttwo</r>\n");
}

TEST(XmlWriter, NonAsciiIsUtf8)
{
  std::ostringstream out;
  {
    xmlu::XmlWriter w(out);
    // The last two units are a surrogate pair for one character, U+1F600. It must be written as
    // one sequence of four bytes, not as two of three.
    w.textElement(L"r", std::wstring(1, wchar_t(0xE9)) + wchar_t(0xD83D) + wchar_t(0xDE00));
  }
  EXPECT_EQ(out.str(), kDecl + "<r>\xC3\xA9\xF0\x9F\x98\x80</r>\n");
}

TEST(XmlWriter, CharactersForbiddenInXmlAreReplaced)
{
  // The three forbidden characters each become U+FFFD, whose UTF-8 form is the three bytes in r.
  // Tab and line feed are allowed and stay as they are, also in the attribute.
  std::wstring text = L"a";
  text += wchar_t(0x01);
  text += wchar_t(0xFFFE);
  text += wchar_t(0xDC00);  // a lone low surrogate
  text += L"\t\n";
  std::ostringstream out;
  {
    xmlu::XmlWriter w(out);
    w.startElement(L"r").attribute(L"v", text).characters(text).endElement();
  }
  const std::string r = "\xEF\xBF\xBD";
  EXPECT_EQ(out.str(), kDecl + "<r v=\"a" + r + r + r + "\t\n\">a" + r + r + r + "\t\n</r>\n");
}

TEST(XmlWriter, CallOrderFailures)
{
  std::ostringstream out;
  xmlu::XmlWriter w(out);
  // Refused calls leave the writer usable: the same object goes on to produce a correct document
  // below.
  EXPECT_EQ(assertText([&] { w.startElement(nullptr); }), L"tag_name is NULL");
  EXPECT_EQ(assertText([&] { w.endElement(); }), L"Invalid xml state/transition");
  EXPECT_EQ(assertText([&] { w.characters(L"x"); }), L"Invalid xml state/transition");
  w.startElement(L"a");
  EXPECT_EQ(assertText([&] { w.attribute(nullptr, L"v"); }), L"attr_nm is NULL");
  w.characters(L"text");
  EXPECT_EQ(assertText([&] { w.attribute(L"late", L"v"); }), L"Invalid xml state/transition");
  EXPECT_EQ(assertText([&] { w.processingInstruction(nullptr); }), L"pi_name is NULL");
  w.endElement();
  const std::string before = out.str();
  // A document has one root, so a second one is refused before anything is written.
  EXPECT_EQ(assertText([&] { w.startElement(L"second"); }), L"Invalid xml state/transition");
  EXPECT_EQ(out.str(), before);
  EXPECT_EQ(before, kDecl + "<a>text</a>\n");
}

TEST(XmlWriter, ProcessingInstructionWithText)
{
  std::ostringstream out;
  {
    xmlu::XmlWriter w(out);
    w.startElement(L"a");
    // Text in a processing instruction is not escaped, so the less-than sign stays as it is.
    w.processingInstruction(L"pi").characters(L"x<y").endProcessingInstruction();
    w.endElement();
  }
  EXPECT_EQ(out.str(), kDecl + "<a>\n\t<?pi\n\t  x<y\n\t?>\n</a>\n");
}

TEST(XmlWriter, FlushesOnlyAboveThreshold)
{
  std::ostringstream out;
  xmlu::XmlWriter w(out);
  w.startElement(L"r");
  // Baseline for the checks below: growth beyond this size means that the buffer was flushed.
  const std::size_t declSize = out.str().size();
  // "<r>" + text + "</r>\n" inside a second element keeps the buffer small; build a
  // buffer of exactly 2048 characters, then one more.
  w.startElement(L"p");
  // Buffer now holds "<r>\n\t<p" (7 characters); the end tag adds "/>\n" (3).
  w.attribute(L"v", std::wstring(2048 - 7 - 3 - 5, L'x'));  // ' v=""' is 5 characters
  // This brings the buffer to 7 + 5 + 2033 + 3 = 2048 characters, exactly the threshold, which
  // must not flush yet.
  w.endElement();
  EXPECT_EQ(out.str().size(), declSize) << "2048 characters stay buffered";
  w.textElement(L"q", L"");
  EXPECT_GT(out.str().size(), declSize) << "more than 2048 characters are flushed";
  w.endElement();
}

TEST(XmlWriter, ValueFormatters)
{
  EXPECT_EQ(xmlu::doubleToText(0.1, 15), L"0.1");
  EXPECT_EQ(xmlu::doubleToText(0.2, 15), L"0.2");
  EXPECT_EQ(xmlu::doubleToText(100000, 15), L"100000");
  EXPECT_EQ(xmlu::doubleToText(1e-5, 15), L"1e-05");
  EXPECT_EQ(xmlu::doubleToText(1.0 / 0.0, 15), L"INF");
  EXPECT_EQ(xmlu::doubleToText(-1.0 / 0.0, 15), L"-INF");
  EXPECT_EQ(xmlu::doubleToText(std::nan(""), 15), L"NaN");
  // A precision of -1 falls back to six significant digits, so 1234567 is rounded and takes the
  // exponent form.
  EXPECT_EQ(xmlu::doubleToText(1234567.0, -1), L"1.23457e+06");
  EXPECT_EQ(xmlu::boolToText(true), L"true");
  EXPECT_EQ(xmlu::boolToText(false, false), L"0");
  EXPECT_EQ(xmlu::intToText(-12345), L"-12345");
  EXPECT_EQ(xmlu::unsignedToText(4000000000u), L"4000000000");
  // The second argument chooses the byte layout: 1 and 3 give the same text here, while 2 gives
  // another for the same number.
  EXPECT_EQ(xmlu::doubleToBase64(1.0, 1), L"AAAAAAAA8D8=");
  EXPECT_EQ(xmlu::doubleToBase64(1.0, 2), L"P/AAAAAAAAA=");
  EXPECT_EQ(xmlu::doubleToBase64(1.0, 3), L"AAAAAAAA8D8=");
}

}  // namespace
