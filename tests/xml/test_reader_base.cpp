/*
 * Checks the XML reading layer from its small helpers up to whole documents: schema locations,
 * value lists, parser messages, document reads and the stream adapter. The document tests feed a
 * short text through readXmlDocument to a handler whose first element runs a callable supplied by
 * the test, so an exception can start deep inside the parser and be examined where the caller
 * would catch it. A second set replaces the input with a buffer that breaks part way. Code that
 * uses the parser library directly calls ensureXmlPlatform first.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <xercesc/sax/SAXParseException.hpp>

#include "eng/xml_document_reader.h"
#include "eng/xml_parser_handler.h"
#include "eng/xml_schema.h"
#include "eng/xml_values.h"
#include "pal/app_error.h"
#include "pal/assert_failure.h"
#include "pal/file_path.h"
#include "pal/log_event.h"
#include "pal/recording_event_handler.h"
#include "pal/str_decode_error.h"
#include "pal/use_count_is_zero.h"
#include "xml_utils/istream_bin_input_stream.h"
#include "xml_utils/panic_exception.h"
#include "xml_utils/panic_handler.h"
#include "xml_utils/xml_platform.h"

namespace {

// Turns an assertion failure into its message, so a test can compare text. Exceptions of other
// types pass through, and a call that returns normally gives a text that cannot be mistaken for a
// real message.
std::wstring assertText(const std::function<void()>& call)
{
  try {
    call();
  } catch (const PAL::AssertFailure& e) {
    return e.message();
  }
  return L"(no failure)";
}

TEST(SchemaLocation, PairsAndFileUrls)
{
  const std::wstring ns = L"http://www.halvorn.com/xmlns/schema/raxo_types_1";
  EXPECT_EQ(raxoeng::schemaNamespace(raxoeng::kSchemaTypes), ns);
  // With an empty folder the location is built from the namespace itself, a slash and the file
  // name; a space separates the two halves of the pair.
  EXPECT_EQ(raxoeng::schemaLocationPair(ns, L"raxo_types_1.xsd", PAL::FilePath()),
            ns + L" " + ns + L"/raxo_types_1.xsd");
  // The folder already ends in a backslash, which must become one slash and not two. The space is
  // percent-encoded and the drive follows three slashes.
  const PAL::FilePath windows(L"C:\\Program Files\\RAXO\\", PAL::FilePath::kNameSpaceWindows);
  EXPECT_EQ(raxoeng::schemaLocationPair(ns, L"x.xsd", windows),
            ns + L" file:///C:/Program%20Files/RAXO/x.xsd");
  const PAL::FilePath posix(L"/opt/my schemas", PAL::FilePath::kNameSpacePosix);
  EXPECT_EQ(raxoeng::fileUrl(posix), L"file:///opt/my%20schemas");
}

TEST(ValueLists, SplitCountAndConvert)
{
  std::vector<int16_t> shorts;
  raxoeng::parseShortList(L"1 2 3", 3, shorts);
  EXPECT_EQ(shorts, (std::vector<int16_t>{1, 2, 3}));
  EXPECT_EQ(assertText([&] { raxoeng::parseShortList(L"1 2 3", 4, shorts); }),
            L"Data value count mismatch");
  std::vector<int32_t> ints;
  // Runs of mixed white space, also at both ends, count as one separator and yield no empty
  // values.
  raxoeng::parseIntList(L" \t-1\r\n 2  \n3\t", 3, ints);
  EXPECT_EQ(ints, (std::vector<int32_t>{-1, 2, 3}));
  std::vector<uint32_t> ulongs;
  // A huge expected count reserves nothing beyond what the text can hold.
  EXPECT_EQ(assertText([&] { raxoeng::parseULongList(L"7", 4000000000u, ulongs); }),
            L"Data value count mismatch");
  std::vector<bool> bools;
  // Both spellings of a boolean, the words and the digits, may be mixed in one list.
  raxoeng::parseBoolList(L"true 0 1 false", 4, bools);
  EXPECT_EQ(bools, (std::vector<bool>{true, false, true, false}));
}

TEST(ValueLists, Base64Doubles)
{
  std::vector<double> values;
  raxoeng::parseBase64Doubles(L"AAAAAAAA8D8=", 1, 1, values);
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0], 1.0);
  // The old value is put in on purpose: a failed parse must leave the output empty, not holding
  // stale numbers. The text holds one double, so asking for two fails.
  values = {5.0};
  try {
    raxoeng::parseBase64Doubles(L"AAAAAAAA8D8=", 1, 2, values);
    ADD_FAILURE() << "no failure";
  } catch (const PAL::StrDecodeError& e) {
    EXPECT_EQ(e.code(), 1);
  }
  EXPECT_TRUE(values.empty());
  values = {5.0};
  // Two encoded values run together are rejected when one is expected, so surplus data is not
  // silently dropped.
  EXPECT_THROW(raxoeng::parseBase64Doubles(L"AAAAAAAA8D8=AAAAAAAA8D8=", 1, 1, values),
               PAL::StrDecodeError);
  EXPECT_TRUE(values.empty());
  // An absurd count taken from a file allocates nothing like it.
  EXPECT_THROW(raxoeng::decodeBase64Doubles(L"AAAAAAAA8D8=", 1, 1000000000000ull,
                                            1000000000000ull, values),
               PAL::StrDecodeError);
  EXPECT_EQ(raxoeng::endianText(), L"little");
}

TEST(ValueLists, DateTimeCheck)
{
  EXPECT_NO_THROW(raxoeng::checkDateTime(L"2006-01-02T10:20:30Z"));
  try {
    raxoeng::checkDateTime(L"2006-13-45");
    ADD_FAILURE() << "no failure";
  } catch (const PAL::AppError& e) {
    EXPECT_EQ(e.hresult(), int32_t(0x80040C03));
  }
}

TEST(ParserHandler, ReportsWarningsAndErrorsToTheSocket)
{
  raxoeng::ensureXmlPlatform();  // parse exceptions use the library's memory manager
  PAL::RecordingEventHandler recorder;
  raxoeng::XmlParserHandler handler(recorder.socket());
  const xercesc::SAXParseException problem(u"something odd", u"", u"istream", 7, 3);
  // A warning is logged and parsing may go on, while an error is logged and then thrown. That is
  // why two events are recorded in this order, with level 2 before level 1.
  handler.warning(problem);
  EXPECT_THROW(handler.error(problem), xercesc::SAXParseException);
  EXPECT_EQ(recorder.logMessageIds(), (std::vector<uint32_t>{0x8C040000u, 0xCC040001u}));
  EXPECT_EQ(recorder.logLevels(), (std::vector<int32_t>{2, 1}));
  // Event 1 is the error. The ASSERT stops the test before a null pointer could be dereferenced,
  // and the line and column arrive as text.
  const auto* log = dynamic_cast<const PAL::LogEvent*>(recorder.events()[1].get());
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(log->message().arguments(),
            (std::vector<std::wstring>{L"something odd", L"7", L"3"}));
  EXPECT_EQ(assertText([&] { handler.startDocument(); }), L"Unexpected startDocument event");
  // Without a socket there is nowhere to log, but errors must still throw; otherwise a caller
  // without logging would miss a broken document.
  raxoeng::XmlParserHandler silent{PAL::SmartPtr<PAL::EventSocket>()};
  EXPECT_NO_THROW(silent.warning(problem));
  EXPECT_THROW(silent.fatalError(problem), xercesc::SAXParseException);
}

// Bottom handler that accepts the document and throws in its first element.
class ThrowingHandler : public raxoeng::XmlParserHandler {
public:
  explicit ThrowingHandler(std::function<void()> thrower)
      : raxoeng::XmlParserHandler(PAL::SmartPtr<PAL::EventSocket>()), m_thrower(thrower)
  {
  }
  // The base class asserts on startDocument, as the test above shows, so a bottom handler has to
  // override it to let the document begin.
  void startDocument() override {}
  void endDocument() override {}
  void startElement(const xmlu::SaxString&, const xmlu::SaxString&, const xmlu::SaxString&,
                    const xmlu::SaxAttributes&) override
  {
    m_thrower();
  }

private:
  std::function<void()> m_thrower;
};

// Holds two elements, so a callable that returns normally runs twice in a complete read.
const std::string kSearchStatusDoc =
    "<raxoParvexSearchStatusStream xmlns=\"http://www.halvorn.com/xmlns/schema/"
    "raxo_search_status_1\" majorVersion=\"1\" minorVersion=\"0\">"
    "<searchStatusList count=\"0\"/></raxoParvexSearchStatusStream>";

// Reads the sample document with a fresh stream and handler. The empty folder makes the schema
// location namespace-based, and the last argument gives the result code and message id for format
// errors.
void readWith(std::function<void()> thrower)
{
  std::istringstream in(kSearchStatusDoc);
  PAL::SmartPtr<xmlu::SaxHandler> handler(new ThrowingHandler(thrower));
  const PAL::FilePath folder;
  raxoeng::readXmlDocument(
      in, handler,
      raxoeng::schemaLocationPair(raxoeng::schemaNamespace(raxoeng::kSchemaSearchStatus),
                                  raxoeng::schemaFileName(raxoeng::kSchemaSearchStatus), folder),
      folder, raxoeng::XmlFormatError{int32_t(0x80040836), 0xC8020036});
}

TEST(DocumentReader, HandlerExceptionsComeOutUnchanged)
{
  try {
    readWith([] {
      throw PAL::AppError(int32_t(0x8004041B), PAL::Message(0xC801001B).arg(1).arg(40), 9, "t");
    });
    ADD_FAILURE() << "no failure";
  } catch (const PAL::AppError& e) {
    EXPECT_EQ(e.hresult(), int32_t(0x8004041B));
    EXPECT_EQ(e.message().arguments(), (std::vector<std::wstring>{L"1", L"40"}));
  }
  // This exception type is not carried through the parser as itself; it comes out as an assertion
  // failure with a fixed text.
  EXPECT_EQ(assertText([] { readWith([] { throw PAL::UseCountIsZero(1, "t"); }); }),
            L"Unwrapped exception caught");
  EXPECT_NO_THROW(readWith([] {}));
}

// A stream buffer that gives the first `good` bytes of a text and then fails.
class FailingBuffer : public std::streambuf {
public:
  FailingBuffer(const std::string& text, size_t good) : m_text(text.substr(0, good)) {}

protected:
  // The first call hands out the whole text and the next one throws. With an empty text the nested
  // call finds m_given already set, so it throws at once instead of recursing further.
  int_type underflow() override
  {
    if (m_given) throw std::ios_base::failure("stream cut");
    m_given = true;
    char* begin = &m_text[0];
    setg(begin, begin, begin + m_text.size());
    return m_text.empty() ? underflow() : traits_type::to_int_type(*begin);
  }

private:
  std::string m_text;
  bool m_given = false;
};

// A failing stream reaches the parser as the end of its input, and the caller gets the
// stream's own failure once the parser has returned; a stream without exceptions gives
// the parser's read error.
TEST(DocumentReader, StreamFailuresComeOutAfterTheParse)
{
  struct Case {
    const char* what;
    size_t good;
    bool throws;
  };
  // One hundred bytes end within the name majorVersion in the root's start tag, so the parser has
  // not yet seen a complete element.
  const Case cases[] = {{"at once", 0, true}, {"inside the document", 100, true}, {"bad bit only", 100, false}};
  for (const Case& c : cases) {
    FailingBuffer buffer(kSearchStatusDoc, c.good);
    std::istream in(&buffer);
    // With badbit in the mask the stream rethrows the buffer's exception; without it the exception
    // is swallowed and the bit alone is set.
    if (c.throws) in.exceptions(std::ios_base::badbit);
    PAL::SmartPtr<xmlu::SaxHandler> handler(new ThrowingHandler([] {}));
    const PAL::FilePath folder;
    const auto read = [&] {
      raxoeng::readXmlDocument(
          in, handler,
          raxoeng::schemaLocationPair(raxoeng::schemaNamespace(raxoeng::kSchemaSearchStatus),
                                      raxoeng::schemaFileName(raxoeng::kSchemaSearchStatus), folder),
          folder, raxoeng::XmlFormatError{int32_t(0x80040836), 0xC8020036});
    };
    if (c.throws) {
      EXPECT_THROW(read(), std::ios_base::failure) << c.what;
      continue;
    }
    try {
      read();
      ADD_FAILURE() << c.what << ": no failure";
    } catch (const PAL::AppError& e) {
      // This is a different code from the 0x80040836 passed in for format errors, so callers can
      // tell the two apart.
      EXPECT_EQ(e.hresult(), int32_t(0x80040C00)) << c.what;
    }
  }

  // Four good bytes come before the failure, yet the read reports 0, as at the end of input.
  // Callers must ask failed() to tell the two apart, and later reads keep returning 0.
  FailingBuffer cut(kSearchStatusDoc, 4);
  std::istream in(&cut);
  in.exceptions(std::ios_base::badbit);
  xmlu::IstreamBinInputStream stream(in);
  XMLByte bytes[16];
  EXPECT_EQ(stream.readBytes(bytes, sizeof bytes), 0u);
  EXPECT_TRUE(stream.failed());
  EXPECT_EQ(stream.readBytes(bytes, sizeof bytes), 0u);
}

TEST(ParserStartup, PanicsAndStreams)
{
  raxoeng::ensureXmlPlatform();
  EXPECT_TRUE(xmlu::XmlPlatform::instance()->isInitialized());
  // A later initialisation deletes the handler it is given (checked under the sanitiser).
  xmlu::XmlPlatform::instance()->initialize(new xmlu::XCS_PanicHandler(), nullptr);

  const xmlu::XCS_PanicException panic(xercesc::PanicHandler::Panic_CantLoadMsgDomain);
  EXPECT_EQ(std::u16string(panic.getType()), u"XCSPanicException");
  EXPECT_LE(std::u16string(panic.message()).size(), 79u);
  EXPECT_FALSE(std::u16string(panic.message()).empty());
  EXPECT_THROW(xmlu::XCS_PanicHandler().panic(xercesc::PanicHandler::Panic_MutexErr),
               xmlu::XCS_PanicException);

  std::istringstream empty("");
  xmlu::IstreamBinInputStream stream(empty);
  XMLByte buffer[16];
  EXPECT_EQ(stream.readBytes(buffer, sizeof buffer), 0u);
  EXPECT_EQ(assertText([&] { stream.readBytes(nullptr, 4); }), L"toFill is NULL");
  // Six bytes read in steps of four give 4 and then a short count of 2; the position is the sum of
  // both.
  std::istringstream data("abcdef");
  xmlu::IstreamBinInputStream counted(data);
  EXPECT_EQ(counted.readBytes(buffer, 4), 4u);
  EXPECT_EQ(counted.readBytes(buffer, 4), 2u);
  EXPECT_EQ(counted.curPos(), 6u);
}

}  // namespace
