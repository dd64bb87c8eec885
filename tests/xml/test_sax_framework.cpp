/*
 * Drives the SAX layer with short in-memory documents and watches what handlers receive and what
 * leaves the parser. A dispatcher passes parser events to the handler on top of its stack;
 * handlers collect text between startChars and endChars and may push or pop others while an event
 * is running. Exceptions thrown by a handler cross the parser inside a wrapper and regain their
 * type through rethrow. Further tests cover the limits on text length, block size, nodes, depth
 * and memory, which protect a read from oversized input.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>

#include "pal/app_error.h"
#include "pal/assert_failure.h"
#include "pal/message.h"
#include "platform/com/com_error.h"
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>

#include "xml_utils/bounded_memory_manager.h"
#include "xml_utils/istream_input_source.h"
#include "xml_utils/panic_handler.h"
#include "xml_utils/sax_dispatcher.h"
#include "xml_utils/sax_exception_wrapper.h"
#include "xml_utils/sax_handler.h"
#include "xml_utils/xml_platform.h"

namespace {

using xmlu::SaxAttributes;
using xmlu::SaxHandler;
using xmlu::SaxString;

class SaxFramework : public ::testing::Test {
protected:
  // Runs once before the first test of the suite, because the library must be initialised before a
  // reader can be created.
  static void SetUpTestSuite()
  {
    xmlu::XmlPlatform::instance()->initialize(new xmlu::XCS_PanicHandler(), nullptr);
  }

  // Parses `text` without validation with the dispatcher as content and error handler.
  void parse(const std::string& text, xmlu::SaxDispatcher& dispatcher)
  {
    // The reader keeps plain pointers to the dispatcher and does not own it, so the dispatcher
    // must outlive the parse; the reference parameter ensures that.
    std::unique_ptr<xercesc::SAX2XMLReader> reader(xercesc::XMLReaderFactory::createXMLReader());
    reader->setContentHandler(&dispatcher);
    reader->setErrorHandler(&dispatcher);
    std::istringstream in(text);
    xmlu::IstreamInputSource source(in, xercesc::XMLPlatformUtils::fgMemoryManager);
    reader->parse(source);
  }
};

// Records the elements and the character data of each element.
class Recorder : public SaxHandler {
public:
  void startElement(const SaxString&, const SaxString& localName, const SaxString&,
                    const SaxAttributes& attributes) override
  {
    events.push_back(L"<" + localName.text());
    // A missing attribute gives null data while an empty one gives a pointer to an empty text.
    // Both have an empty text(), so data() is what tells them apart.
    const SaxString absent = attributes.value(SaxString(std::wstring(L"nope")));
    const SaxString empty = attributes.value(SaxString(std::wstring(L"e")));
    absentIsNull = absent.data() == nullptr && absent.text().empty();
    // The test document has the attribute on the element a, so the check is limited to that
    // element.
    if (localName.text() == L"a") emptyIsNotNull = empty.data() != nullptr && empty.text().empty();
    // A collection is started for each element and may not be nested, so this handler suits
    // documents without child elements.
    startChars();
  }
  void endElement(const SaxString&, const SaxString& localName, const SaxString&) override
  {
    endChars();
    // The collected text is read after endChars has closed the collection.
    events.push_back(L">" + localName.text() + L":" + chars().text());
  }
  std::vector<std::wstring> events;
  bool absentIsNull = false;
  bool emptyIsNotNull = false;
};

TEST_F(SaxFramework, ForwardsEventsAndCollectsCharacters)
{
  auto recorder = PAL::SmartPtr<Recorder>(new Recorder());
  xmlu::SaxDispatcher dispatcher;
  dispatcher.pushHandler(recorder);
  // An entity reference splits the text into several character events.
  parse("<a e=''>x&amp;y<![CDATA[z]]></a>", dispatcher);
  ASSERT_EQ(recorder->events.size(), 2u);
  EXPECT_EQ(recorder->events[0], L"<a");
  // The entity, the plain text and the CDATA section arrive in pieces and are joined in document
  // order: x, &, y, z.
  EXPECT_EQ(recorder->events[1], L">a:x&yz");
  EXPECT_TRUE(recorder->absentIsNull);
  EXPECT_TRUE(recorder->emptyIsNotNull);
}

// Collects "short" as a value, "long" as a long text and "path" up to 4 characters; "free" is
// never collected. Notes the memory manager's block bound while a text is collected.
class BoundRecorder : public SaxHandler {
public:
  // Keeps a reference, so the memory manager must live at least as long as this handler.
  explicit BoundRecorder(const xmlu::BoundedMemoryManager& memory) : m_memory(memory) {}
  void startElement(const SaxString&, const SaxString& localName, const SaxString&, const SaxAttributes&) override
  {
    const std::wstring& name = localName.text();
    if (name == L"short") startChars();
    if (name == L"long") startChars(kLongText);
    if (name == L"path") startChars(4);
    // Noted after startChars, so the entry shows the bound already raised for a long text.
    if (collecting()) bounds.push_back(m_memory.blockLimit());
  }
  void endElement(const SaxString&, const SaxString&, const SaxString&) override
  {
    // The end events of r and free also arrive here, and endChars would assert because nothing is
    // being collected for them.
    if (!collecting()) return;
    endChars();
    texts.push_back(chars().text());
    // Noted after endChars, when the bound has fallen back to that of the value limit.
    bounds.push_back(m_memory.blockLimit());
  }
  std::vector<std::wstring> texts;
  std::vector<std::size_t> bounds;

private:
  const xmlu::BoundedMemoryManager& m_memory;
};

// Every text node and attribute value is bounded by the value limit, collected or not; a handler
// may collect a long text up to the text limit (and the parser's block bound follows), or fewer
// characters.
TEST_F(SaxFramework, TextNodesAndAttributesAreBoundedByTheValueLimit)
{
  // These lengths sit exactly on the limits set below, 10 for values and 100 for long texts, so
  // one added character crosses them.
  const std::string ten(10, 'v');
  const std::string hundred(100, 'l');
  // Ten characters beyond the Basic Multilingual Plane: twenty UTF-16 units, ten characters.
  std::string astral;
  for (int i = 0; i < 10; ++i) astral += "\xf0\x9f\x94\xac";
  // A limit applies to one text node, so ten characters on both sides of a child are accepted
  // although the element holds twenty. Characters are counted, not UTF-16 units: ten surrogate
  // pairs pass and one more letter fails. Collecting a long text does not loosen the limit on the
  // attributes of that element, and the limit of 4 for path accepts abcd but not abcde.
  const struct {
    std::string text;
    bool read;
  } cases[] = {
      {"<r><short>" + ten + "</short></r>", true},
      {"<r><short>" + ten + "v</short></r>", false},
      {"<r><free>" + ten + "</free></r>", true},
      {"<r><free>" + ten + "v</free></r>", false},
      {"<r>" + ten + "<free/>" + ten + "</r>", true},
      {"<r a='" + ten + "'/>", true},
      {"<r a='" + ten + "v'/>", false},
      {"<r><long>" + hundred + "</long></r>", true},
      {"<r><long>" + hundred + "l</long></r>", false},
      {"<r><long a='" + ten + "v'/></r>", false},
      {"<r><short>" + astral + "</short></r>", true},
      {"<r><short>" + astral + "v</short></r>", false},
      {"<r a='" + astral + "'/>", true},
      {"<r a='" + astral + "v'/>", false},
      {"<r><path>abcd</path></r>", true},
      {"<r><path>abcde</path></r>", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Starts with a bound of 0, which the dispatcher must replace once the manager is attached.
    // The parser itself allocates from the library's default manager here, so this one just shows
    // which bound the dispatcher sets.
    xmlu::BoundedMemoryManager memory(0);
    auto recorder = PAL::SmartPtr<BoundRecorder>(new BoundRecorder(memory));
    xmlu::SaxDispatcher dispatcher;
    dispatcher.setTextLimit(100);
    dispatcher.setValueLimit(10);
    dispatcher.setMemoryManager(&memory);
    dispatcher.pushHandler(recorder);
    EXPECT_EQ(memory.blockLimit(), xmlu::BoundedMemoryManager::blockBytesFor(10));
    if (!c.read) {
      EXPECT_THROW(parse(c.text, dispatcher), xercesc::SAXParseException);
      continue;
    }
    EXPECT_NO_THROW(parse(c.text, dispatcher));
    // Of the long documents, just the accepted one gets here. It gives two entries: the bound for
    // 100 characters while collecting and the bound for 10 afterwards.
    if (c.text.find("<long>") != std::string::npos) {
      EXPECT_EQ(recorder->bounds, (std::vector<std::size_t>{xmlu::BoundedMemoryManager::blockBytesFor(100),
                                                            xmlu::BoundedMemoryManager::blockBytesFor(10)}));
    }
  }
}

// A block above the bound is refused with the parser's out-of-memory exception and remembered.
TEST(BoundedMemoryManager, RefusesBlocksAboveItsBound)
{
  // The bound is inclusive: 4096 bytes are granted and 4097 refused.
  xmlu::BoundedMemoryManager memory(4096);
  void* block = memory.allocate(4096);
  ASSERT_NE(block, nullptr);
  memory.deallocate(block);
  EXPECT_FALSE(memory.refused());
  EXPECT_THROW(memory.allocate(4097), xercesc::OutOfMemoryException);
  EXPECT_TRUE(memory.refused());
  // The largest possible count must stay at the maximum instead of wrapping round to a small
  // bound.
  EXPECT_EQ(xmlu::BoundedMemoryManager::blockBytesFor(std::size_t(-1)), std::size_t(-1));
}

// The budget grows with the bytes read: nodes (attributes count for the tables only), depth and
// the memory held; a block may be as large as the tables of the elements and attributes counted.
TEST(BoundedMemoryManager, BudgetGrowsWithTheBytesRead)
{
  xmlu::DocumentBudget budget;
  budget.bytesPerNode = 8;
  budget.baseNodes = 4;
  budget.memoryPerByte = 6;
  budget.baseMemory = 64 * 1024;
  budget.maxDepth = 3;
  xmlu::BoundedMemoryManager memory(4096, budget);
  // No input has been counted, so just the four base nodes are available and the fifth is refused.
  for (int i = 0; i < 4; ++i) memory.countNode();
  EXPECT_THROW(memory.countNode(), xercesc::OutOfMemoryException);
  EXPECT_EQ(memory.refusal(), xmlu::BoundedMemoryManager::Refusal::Nodes);

  xmlu::BoundedMemoryManager deep(4096, budget);
  deep.addInput(800);  // room for 100 more nodes
  // Each call counts one element and 100 attributes, giving 303. After one element is closed and
  // another opened the total is 304 at depth 3. The node budget of 4 + 800 / 8 = 104 is not
  // exceeded, because attributes do not count towards it.
  for (int i = 0; i < 3; ++i) deep.startElement(100);
  deep.endElement();
  deep.startElement(0);
  EXPECT_FALSE(deep.refused());
  // 304 elements and attributes counted: a table of 16 bytes each may be built.
  void* table = deep.allocate(16 * 304);
  deep.deallocate(table);
  // Three elements are still open, so this fourth level breaks the depth limit of 3.
  EXPECT_THROW(deep.startElement(0), xercesc::OutOfMemoryException);
  EXPECT_EQ(deep.refusal(), xmlu::BoundedMemoryManager::Refusal::Depth);

  xmlu::BoundedMemoryManager held(4096, budget);
  // Without input the budget is the base of 65536 bytes, so at most 16 blocks of 4000 fit. Asking
  // for at least 14 leaves some room for bookkeeping. The refused call throws before push_back, so
  // the list holds granted blocks and nothing else.
  std::vector<void*> blocks;
  EXPECT_THROW(
      for (;;) blocks.push_back(held.allocate(4000)), xercesc::OutOfMemoryException);
  EXPECT_EQ(held.refusal(), xmlu::BoundedMemoryManager::Refusal::Memory);
  EXPECT_LE(held.liveBytes(), std::size_t(64 * 1024));
  EXPECT_GE(blocks.size(), 14u);
  for (void* b : blocks) held.deallocate(b);
  EXPECT_EQ(held.liveBytes(), 0u);
}

// Throws one kind of exception at the element boom and ignores other elements, so the document
// decides where the failure happens. Kind 2 falls to the default branch.
class Thrower : public SaxHandler {
public:
  explicit Thrower(int kind) : m_kind(kind) {}
  void startElement(const SaxString&, const SaxString& localName, const SaxString&,
                    const SaxAttributes&) override
  {
    if (localName.text() != L"boom") return;
    switch (m_kind) {
    case 0:
      throw PAL::AppError(int32_t(0x80040836), PAL::Message(0xC8020036).arg(L"one").arg(7), 42,
                          "handler");
    case 1: throw std::runtime_error("not carried");
    case 3: throw _com_error(DISP_E_OVERFLOW);
    default: throw std::out_of_range("carried");
    }
  }

private:
  int m_kind;
};

TEST_F(SaxFramework, AppErrorLeavesParserWithItsHresultAndArguments)
{
  xmlu::SaxDispatcher dispatcher;
  dispatcher.pushHandler(PAL::SmartPtr<SaxHandler>(new Thrower(0)));
  try {
    // The failing element stands on the second line, which gives the line number expected from the
    // wrapper.
    parse("<r>\n  <boom/></r>", dispatcher);
    FAIL() << "no exception";
  } catch (const xmlu::XCS_SAXExceptionWrapperBase& wrapper) {
    // Seen as a parse exception, it has no message and gives the failure's position.
    const xercesc::SAXParseException& asParse = wrapper;
    EXPECT_EQ(asParse.getMessage(), nullptr);
    EXPECT_EQ(asParse.getLineNumber(), 2u);
    EXPECT_GT(asParse.getColumnNumber(), 0u);
    try {
      wrapper.rethrow();
    } catch (const PAL::AppError& e) {
      EXPECT_EQ(e.hresult(), int32_t(0x80040836));
      EXPECT_EQ(e.message().id(), 0xC8020036u);
      ASSERT_EQ(e.message().arguments().size(), 2u);
      EXPECT_EQ(e.message().arguments()[0], L"one");
      EXPECT_EQ(e.message().arguments()[1], L"7");
      // This is the line given to the exception when it was thrown, not the position in the XML
      // text, which the wrapper carries.
      EXPECT_EQ(e.line(), 42);
    }
  }
}

TEST_F(SaxFramework, ExceptionsOutsideTheTableBecomeUnwrappedAssertion)
{
  xmlu::SaxDispatcher dispatcher;
  dispatcher.pushHandler(PAL::SmartPtr<SaxHandler>(new Thrower(1)));
  try {
    parse("<boom/>", dispatcher);
    FAIL() << "no exception";
  } catch (const xmlu::XCS_SAXExceptionWrapperBase& wrapper) {
    // The inner block checks the message and throws again, so that EXPECT_THROW can also check the
    // type.
    EXPECT_THROW(
        {
          try {
            wrapper.rethrow();
          } catch (const PAL::AssertFailure& e) {
            EXPECT_EQ(e.message(), L"Unwrapped exception caught");
            throw;
          }
        },
        PAL::AssertFailure);
  }
}

TEST_F(SaxFramework, StandardExceptionsOfTheTableAreCarried)
{
  xmlu::SaxDispatcher dispatcher;
  dispatcher.pushHandler(PAL::SmartPtr<SaxHandler>(new Thrower(2)));
  try {
    parse("<boom/>", dispatcher);
    FAIL() << "no exception";
  } catch (const xmlu::XCS_SAXExceptionWrapperBase& wrapper) {
    EXPECT_THROW(wrapper.rethrow(), std::out_of_range);
  }
}

TEST_F(SaxFramework, ComErrorsAreCarriedWithTheirHresult)
{
  xmlu::SaxDispatcher dispatcher;
  dispatcher.pushHandler(PAL::SmartPtr<SaxHandler>(new Thrower(3)));
  try {
    parse("<boom/>", dispatcher);
    FAIL() << "no exception";
  } catch (const xmlu::XCS_SAXExceptionWrapperBase& wrapper) {
    try {
      wrapper.rethrow();
      FAIL() << "rethrow returned";
    } catch (const _com_error& e) {
      EXPECT_EQ(e.Error(), DISP_E_OVERFLOW);
    }
  }
}

TEST_F(SaxFramework, EmptyStackDropsEventsButFatalErrorsThrow)
{
  xmlu::SaxDispatcher dispatcher;
  EXPECT_NO_THROW(parse("<r>text</r>", dispatcher));
  // The end tag does not match. The failure must come out even though no handler is on the stack
  // to receive it.
  EXPECT_THROW(parse("<r>text</x>", dispatcher), xercesc::SAXParseException);
  // A null result leaves the entity to the parser's own resolution.
  EXPECT_EQ(dispatcher.resolveEntity(u"p", u"s"), nullptr);
}

// Pushes a child for <c>; the child pops itself at </c> and counts its own lifetime.
class Child : public SaxHandler {
public:
  explicit Child(int& alive, bool& aliveAtReturn) : m_alive(alive), m_aliveAtReturn(aliveAtReturn)
  {
    ++m_alive;
  }
  ~Child() override { --m_alive; }
  // Forwards the end event to the parent before popping itself. The pop gives up the stack's hold
  // on this object while its own method is still running, so the dispatcher has to keep it alive
  // until the call returns.
  void endElement(const SaxString& uri, const SaxString& localName,
                  const SaxString& qualifiedName) override
  {
    parent()->endElement(uri, localName, qualifiedName);
    popHandler();
    // Reads members after the pop, which is valid just while the object exists; a count of 1 shows
    // that the destructor has not run yet.
    m_aliveAtReturn = m_alive == 1;
  }

private:
  // Both references point into the parent handler, which must therefore outlive the child.
  int& m_alive;
  bool& m_aliveAtReturn;
};

class Parent : public SaxHandler {
public:
  void startElement(const SaxString& uri, const SaxString& localName,
                    const SaxString& qualifiedName, const SaxAttributes& attributes) override
  {
    if (localName.text() != L"c") return;
    PAL::SmartPtr<SaxHandler> child(new Child(alive, aliveAtReturn));
    // The child receives events from the next one on. The current start event has already been
    // delivered here, so it is passed on by hand. When the local pointer goes, the stack still
    // holds the child.
    pushHandler(child);
    child->startElement(uri, localName, qualifiedName, attributes);
  }
  void endElement(const SaxString&, const SaxString& localName, const SaxString&) override
  {
    ends.push_back(localName.text());
  }
  int alive = 0;
  bool aliveAtReturn = false;
  std::vector<std::wstring> ends;
};

TEST_F(SaxFramework, ChildPoppingItselfLivesUntilItsCallReturns)
{
  auto parentHandler = PAL::SmartPtr<Parent>(new Parent());
  xmlu::SaxDispatcher dispatcher;
  dispatcher.pushHandler(parentHandler);
  // The second c reaches the parent only if the first child has left the stack, so the sequence c,
  // c, r also proves that popping restores the parent.
  parse("<r><c/><c></c></r>", dispatcher);
  EXPECT_TRUE(parentHandler->aliveAtReturn);
  EXPECT_EQ(parentHandler->alive, 0);
  EXPECT_EQ(parentHandler->ends, (std::vector<std::wstring>{L"c", L"c", L"r"}));
  EXPECT_EQ(dispatcher.depth(), 1u);
}

std::wstring assertText(const std::function<void()>& call)
{
  try {
    call();
  } catch (const PAL::AssertFailure& e) {
    return e.message();
  }
  return L"(no failure)";
}

TEST_F(SaxFramework, StackAndCollectionPreconditions)
{
  xmlu::SaxDispatcher dispatcher;
  PAL::SmartPtr<SaxHandler> handler(new SaxHandler());
  EXPECT_EQ(assertText([&] { dispatcher.pushHandler(PAL::SmartPtr<SaxHandler>()); }),
            L"Handler ptr is NULL");
  EXPECT_EQ(assertText([&] { dispatcher.popHandler(); }), L"No handlers present");
  EXPECT_EQ(assertText([&] { handler->popHandler(); }), L"No dispatcher registered");
  EXPECT_EQ(assertText([&] { handler->pushHandler(handler); }), L"No dispatcher registered");
  dispatcher.pushHandler(handler);
  // A handler belongs to one place on a stack at a time; the refused push leaves the depth at 1.
  EXPECT_EQ(assertText([&] { dispatcher.pushHandler(handler); }), L"Dispatcher already registered");
  EXPECT_EQ(dispatcher.depth(), 1u);
  EXPECT_EQ(assertText([&] { handler->endChars(); }), L"Not currently collecting chars");
  handler->startChars();
  EXPECT_EQ(assertText([&] { handler->startChars(); }), L"Already collecting chars");
}

TEST(SaxString, BorrowedOwnedAndCopied)
{
  const XMLCh text[] = u"abc";
  SaxString borrowed(text);
  EXPECT_EQ(borrowed.text(), L"abc");
  // The same pointer comes back, so a borrowed string makes no copy of its data and depends on the
  // source staying alive.
  EXPECT_EQ(borrowed.data(), text);
  SaxString owned(std::wstring(L"xyz"));
  EXPECT_EQ(owned.text(), L"xyz");
  ASSERT_NE(owned.data(), nullptr);
  EXPECT_EQ(std::u16string(owned.data()), u"xyz");
  // A default string looks just like the value of a missing attribute: null data and empty text.
  SaxString none;
  EXPECT_EQ(none.data(), nullptr);
  EXPECT_TRUE(none.text().empty());
  SaxString copy(borrowed);
  EXPECT_EQ(copy.text(), L"abc");
}

}  // namespace
